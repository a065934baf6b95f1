// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/NoteStore.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>

#include <optional>

// The rows of the note list: one per note of store.filtered(query), in that order. Rows point
// into the store's notes, so every read shows the store's current text. A new or deleted note
// inserts or removes its one row, and so does an edit that the search now finds or misses; an
// edit updates its row in place. The rows are rebuilt when the query changes or on a reload.
class NoteListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1, // the note's file location
        TitleRole,
        PreviewRole,
        DateTextRole, // the modified time as shown, in the interface locale
        ModifiedRole,
    };

    explicit NoteListModel(NoteStore &store, QObject *parent = nullptr);

    const QString &query() const { return m_query; }
    void setQuery(const QString &query);

    // The row showing the note, or -1 when the search hides it.
    int rowOf(const QString &id) const { return m_rowOf.value(id, -1); }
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
    void notesChanged();
    void placeEdited(const QString &path);
    void reindex();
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
    QString m_query;
    // row -> position in store.notes(), and back from path to row.
    QList<int> m_rows;
    QHash<QString, int> m_rowOf;
};
