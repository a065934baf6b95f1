// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/NoteStore.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>

// The rows of the note list: one per note of store.filtered(query()), in that order. Rows point
// into the store's notes, so every read shows the store's current text. A new or deleted note
// inserts or removes its one row, and so does an edit that the search now finds or misses; an
// edit updates its row in place. The rows are rebuilt when a search is answered or on a reload.
// A new query is searched by the store, on another thread when it reads much text: until the
// answer comes, the rows stay those of the query shown, never a mix.
class NoteListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1, // the note's file location
        TitleRole,
        PreviewRole,
        DateTextRole, // the modified time as shown, in the interface locale
        ModifiedRole,
        ConflictRole, // whether the note is named as a conflict copy
    };

    explicit NoteListModel(NoteStore &store, QObject *parent = nullptr);

    // The query whose notes the rows show.
    const QString &query() const { return m_shownQuery; }
    // Asks for the notes of query; the rows follow when the store answers.
    void setQuery(const QString &query);
    // Whether the rows show the query last set.
    bool isSearching() const { return m_shownQuery != m_query || m_firstRowsOnly; }

    // The row showing the note, or -1 when the search hides it.
    int rowOf(const QString &id) const;
    QString idAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    // Around the rows an edit, a new note or a deletion inserts or removes; sent before any view
    // hears of them.
    void rowsAboutToChange();
    void rowsChanged();

private:
    QList<int> wantedRows() const;
    void rebuild();
    void searchAnswered(const QString &query, const QList<int> &rows, const QStringList &paths);
    void firstRowsAnswered(const QString &query, const QList<int> &rows, const QStringList &paths);
    // The rows shown are the first of `rows`: the others are put after them.
    void appendRows(const QList<int> &rows, const QStringList &paths);
    void showRows(const QString &query, const QList<int> &rows, const QStringList &paths);
    void insertShownRow(int row, int at);
    void removeShownRow(int row);
    void notesChanged();
    void noteMoved(const QString &path, int from, int to);
    // The row showing the store's note at place `at` when it is the note with that path, or -1.
    int rowAtPlace(int at, const QString &id) const;
    void moveShownRow(int row, int to);
    void placeEdited(const QString &path);
    void noteChanged(const QString &path);
    void languageChanged();
    // What the row shows, read without taking over text the editor holds (NoteStore::row).
    std::optional<NoteStore::Row> rowAt(int row) const;

    // What the row of the note typed in last shows, so that a keystroke that changes none of it
    // (most do: the body is below the preview) repaints nothing in the list.
    struct Shown {
        QString path;
        QString title;
        QString preview;
        qint64 minute = 0; // the modified time in whole minutes: the date shows no seconds
    };
    std::optional<Shown> shownOf(const QString &path) const;
    void rememberSelected();
    bool shownChanged(const QString &path);

    NoteStore &m_store;
    std::optional<Shown> m_shown;
    QString m_query;              // the query last set
    QString m_shownQuery;         // the query the rows show
    bool m_firstRowsOnly = false; // the rows are the first of the answer, the rest to come
    // row -> position in store.notes(), ascending like the store's order, and that note's path
    // (which finds the row's note again when the store's list changes).
    QList<int> m_rows;
    QStringList m_paths;
    // The store's notesChanged that follows a noteMoved the rows took already.
    bool m_movedAlready = false;
};
