// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Where the history lives and how its files are made: private to the user (folders 0700, files
// 0600), each version written durably under a name that is its time, never inside the notes
// folder.
namespace HistoryFolder {

// $XDG_STATE_HOME/quillon/history (~/.local/state/… when unset or not absolute).
[[nodiscard]] QString defaultPlace();

// Whether one of the two folders lies inside the other (or they are the same), by their text
// and, where they exist, by the folders they lead to.
[[nodiscard]] bool overlaps(const QString &place, const QString &notesFolder);

// Makes folder (and its missing parents) and makes it private. False, with error, when it
// cannot.
[[nodiscard]] bool makePrivate(const QString &folder, QString *error);

// Writes bytes as a new private file; never replaces one (false when taken or failed).
[[nodiscard]] bool writeNew(const QString &path, const QByteArray &bytes, QString *error);
// Replaces a small private file durably.
[[nodiscard]] bool replace(const QString &path, const QByteArray &bytes, QString *error);

// A version's file name for a time (UTC, to the millisecond), and the time a name stands for.
[[nodiscard]] QString nameFor(const QDateTime &time);
[[nodiscard]] std::optional<QDateTime> timeOf(const QString &name);

struct VersionFile {
    QString path;
    QDateTime time;
    qint64 size = 0;
};
// The versions in a note's folder, oldest first (hidden temporary files left out).
[[nodiscard]] QList<VersionFile> versionsIn(const QString &folder);

} // namespace HistoryFolder
