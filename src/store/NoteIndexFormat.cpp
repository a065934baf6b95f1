// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteIndexFormat.h"

#include "store/Note.h"

#include <QtEndian>

#include <cstring>

namespace NoteIndexFormat {
namespace {

// Turns index entries into one checksummed block of bytes and back. encode writes the magic, the
// version, the folder's path, the entry count, the entries and last a checksum of all that comes
// before. decode tests the magic and checksum first, then walks the rest through Reader in the
// same order and returns nothing at the first mismatch. Numbers are little-endian and byte runs
// carry a 32-bit length, so writer and reader must agree on the type and order of the fields.
constexpr char magic[8] = {'Q', 'L', 'N', 'I', 'N', 'D', 'E', 'X'};
// The fixed part of an entry: two lengths and five 64-bit numbers.
constexpr qsizetype fixedEntrySize = 2 * 4 + 5 * 8;
constexpr quint32 longestName = 4096;

constexpr quint64 prime1 = 0x9E3779B185EBCA87ULL;
constexpr quint64 prime2 = 0xC2B2AE3D27D4EB4FULL;

quint64 rotateLeft(quint64 value, int bits)
{
    // bits must be 1 to 63, as a shift by the full 64 is undefined.
    return (value << bits) | (value >> (64 - bits));
}

quint64 mix(quint64 hash, quint64 word)
{
    return rotateLeft(hash ^ (word * prime2), 31) * prime1;
}

template <typename T> void append(QByteArray &out, T value)
{
    // T sets the width on disk, so changing the type of a stored field changes the format.
    const T little = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&little), sizeof little);
}

void appendBytes(QByteArray &out, const char *data, qsizetype size)
{
    append(out, quint32(size));
    out.append(data, size);
}

// Reads the numbers and byte runs of an index in order, never past its end.
class Reader {
public:
    explicit Reader(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }

    template <typename T> bool read(T &value)
    {
        if (m_bytes.size() - m_at < qsizetype(sizeof value))
            return false;
        // Copied bytewise because the position need not be aligned for T.
        std::memcpy(&value, m_bytes.data() + m_at, sizeof value);
        value = qFromLittleEndian(value);
        m_at += qsizetype(sizeof value);
        return true;
    }

    // A u32 length, then that many bytes (at most `longest`).
    bool readRun(QByteArrayView &run, quint32 longest)
    {
        quint32 size = 0;
        if (!read(size) || size > longest || m_bytes.size() - m_at < qsizetype(size))
            return false;
        // The run is a view of the input, not a copy. A failure above may come after the length
        // was consumed, so reading cannot go on from there.
        run = m_bytes.sliced(m_at, size);
        m_at += size;
        return true;
    }

    qsizetype left() const { return m_bytes.size() - m_at; }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

bool sameBytes(QByteArrayView a, const QByteArray &b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.constData(), size_t(b.size())) == 0;
}

bool readEntry(Reader &reader, Entry &entry)
{
    QByteArrayView name;
    QByteArrayView head;
    if (!reader.readRun(name, longestName) || name.isEmpty() ||
        !reader.readRun(head, quint32(reader.left())))
        return false;
    // Name and head are copied out, so the entry does not depend on the input buffer.
    entry.name.assign(name.data(), size_t(name.size()));
    entry.head = head.toByteArray();
    // The kind is not in the stored bytes; NoteIndexCache::entriesOf lets only regular files
    // through.
    entry.state.kind = NoteFiles::Stamp::Kind::Regular;
    return reader.read(entry.state.modifiedNs) && reader.read(entry.state.changedNs) &&
           reader.read(entry.state.size) && reader.read(entry.state.inode) &&
           reader.read(entry.state.device);
}

} // namespace

QString Entry::title() const
{
    // The head stands in for the whole text, so the title comes from Note's own rules.
    return Note(QString(), QString::fromUtf8(head), QDateTime()).title();
}

QString Entry::preview() const
{
    return Note(QString(), QString::fromUtf8(head), QDateTime()).preview();
}

QDateTime Entry::modified() const
{
    // Nanoseconds to milliseconds: 1500000 ns become 1 ms, the rest is dropped.
    return QDateTime::fromMSecsSinceEpoch(state.modifiedNs / 1000000, Qt::UTC);
}

