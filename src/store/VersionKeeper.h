// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class Note;

// Told of every text of a note that is about to leave the disk, so that it can be kept
// elsewhere: the version a save replaces, versions another program changed or removed, a note
// before it goes to the trash, and the folder's move. The store calls it when one is set;
// beforeReplace runs on the save thread, the rest on the store's, so an implementation guards
// its own state.
class VersionKeeper {
public:
    virtual ~VersionKeeper() = default;

    // A save is about to replace the file, which holds onDisk, with replacing. onDiskUtf8: its
    // bytes when the save has them already (else null).
    virtual void beforeReplace(const QString &path, const QString &onDisk,
                               const QByteArray *onDiskUtf8, const QString &replacing) = 0;
    // A load replaced the notes: before as the store knew them on disk, after as loaded.
    virtual void replacedOutside(const QList<Note> &before, const QList<Note> &after) = 0;
    // A save found that another program replaced the version the store knew, which was was.
    virtual void changedOutside(const QString &path, const QString &was) = 0;
    // The note is about to go to the trash holding text.
    virtual void beforeTrash(const QString &path, const QString &text) = 0;
    // Every note of folder from is now in folder to, under the same name.
    virtual void folderMoved(const QString &from, const QString &to) = 0;
};
