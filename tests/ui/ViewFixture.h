// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TestFiles.h"
#include "store/NoteStore.h"
#include "ui/NotesView.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <memory>

// Types committed text the way an input method delivers it (QTest::keyClicks only takes ASCII).
inline void typeText(QWidget *widget, const QString &text)
{
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text, Qt::NoModifier);
}

// The button of a message box that carries the given text.
inline QPushButton *buttonNamed(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text)
            return qobject_cast<QPushButton *>(button);
    }
    return nullptr;
}

// A notes folder of real files, the store that loads it and the view on top. The notes are
// written with falling modification times, so the list shows them in the order given.
class ViewFixture {
public:
    ViewFixture(const QString &folderName, const QStringList &texts,
                const QDateTime &newest = QDateTime(QDate(2024, 5, 3), QTime(14, 5), Qt::UTC))
        : m_folder(TestEnvironment::instance().makeFolder(folderName))
    {
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const QString path = notePath(QStringLiteral("note-%1.md").arg(i));
            writeFile(path, texts.at(i).toUtf8());
            QFile file(path);
            file.open(QIODevice::ReadWrite);
            file.setFileTime(newest.addSecs(-3600 * i), QFileDevice::FileModificationTime);
        }
        m_store = std::make_unique<NoteStore>(m_folder);
        m_view = std::make_unique<NotesView>(*m_store);
        m_view->setRevealer([this](const QString &path) { revealed.append(path); });
    }

    NoteStore &store() { return *m_store; }
    NotesView &view() { return *m_view; }
    // Destroys the view, as closing the app does before the store.
    void closeView() { m_view.reset(); }
    const QString &folder() const { return m_folder; }
    QString notePath(const QString &name) const { return QDir(m_folder).filePath(name); }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        TestFiles::writeBytes(path, bytes);
    }

    // The file's text, or empty when it cannot be read.
    static QString readFile(const QString &path)
    {
        return QFile::exists(path) ? TestFiles::readText(path) : QString();
    }

    // Shows the view as the active window, so that shortcuts and focus work.
    bool showActive()
    {
        m_view->show();
        m_view->activateWindow();
        return QTest::qWaitForWindowActive(m_view.get());
    }

    // The titles of the list's rows, top to bottom.
    QStringList rowTitles() const
    {
        QStringList titles;
        const QAbstractItemModel *model = m_view->list()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            titles << model->index(row, 0).data(Qt::AccessibleTextRole).toString();
        return titles;
    }

    QStringList revealed;

private:
    QString m_folder;
    std::unique_ptr<NoteStore> m_store;
    std::unique_ptr<NotesView> m_view;
};
