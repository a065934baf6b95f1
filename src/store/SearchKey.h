// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <vector>

// Search compares texts folded with AccentFolding::searchKey. They are kept as UTF-8 so that a
// search is a byte scan (ByteSearch), and a substring of valid UTF-8 is a substring of the same
// characters. Texts holding lone surrogates are written with them encoded like code points
// (never as a replacement character that a query could match).
// The key's capacity is trimmed to its size: the keys of all notes stay in memory.
namespace SearchKeys {

// UTF-16 to UTF-8, lone surrogates encoded as three bytes like any other code unit.
QByteArray toBytes(const QString &folded);

// The key of a text of ASCII characters only (case folding is all that changes it), written into
// `out`, whose room is reused; false, `out` undefined, when the text holds anything else.
bool asciiKey(const QString &text, QByteArray &out);

} // namespace SearchKeys

class SearchKey {
public:
    SearchKey() = default;
    // Folds text.
    explicit SearchKey(const QString &text);

    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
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
    bool matches(const SearchKey &key) const { return matches(QByteArrayView(key.bytes())); }
    bool matches(QByteArrayView key) const;
    // Whether a text not folded yet holds the query (for needles that do not need UTF-16): an
    // ASCII text is only case-folded, into `scratch`, whose room is reused from note to note.
    bool matchesUnfolded(const QString &text, QByteArray &scratch) const;
    // The comparison on the folded texts themselves, for any needle.
    bool matchesText(const QString &text) const;

private:
    QString m_folded;
    QByteArray m_bytes;
    bool m_utf16 = false;
};

// The search key of a text that changes a little at a time (an editor's), always the bytes
// SearchKey would give for the whole text, kept up to date in the time of the change. The text
// is cut into pieces between two ASCII characters, a place no folding reaches across (nothing
// there is dropped, decomposed, joined or cased with a neighbour), so that the key of the text
// is the keys of its pieces one after the other; a change folds again the pieces it touched.
class ChangingKey {
public:
    // Reads `count` characters of the text, as it is after the change, from `from` on.
    using Reader = std::function<QString(qsizetype from, qsizetype count)>;

    void reset(const QString &text);
    // `removed` characters from `from` on were replaced by `added` others.
    void replace(qsizetype from, qsizetype removed, qsizetype added, const Reader &read);

    const QByteArray &bytes() const { return m_bytes; }

private:
    struct Piece {
        qsizetype units = 0; // of the text
        qsizetype bytes = 0; // of the key
    };
    // Folds text in pieces, appended to pieces; returns their keys, one after the other.
    static QByteArray fold(const QString &text, std::vector<Piece> &pieces);
    // m_bytes.replace(from, removed, inserted), moving the bytes after them once.
    void replaceBytes(qsizetype from, qsizetype removed, const QByteArray &inserted);

    std::vector<Piece> m_pieces;
    QByteArray m_bytes;
};
