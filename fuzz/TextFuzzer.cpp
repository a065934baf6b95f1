// SPDX-License-Identifier: GPL-3.0-or-later
// Note titles, previews, word counts, the accent folding and the search keys on arbitrary text,
// read both as UTF-8 and as raw UTF-16 (lone surrogates included).
#include "FuzzSupport.h"
#include "SearchReference.h"

#include "store/AccentFolding.h"
#include "store/Note.h"
#include "store/SearchKey.h"
#include "ui/ChunkedText.h"
#include "ui/WordCount.h"
#include "ui/WordTally.h"

namespace {

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// The folding exactly as described, with no shortcut (the tests' own reference).
QString referenceFold(const QString &text)
{
    return SearchReference::fold(text);
}

void checkNote(const QString &text)
{
    const Note note(QStringLiteral("/notes/a.md"), text, Note::distantPast());
    const QString title = note.title();
    FUZZ_CHECK(!title.isEmpty());
    FUZZ_CHECK(std::none_of(title.cbegin(), title.cend(), isLineBreak));
    FUZZ_CHECK(title.front() != u'#' && !isHorizontalSpace(title.front()));
    FUZZ_CHECK(title.back() != u'#' && !isHorizontalSpace(title.back()));
    const QString preview = note.preview();
    FUZZ_CHECK(std::none_of(preview.cbegin(), preview.cend(), isLineBreak));
    FUZZ_CHECK(preview.isEmpty() ||
               (!isHorizontalSpace(preview.front()) && !isHorizontalSpace(preview.back())));
}

void checkFolding(const QString &text)
{
    const QString folded = AccentFolding::withoutVietnameseAccents(text);
    FUZZ_CHECK(folded == referenceFold(text));
    FUZZ_CHECK(AccentFolding::withoutVietnameseAccents(folded) == folded);
    const QString key = AccentFolding::searchKey(text);
    FUZZ_CHECK(key == SearchReference::lower(referenceFold(text)));
    FUZZ_CHECK(AccentFolding::searchKey(key) == key);
}

// A query cut from the text itself, compared on the UTF-8 keys and on the UTF-16 texts.
void checkSearch(const QString &text, qsizetype from, qsizetype length)
{
    const SearchKey key(text);
    const SearchNeedle needle(text.mid(from, length));
    if (needle.isBlank()) {
        FUZZ_CHECK(needle.matches(key));
        return;
    }
    if (!needle.needsUtf16())
        FUZZ_CHECK(needle.matches(key) == needle.matchesText(text));
}

// The tally after one replacement agrees with a count of the whole new text.
void checkWords(const QString &text, qsizetype from, qsizetype removed, const QString &added)
{
    const qsizetype words = WordCount::count(text);
    FUZZ_CHECK(words >= 0 && words <= text.size());
    WordTally tally;
    tally.reset(text);
    FUZZ_CHECK(tally.words() == words);
    ChunkedText changed;
    changed.reset(text);
    tally.replacing(changed, from, removed);
    changed.replace(from, removed, added);
    tally.replaced(changed, added.size());
    const QString expected = QString(text).replace(from, removed, added);
    FUZZ_CHECK(changed.toString() == expected);
    FUZZ_CHECK(tally.words() == WordCount::count(expected));
}

void checkText(const QString &text, const uint8_t *data, size_t size)
{
    checkNote(text);
    checkFolding(text);
    // The first bytes choose where the query and the edit fall.
    const qsizetype n = text.size();
    const qsizetype a = size > 0 ? data[0] % (n + 1) : 0;
    const qsizetype b = size > 1 ? data[1] % (n - a + 1) : 0;
    checkSearch(text, a, b);
    checkWords(text, a, b, text.mid(b, size > 2 ? data[2] % 8 : 1));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkText(QString::fromUtf8(bytes), data, size);
    checkText(FuzzSupport::utf16(bytes), data, size);
    return 0;
}
