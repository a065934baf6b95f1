// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <utility>
#include <vector>

// Search compares texts folded with AccentFolding::searchKey. They are kept as UTF-8 so that a
// search is a byte scan (memmem), and a substring of valid UTF-8 is a substring of the same
// characters. Texts holding lone surrogates are written with them encoded like code points
// (never as a replacement character that a query could match).
//
// Beside the bytes, each key keeps a signature: which byte values occur (exact), and a small
// Bloom filter of its byte pairs and triples. A key that lacks one of a query's bits cannot
// contain the query, so most notes are ruled out without reading their text.
namespace SearchKeys {

constexpr int byteWords = 256 / 64;
constexpr int gramBits = 2048;
constexpr int gramWords = gramBits / 64;
constexpr int signatureWords = byteWords + gramWords;

using Signature = std::array<quint64, signatureWords>;

// UTF-16 to UTF-8, lone surrogates encoded as three bytes like any other code unit.
QByteArray toBytes(const QString &folded);

// The signature of some folded bytes.
void addToSignature(Signature &signature, const QByteArray &bytes);

} // namespace SearchKeys

class SearchKey {
public:
    SearchKey() = default;
    // Folds text.
    explicit SearchKey(const QString &text);

    const QByteArray &bytes() const { return m_bytes; }
    const SearchKeys::Signature &signature() const { return m_signature; }

private:
    QByteArray m_bytes;
    SearchKeys::Signature m_signature{};
};

// A query as search compares it: trimmed of horizontal white space and folded.
class SearchNeedle {
public:
    explicit SearchNeedle(const QString &query);

    // Nothing left after trimming and folding: every note matches.
    bool isBlank() const { return m_folded.isEmpty(); }
    // The folded query holds a lone surrogate, which the UTF-8 keys cannot match faithfully:
    // such a query is compared in UTF-16 (matchesText).
    bool needsUtf16() const { return m_utf16; }
    const QByteArray &bytes() const { return m_bytes; }

    // Whether a key holds the query (for needles that do not need UTF-16).
    bool matches(const SearchKey &key) const;
    // The comparison on the folded texts themselves, for any needle.
    bool matchesText(const QString &text) const;

private:
    bool mayMatch(const SearchKeys::Signature &signature) const;

    QString m_folded;
    QByteArray m_bytes;
    bool m_utf16 = false;
    // The words of the query's signature that have bits set: (word, bits).
    std::vector<std::pair<int, quint64>> m_required;
};