Entry Entry::of(std::string name, QStringView text, const NoteFiles::Stamp &stamp)
{
    const qsizetype length = Note::headLength(text.size(), [&](qsizetype i) { return text[i]; });
    NoteFiles::Stamp kept = stamp;
    // The format holds neither of these two values, so they are cleared before the entry is kept.
    kept.modified = QDateTime();
    kept.links = 0;
    return {std::move(name), text.first(length).toUtf8(), kept};
}

quint64 checksum(QByteArrayView bytes)
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    // The length goes into the seed because the tail is padded with zeros: the inputs 01 and 01 00
    // both give the tail word 1 and differ only through the seed.
    quint64 hash = prime1 ^ (quint64(left) * prime2);
    for (; left >= 8; left -= 8, data += 8) {
        quint64 word = 0;
        std::memcpy(&word, data, 8);
        hash = mix(hash, qFromLittleEndian(word));
    }
    quint64 tail = 0;
    // Low byte first: a rest of 01 02 03 gives 0x030201.
    for (qsizetype i = 0; i < left; ++i)
        tail |= quint64(static_cast<unsigned char>(data[i])) << (8 * i);
    hash = mix(hash, tail);
    // Spread every bit over the whole result.
    hash ^= hash >> 33;
    hash *= prime2;
    hash ^= hash >> 29;
    hash *= prime1;
    return hash ^ (hash >> 32);
}

QByteArray encode(const QString &folder, const std::vector<Entry> &entries)
{
    const QByteArray folderBytes = folder.toUtf8();
    // The 12 is three 32-bit numbers (version, path length, count), the 8 the checksum. Folder /n
    // with one entry named a.md and a head of 10 bytes takes 8 + 12 + 2 + 8 + 48 + 4 + 10 = 92
    // bytes.
    qsizetype size = qsizetype(sizeof magic) + 12 + folderBytes.size() + 8;
    for (const Entry &entry : entries)
        size += fixedEntrySize + qsizetype(entry.name.size()) + entry.head.size();
    QByteArray out;
    out.reserve(size);
    out.append(magic, sizeof magic);
    append(out, version);
    appendBytes(out, folderBytes.constData(), folderBytes.size());
    append(out, quint32(entries.size()));
    for (const Entry &entry : entries) {
        appendBytes(out, entry.name.data(), qsizetype(entry.name.size()));
        appendBytes(out, entry.head.constData(), entry.head.size());
        append(out, entry.state.modifiedNs);
        append(out, entry.state.changedNs);
        append(out, entry.state.size);
        append(out, entry.state.inode);
        append(out, entry.state.device);
    }
    append(out, checksum(out));
    return out;
}

std::optional<std::vector<Entry>> decode(QByteArrayView bytes, const QString &folder)
{
    // At least 16 bytes are needed for magic and checksum; with fewer, the slices below would
    // leave the buffer.
    if (bytes.size() < qsizetype(sizeof magic) + 8 ||
        std::memcmp(bytes.data(), magic, sizeof magic) != 0)
        return std::nullopt;
    const QByteArrayView body = bytes.first(bytes.size() - 8);
    quint64 stored = 0;
    std::memcpy(&stored, bytes.data() + body.size(), sizeof stored);
    if (qFromLittleEndian(stored) != checksum(body))
        return std::nullopt;

    Reader reader(body.sliced(sizeof magic));
    quint32 storedVersion = 0;
    QByteArrayView storedFolder;
    quint32 count = 0;
    // The count is held against the bytes left before the vector is made: with 96 left, 2 entries
    // pass and 3 do not, so a wrong count cannot ask for far more memory than the file justifies.
    if (!reader.read(storedVersion) || storedVersion != version ||
        !reader.readRun(storedFolder, quint32(reader.left())) ||
        !sameBytes(storedFolder, folder.toUtf8()) || !reader.read(count) ||
        qsizetype(count) > reader.left() / fixedEntrySize)
        return std::nullopt;
    std::vector<Entry> entries(count);
    for (Entry &entry : entries) {
        if (!readEntry(reader, entry))
            return std::nullopt;
    }
    // Bytes left over mean that count and content disagree, so the whole index is refused.
    if (reader.left() != 0)
        return std::nullopt;
    return entries;
}

} // namespace NoteIndexFormat
