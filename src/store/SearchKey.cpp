// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/SearchKey.h"

#include "store/AccentFolding.h"

#include <cstring>
#include <string.h> // memmem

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

constexpr quint64 mix = 0x9E3779B97F4A7C15ull;
constexpr int gramShift = 64 - 11; // 2^11 == gramBits
static_assert(gramBits == 1 << (64 - gramShift));

void setGram(Signature &signature, quint32 gram)
{
    const quint64 bit = (quint64(gram) * mix) >> gramShift;
    signature[byteWords + bit / 64] |= quint64(1) << (bit % 64);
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

void addToSignature(Signature &signature, const QByteArray &bytes)
{
    // Pairs and triples share the filter; the top bit keeps a pair apart from a triple.
    quint32 last = 0;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar byte = data[i];
        signature[byte / 64] |= quint64(1) << (byte % 64);
        last = ((last << 8) | byte) & 0xFFFFFF;
        if (i >= 1)
            setGram(signature, (last & 0xFFFF) | 0x1000000);
        if (i >= 2)
            setGram(signature, last);
    }
}

} // namespace SearchKeys

SearchKey::SearchKey(const QString &text)
    : m_bytes(SearchKeys::toBytes(AccentFolding::searchKey(text)))
{
    SearchKeys::addToSignature(m_signature, m_bytes);
}

namespace {

bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedHorizontally(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHorizontalSpace(text[begin]))
        ++begin;
    while (end > begin && isHorizontalSpace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

SearchNeedle::SearchNeedle(const QString &query)
    : m_folded(AccentFolding::searchKey(trimmedHorizontally(query)))
    , m_utf16(!m_folded.isValidUtf16())
{
    if (m_utf16 || m_folded.isEmpty())
        return;
    m_bytes = m_folded.toUtf8();
    SearchKeys::Signature signature{};
    SearchKeys::addToSignature(signature, m_bytes);
    for (int word = 0; word < SearchKeys::signatureWords; ++word) {
        if (signature[word])
            m_required.emplace_back(word, signature[word]);
    }
}

bool SearchNeedle::mayMatch(const SearchKeys::Signature &signature) const
{
    for (const auto &[word, bits] : m_required) {
        if ((signature[word] & bits) != bits)
            return false;
    }
    return true;
}

bool SearchNeedle::matches(const SearchKey &key) const
{
    if (m_folded.isEmpty())
        return true;
    if (!mayMatch(key.signature()))
        return false;
    const QByteArray &haystack = key.bytes();
    return memmem(haystack.constData(), size_t(haystack.size()), m_bytes.constData(),
                  size_t(m_bytes.size())) != nullptr;
}

bool SearchNeedle::matchesText(const QString &text) const
{
    return AccentFolding::searchKey(text).contains(m_folded);
}
