// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/SearchKey.h"

#include "store/AccentFolding.h"
#include "store/ByteSearch.h"
#include "store/TextTrim.h"

#include <cstring>

namespace SearchKeys {

namespace {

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
    QByteArray bytes = folded.toUtf8();
    // Qt writes a lone surrogate as '?', which a query holding '?' would match.
    if (memchr(bytes.constData(), '?', size_t(bytes.size())) && !folded.isValidUtf16())
        return withLoneSurrogates(folded);
    return bytes;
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

bool SearchNeedle::matches(const SearchKey &key) const
{
    if (m_folded.isEmpty())
        return true;
    const QByteArray &haystack = key.bytes();
    return ByteSearch::find(haystack.constData(), size_t(haystack.size()), m_bytes.constData(),
                            size_t(m_bytes.size())) != nullptr;
}

bool SearchNeedle::matchesText(const QString &text) const
{
    return AccentFolding::searchKey(text).contains(m_folded);
}
