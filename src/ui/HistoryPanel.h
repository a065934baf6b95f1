// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "history/NoteHistory.h"

#include <QWidget>

#include <memory>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// The earlier versions of one note (time, size, first line), and below them the notes of the
// folder deleted elsewhere whose history is kept; the chosen one shows read-only. Restore hands
// the chosen text back: the view puts it into the note, or a deleted note back as a new one.
// Return restores, Escape closes.
class HistoryPanel : public QWidget {
    Q_OBJECT

public:
    HistoryPanel(std::shared_ptr<NoteHistory> history, QWidget *parent = nullptr);

    // Lists the versions of the note at path (none: only the deleted notes) and those of
    // folder's deleted notes, the newest chosen.
    void showFor(const QString &path, const QString &folder);

    // The note whose versions are listed (empty: none).
    const QString &path() const { return m_path; }
    QListWidget *list() const { return m_list; }
    QPlainTextEdit *preview() const { return m_preview; }
    QPushButton *restoreButton() const { return m_restore; }

signals:
    void restoreVersion(const QString &text);
    void bringBack(const QString &text);
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void retranslate();
    void chosen();
    void restoreChosen();
    void addRow(const NoteHistory::Version &version, bool deleted);

    std::shared_ptr<NoteHistory> m_history;
    QString m_path;
    QString m_folder;
    QLabel *m_title = nullptr;
    QListWidget *m_list = nullptr;
    QPlainTextEdit *m_preview = nullptr;
    QPushButton *m_restore = nullptr;
    QPushButton *m_close = nullptr;
};
