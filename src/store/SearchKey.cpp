// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/SearchKey.h"

#include "store/AccentFolding.h"
#include "store/ByteSearch.h"
#include "store/TextTrim.h"

#include <cstring>

namespace SearchKeys {

namespace {

// Turns folded text into UTF-8 and looks for one such byte string inside another. Both SearchKey
// and SearchNeedle fold through AccentFolding::searchKey, so their bytes are comparable; only the
// needle is trimmed first. Lone surrogates get their own three bytes here, for example 0xD800
// becomes ED A0 80.
void appendUnit(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

QByteArray withLoneSurrogates(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() * 3);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        // The bounds test comes first so that a high surrogate at the very end counts as lone
        // instead of reading past the text.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            text.at(i + 1).isLowSurrogate()) {
            appendUnit(out, QChar::surrogateToUcs4(unit, text.at(i + 1).unicode()));
            ++i;
        } else {
            appendUnit(out, unit);
        }
    }
    return out;
}

} // namespace

QByteArray toBytes(const QString &folded)
{
    // Without a '?' in the output nothing was replaced, so the UTF-16 check runs only for texts
    // that have one.
    QByteArray bytes = folded.toUtf8();
    // Qt writes a lone surrogate as '?', which a query holding '?' would match.
    if (memchr(bytes.constData(), '?', size_t(bytes.size())) && !folded.isValidUtf16())
        return withLoneSurrogates(folded);
    return bytes;
}

bool asciiKey(const QString &text, QByteArray &out)
{
    const qsizetype size = text.size();
    out.resize(size);
    const char16_t *units = reinterpret_cast<const char16_t *>(text.constData());
    char *bytes = out.data();
    char16_t seen = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        seen |= unit;
        const bool upper = char16_t(unit - u'A') < 26;
        bytes[i] = char(unit + (upper ? 32 : 0));
    }
    return seen < 0x80;
}

} // namespace SearchKeys

SearchKey::SearchKey(const QString &text)
    : m_bytes(SearchKeys::toBytes(AccentFolding::searchKey(text)))
{
    // toUtf8 reserves three bytes a unit.
    m_bytes.squeeze();
}

SearchNeedle::SearchNeedle(const QString &query)
    : m_folded(AccentFolding::searchKey(TextTrim::trimmedHorizontally(query).toString()))
    , m_utf16(!m_folded.isValidUtf16())
{
    if (m_utf16 || m_folded.isEmpty())
        return;
    m_bytes = m_folded.toUtf8();
}

bool SearchNeedle::matches(QByteArrayView haystack) const
{
    if (m_folded.isEmpty())
        return true;
    return ByteSearch::find(haystack.data(), size_t(haystack.size()), m_bytes.constData(),
                            size_t(m_bytes.size())) != nullptr;
}

bool SearchNeedle::matchesUnfolded(const QString &text, QByteArray &scratch) const
{
    if (SearchKeys::asciiKey(text, scratch))
        return matches(QByteArrayView(scratch));
    return matches(SearchKey(text));
}

bool SearchNeedle::matchesText(const QString &text) const
{
    // Folds the whole text on each call, unlike matches(), which reuses a stored key.
    return AccentFolding::searchKey(text).contains(m_folded);
}

namespace {

// Pieces are at least this long (unless the text is shorter): a keystroke folds one or two.
constexpr qsizetype pieceSize = 1024;

bool isAscii(QChar c)
{
    return c.unicode() < 0x80;
}

// The first place at or after `from` between two ASCII characters, or the text's end.
qsizetype cutAfter(const QString &text, qsizetype from)
{
    for (qsizetype i = std::max<qsizetype>(from, 1); i < text.size(); ++i) {
        if (isAscii(text.at(i - 1)) && isAscii(text.at(i)))
            return i;
    }
    return text.size();
}

} // namespace

QByteArray ChangingKey::fold(const QString &text, std::vector<Piece> &pieces)
{
    QByteArray bytes;
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype end = cutAfter(text, start + pieceSize);
        const SearchKey key(text.mid(start, end - start));
        pieces.push_back({end - start, key.bytes().size()});
        bytes += key.bytes();
        start = end;
    }
    return bytes;
}

namespace {

// Room kept at each end of a changing key: typing seldom reallocates it.
qsizetype roomFor(qsizetype size)
{
    return size / 8 + 1024;
}

} // namespace

void ChangingKey::replaceBytes(qsizetype from, qsizetype removed, const QByteArray &inserted)
{
    // One move, of the bytes on the shorter side of the change (QByteArray::replace moves those
    // after it out and back in): typing in a title moves next to nothing, in the middle half the
    // key. The bytes before it move into the room at the front (QByteArray keeps what
    // remove(0, n) freed there for prepend), those after it into the room at the end.
    const qsizetype grown = inserted.size() - removed;
    const qsizetype tail = m_bytes.size() - from - removed;
    if (grown > 0 && from < tail) {
        m_bytes.prepend(grown, '\0');
        char *data = m_bytes.data();
        std::memmove(data, data + grown, size_t(from));
    } else if (grown < 0 && from < tail) {
        char *data = m_bytes.data();
        std::memmove(data - grown, data, size_t(from));
        m_bytes.remove(0, -grown);
    } else if (grown != 0) {
        const qsizetype size = m_bytes.size() + grown;
        if (size > m_bytes.capacity())
            m_bytes.reserve(size + roomFor(size));
        if (grown > 0)
            m_bytes.resize(size);
        char *data = m_bytes.data();
        std::memmove(data + from + inserted.size(), data + from + removed, size_t(tail));
        m_bytes.resize(size);
    }
    std::memcpy(m_bytes.data() + from, inserted.constData(), size_t(inserted.size()));
}

void ChangingKey::reset(const QString &text)
{
    m_pieces.clear();
    const QByteArray key = fold(text, m_pieces);
    // The room at both ends is made now rather than at the first keystroke.
    const qsizetype room = roomFor(key.size());
    m_bytes = QByteArray(room + key.size() + room, Qt::Uninitialized);
    std::memcpy(m_bytes.data() + room, key.constData(), size_t(key.size()));
    m_bytes.remove(0, room);
    m_bytes.truncate(key.size());
}

void ChangingKey::replace(qsizetype from, qsizetype removed, qsizetype added, const Reader &read)
{
    // The pieces from the one before the change (a cut next to it may no longer lie between
    // two ASCII characters) to the one holding the first character after it; the cuts at their
    // ends stay where they were, between characters the change did not touch.
    size_t first = 0;
    qsizetype start = 0;
    qsizetype byteStart = 0;
    while (first + 1 < m_pieces.size() && start + m_pieces[first].units < from) {
        start += m_pieces[first].units;
        byteStart += m_pieces[first].bytes;
        ++first;
    }
    size_t end = first;
    qsizetype units = 0;
    qsizetype bytes = 0;
    while (end < m_pieces.size() && start + units <= from + removed) {
        units += m_pieces[end].units;
        bytes += m_pieces[end].bytes;
        ++end;
    }
    std::vector<Piece> pieces;
    const QByteArray folded = fold(read(start, units - removed + added), pieces);
    replaceBytes(byteStart, bytes, folded);
    m_pieces.erase(m_pieces.begin() + qsizetype(first), m_pieces.begin() + qsizetype(end));
    m_pieces.insert(m_pieces.begin() + qsizetype(first), pieces.begin(), pieces.end());
}
