// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TestEnvironment.h"
#include "TestFiles.h"
#include "lang/Lang.h"
#include "store/NoteSettings.h"
#include "store/NoteStore.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <memory>

// Small helpers for store tests that work on real files below the test home.
namespace StoreTest {

inline QSettings settings()
{
    return QSettings(QStringLiteral("Quillon"), QStringLiteral("Quillon"));
}

inline void useVietnamese()
{
    Lang::shared().setChoice(AppLanguage::Vi);
}

using TestFiles::modifiedOf;
using TestFiles::readBytes;
using TestFiles::readText;
using TestFiles::setModified;
using TestFiles::writeBytes;
using TestFiles::writeText;

inline std::unique_ptr<NoteStore> openStore(const QString &folder)
{
    return std::make_unique<NoteStore>(folder);
}

// What NoteStore::moveAll says: none when it moved (or there was nothing to move), otherwise the
// text it gave for not moving.
inline std::optional<QString> moveRefusal(NoteStore &store, const QString &to)
{
    QString error;
    if (store.moveAll(to, &error))
        return std::nullopt;
    return error;
}

// A fresh folder holding one note file with a known old time, and the store on it.
class OneNoteFolder {
protected:
    QString m_folder;
    std::unique_ptr<NoteStore> m_store;

    QString filePath(const QString &name) const { return m_folder + "/" + name; }

    void openWith(const QString &name, const QString &text)
    {
        m_store.reset();
        m_folder = TestEnvironment::instance().makeFolder("saving");
        writeText(filePath(name), text);
        setModified(filePath(name), 1700000000);
        m_store = openStore(m_folder);
    }
};

inline QStringList fileNames(const QList<Note> &notes)
{
    QStringList names;
    for (const Note &note : notes)
        names.append(QFileInfo(note.path).fileName());
    return names;
}

inline QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Whether a refused move's message opens with its two lines: the folder was not changed, and
// `file` could not be moved, with a reason.
inline bool opensAsRefusedMove(const QStringList &lines, const QString &file)
{
    const QString cannot = QStringLiteral("Không chuyển được “%1”: ").arg(file);
    return lines.size() >= 2 &&
           lines.at(0) == QStringLiteral("Chưa đổi thư mục. Ghi chú vẫn ở thư mục cũ.") &&
           lines.at(1).startsWith(cannot) && lines.at(1).size() > cannot.size();
}

inline const Note *find(const NoteStore &store, const QString &path)
{
    for (const Note &note : store.notes()) {
        if (note.path == path)
            return &note;
    }
    return nullptr;
}

} // namespace StoreTest
