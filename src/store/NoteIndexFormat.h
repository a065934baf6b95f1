// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/FolderScan.h"
#include "store/NoteFiles.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>
#include <string>
#include <vector>

// The bytes of a saved note index: what the list shows of every note of one folder, and the
// state of the file it was taken from. Little-endian throughout:
//   magic "QLNINDEX", u32 version, u32 folder length, folder (UTF-8), u32 count,
//   count × { u32 name length, name, u32 head length, head (UTF-8),
//             i64 modified ns, i64 changed ns, i64 size, u64 inode, u64 device },
//   u64 checksum of every byte before it.
// Decoding is all or nothing: any damage, another version or another folder gives nothing.
namespace NoteIndexFormat {

inline constexpr quint32 version = 1;

struct Entry {
    std::string name; // the file's name, as the folder holds it
    // The start of the note's text that decides its title and preview (Note::headLength).
    QByteArray head;
    // The version the head was taken from (Kind::Regular), without its time as a date or its
    // count of names: what the file keeps.
    NoteFiles::Stamp state;

    // What the note made of this file's whole text would show.
    QString title() const;
    QString preview() const;
    QDateTime modified() const; // as NoteFiles::Stamp::modified gives it
    qint64 size() const { return state.size; }

    // The entry for the note `name` whose text, read in the version `stamp`, is `text`.
    static Entry of(std::string name, QStringView text, const NoteFiles::Stamp &stamp);

    friend bool operator==(const Entry &, const Entry &) = default;
};

// A 64-bit checksum of bytes (not a cryptographic one: it finds damage, not tampering).
quint64 checksum(QByteArrayView bytes);

QByteArray encode(const QString &folder, const std::vector<Entry> &entries);
// The entries, or none unless bytes are an undamaged index of this version for this folder.
std::optional<std::vector<Entry>> decode(QByteArrayView bytes, const QString &folder);

} // namespace NoteIndexFormat
