// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteFiles.h"

#include "store/DurableWrite.h"
#include "store/TextBytes.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

// Reading notes, and comparing a file's bytes with texts.
namespace NoteFiles {
namespace {

bool readOpened(int fd, qsizetype size, QByteArray &bytes)
{
    bytes.resize(size);
    qsizetype done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, bytes.data() + done, size_t(size - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0) {
            bytes.truncate(done); // shrank meanwhile
            return true;
        }
        done += got;
    }
    const std::optional<QByteArray> rest = DurableWrite::readRest(fd);
    if (!rest)
        return false;
    if (!rest->isEmpty())
        bytes += *rest;
    return true;
}

// Strict UTF-8 to a string of exactly the right size, a leading byte-order mark dropped. Every
// note stays in memory for the whole run: the text is decoded straight into its own string (a
// code unit per byte at most), whose unused end is then given back in place, without a copy.
std::optional<QString> decodeExactly(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    if (bytes.isEmpty())
        return text;
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QChar *end = decoder.appendToBuffer(text.data(), bytes);
    if (decoder.hasError())
        return std::nullopt;
    const qsizetype size = end - text.constData();
    if (size < text.size()) {
        text.truncate(size);
        text.squeeze();
    }
    return text;
}

// The bytes and stamp of the regular file `name` in `folder`, in a buffer kept per thread (a
// load reads thousands of files in a row); false when there is no such readable file.
bool readBytesAt(int folder, const QByteArray &name, QByteArray *&bytes, Stamp &stamp)
{
    // Non-blocking, so that a named pipe called x.md cannot hang the store.
    const int fd = ::openat(folder, name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    thread_local QByteArray buffer;
    const bool read = readOpened(fd, qsizetype(info.st_size), buffer);
    ::close(fd);
    bytes = &buffer;
    stamp = stampOf(info);
    return read;
}

// A huge note's buffer is not kept.
void releaseIfHuge(QByteArray &bytes)
{
    if (bytes.size() > qsizetype(1024) * 1024)
        bytes = QByteArray();
}

// Reads the file at path as read() would (a leading mark dropped) and hands its bytes to
// matches; the stamp of the version read goes to stamp when they match.
bool bytesMatch(const QByteArray &path, const std::function<bool(QByteArrayView)> &matches,
                Stamp *stamp)
{
    QByteArray *bytes = nullptr;
    Stamp found;
    bool matched = false;
    if (readBytesAt(AT_FDCWD, path, bytes, found)) {
        QByteArrayView content(*bytes);
        if (content.startsWith("\xEF\xBB\xBF"))
            content = content.sliced(3);
        matched = matches(content);
    }
    if (bytes)
        releaseIfHuge(*bytes);
    if (stamp && matched)
        *stamp = found;
    return matched;
}

} // namespace

ReadResult read(const QString &path)
{
    return read(QFile::encodeName(path));
}

ReadResult read(const QByteArray &path)
{
    return readAt(AT_FDCWD, path);
}

ReadResult readAt(int folder, const QByteArray &name)
{
    ReadResult result;
    QByteArray *bytes = nullptr;
    Stamp stamp;
    if (!readBytesAt(folder, name, bytes, stamp)) {
        if (bytes)
            releaseIfHuge(*bytes);
        return result;
    }
    result.stamp = stamp;
    result.text = decodeExactly(*bytes);
    releaseIfHuge(*bytes);
    return result;
}

int whichText(const QByteArray &path, const std::vector<QStringView> &texts, Stamp *stamp)
{
    int which = -1;
    bytesMatch(
        path,
        [&](QByteArrayView content) {
        for (size_t i = 0; i < texts.size() && which < 0; ++i) {
            if (TextBytes::encodesTo(texts[i], content))
                which = int(i);
        }
        return which >= 0;
        },
        stamp);
    return which;
}

bool holdsText(const QByteArray &path, const std::vector<const TextBytes::Encoded *> &encoded,
               const std::vector<QStringView> &others, Stamp *stamp)
{
    return bytesMatch(
        path,
        [&](QByteArrayView content) {
        return std::any_of(
                   encoded.begin(), encoded.end(),
                   [&](const TextBytes::Encoded *text) { return text->isEncodingOf(content); }) ||
               std::any_of(others.begin(), others.end(),
                           [&](QStringView other) { return TextBytes::encodesTo(other, content); });
        },
        stamp);
}

std::optional<Stamp> readBack(const QString &path, const TextBytes::Encoded &text)
{
    Stamp found;
    if (holdsText(QFile::encodeName(path), {&text}, {}, &found))
        return found;
    return std::nullopt;
}

} // namespace NoteFiles
