// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/AccentFolding.h"

#include <QList>

#include <algorithm>
#include <memory>
#include <vector>

// The folding pipeline (đ/Đ → d/D, NFD, drop combining marks, NFC) is exact but slow: Qt's
// normalization costs about 50 ns per character, and every note is folded at every reload. Almost
// every character folds on its own to at most one UTF-16 unit, so a table built once from Qt's own
// data answers per unit. The table cannot see what happens across characters, so it flags the
// few characters where that matters and any text holding such a case takes the slow pipeline.
//
// Why a per-character answer is exact otherwise: after the marks are gone, only base characters
// (combining class 0) remain, so canonical reordering does nothing, and NFC can only join two
// adjacent characters that form a canonical pair whose second half is not a mark (those with a
// mark as second half never meet: the mark was dropped). Such pairs are Hangul jamo today; their
// characters carry StartsJoin / EndsJoin and the fast pass gives up when they meet.

namespace AccentFolding {

namespace {

enum Flag : quint8 {
    Drop = 1,           // folds to nothing (a combining mark)
    StartsJoin = 2,     // its fold may join with a following character in NFC
    EndsJoin = 4,       // the first character of its decomposition may join with a preceding one
    Complex = 8,        // its fold is not one UTF-16 unit: slow pipeline
    KeyComplex = 16,    // its lower-cased fold is not one UTF-16 unit: slow pipeline for searchKey
    HighSurrogate = 32, // first half of a pair: classified per code point
    LowSurrogate = 64,  // only valid after a high surrogate
};

struct Entry {
    char16_t fold = 0;
    char16_t key = 0;
    quint8 flags = 0;
};

struct Tables {
    Entry bmp[0x10000];
    // Supplementary code points that may join in NFC with a neighbour (sorted; empty today).
    std::vector<char32_t> supplementaryJoiners;
};

constexpr char32_t HangulFirst = 0xAC00;
constexpr char32_t HangulLast = 0xD7A3;
constexpr char32_t HangulTCount = 28;
constexpr char32_t HangulNCount = 21 * HangulTCount;

bool isMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

// Drops every mark, except that the last mark between a lone high and a lone low surrogate stays:
// without it the two halves would meet and read as a character the text never held, which a
// second folding could then drop (folding must give the same text when applied again).
QString withoutMarks(const QString &decomposed)
{
    QString kept;
    kept.reserve(decomposed.size());
    qsizetype lastDropped = -1;
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        char32_t c = decomposed.at(i).unicode();
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < decomposed.size() &&
                          decomposed.at(i + 1).isLowSurrogate();
        if (pair)
            c = QChar::surrogateToUcs4(decomposed.at(i), decomposed.at(i + 1));
        if (isMark(c)) {
            lastDropped = i;
        } else {
            if (QChar::isLowSurrogate(c) && !kept.isEmpty() && kept.back().isHighSurrogate())
                kept.append(decomposed.mid(lastDropped,
                                           decomposed.at(lastDropped).isHighSurrogate() ? 2 : 1));
            kept.append(decomposed.at(i));
            if (pair)
                kept.append(decomposed.at(i + 1));
        }
        if (pair)
            ++i;
    }
    return kept;
}

QString slowFold(const QString &text)
{
    QString replaced = text;
    replaced.replace(QChar(0x0111), u'd').replace(QChar(0x0110), u'D');
    return withoutMarks(replaced.normalized(QString::NormalizationForm_D))
        .normalized(QString::NormalizationForm_C);
}

// QString::toLower turns the lone surrogates after the first character it changes into U+FFFD
// and keeps those before it. A key keeps them all, so that folding it again changes nothing (the
// mark kept between two lone halves would be dropped between two U+FFFD).
QString lowerKeepingLoneSurrogates(const QString &text)
{
    if (text.isValidUtf16())
        return text.toLower();
    QString lowered;
    lowered.reserve(text.size());
    qsizetype run = 0; // start of the valid text since the last lone surrogate
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            lowered += text.mid(run, i - run).toLower();
            lowered += c;
            run = i + 1;
        }
    }
    return lowered + text.mid(run).toLower();
}

char32_t firstCodePoint(const QString &text)
{
    if (text.size() >= 2 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(text.at(0), text.at(1));
    return text.at(0).unicode();
}

bool hasNonStarter(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (QChar::combiningClass(c) != 0)
            return true;
    }
    return false;
}

// The key is the fold lower-cased as QString::toLower does it (full mapping, e.g. U+0130).
void setKey(Entry &entry)
{
    if (QChar::toLower(char32_t(entry.fold)) == entry.fold) {
        entry.key = entry.fold; // no lower-case mapping, simple or full
        return;
    }
    const QString lower = QString(QChar(entry.fold)).toLower();
    if (lower.size() == 1)
        entry.key = lower.at(0).unicode();
    else
        entry.flags |= KeyComplex;
}

void setJoins(Entry &entry, char32_t firstDecomposed, const std::vector<bool> &starts,
              const std::vector<bool> &ends)
{
    if (ends[firstDecomposed])
        entry.flags |= EndsJoin;
    if (starts[entry.fold])
        entry.flags |= StartsJoin;
}

// Fills one table entry from what the pipeline makes of the character alone.
void classify(Entry &entry, char16_t unit, const std::vector<bool> &starts,
              const std::vector<bool> &ends)
{
    if (QChar::isHighSurrogate(unit) || QChar::isLowSurrogate(unit)) {
        entry.flags = QChar::isHighSurrogate(unit) ? HighSurrogate : LowSurrogate;
        return;
    }
    const bool hangul = unit >= HangulFirst && unit <= HangulLast;
    const bool stroked = unit == 0x0110 || unit == 0x0111;
    if (!hangul && !stroked && QChar::decompositionTag(unit) != QChar::Canonical) {
        // Most characters: NFD keeps them, so they are either dropped marks or kept as they are.
        if (isMark(unit)) {
            entry.flags = Drop;
        } else if (QChar::combiningClass(unit) != 0) {
            entry.flags = Complex;
        } else {
            entry.fold = unit;
            setJoins(entry, unit, starts, ends);
            setKey(entry);
        }
        return;
    }
    if (hangul) {
        // Precomposed syllables hold no marks and NFC restores them; the decomposition starts
        // with a leading consonant.
        entry.fold = unit;
        setJoins(entry, 0x1100 + (unit - HangulFirst) / HangulNCount, starts, ends);
        setKey(entry);
        return;
    }
    const QString alone = unit == 0x0110   ? QStringLiteral("D")
                          : unit == 0x0111 ? QStringLiteral("d")
                                           : QString(QChar(unit));
    const QString decomposed = withoutMarks(alone.normalized(QString::NormalizationForm_D));
    const QString folded = decomposed.normalized(QString::NormalizationForm_C);
    if (folded.isEmpty()) {
        entry.flags = decomposed.isEmpty() ? Drop : Complex;
        return;
    }
    if (folded.size() != 1 || hasNonStarter(decomposed)) {
        entry.flags = Complex;
        return;
    }
    entry.fold = folded.at(0).unicode();
    setJoins(entry, firstCodePoint(decomposed), starts, ends);
    setKey(entry);
}

std::unique_ptr<const Tables> buildTables()
{
    // Canonical pairs whose second half survives the dropping of marks, found in Qt's own data.
    std::vector<bool> starts(0x110000), ends(0x110000);
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (QChar::decompositionTag(c) != QChar::Canonical)
            continue;
        const QString parts = QChar::decomposition(c);
        const QList<uint> codePoints = parts.toUcs4();
        if (codePoints.size() == 2 && !isMark(codePoints.at(1))) {
            starts[codePoints.at(0)] = true;
            ends[codePoints.at(1)] = true;
        }
    }
    // Qt reports Hangul syllables with their full decomposition; NFC also joins LV + T.
    for (char32_t c = HangulFirst; c <= HangulLast; c += HangulTCount)
        starts[c] = true;
    for (char32_t t = 0x11A8; t <= 0x11C2; ++t)
        ends[t] = true;

    auto tables = std::make_unique<Tables>();
    for (char32_t unit = 0; unit <= 0xFFFF; ++unit)
        classify(tables->bmp[unit], char16_t(unit), starts, ends);
    for (char32_t c = 0x10000; c <= 0x10FFFF; ++c) {
        if (starts[c] || ends[c])
            tables->supplementaryJoiners.push_back(c);
    }
    return tables;
}

const Tables &tables()
{
    static const std::unique_ptr<const Tables> built = buildTables();
    return *built;
}

enum class Supplementary { Keep, Drop, Complex };

Supplementary classifySupplementary(const Tables &t, char32_t c)
{
    if (QChar::decompositionTag(c) == QChar::Canonical ||
        std::binary_search(t.supplementaryJoiners.begin(), t.supplementaryJoiners.end(), c))
        return Supplementary::Complex;
    if (isMark(c))
        return Supplementary::Drop;
    return QChar::combiningClass(c) == 0 ? Supplementary::Keep : Supplementary::Complex;
}

// One pass through the table; false when the text needs the slow pipeline. The folding's one
// loop reads best as a whole.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
template <bool Lower> bool fastFold(const QString &text, QString &out)
{
    const Tables &t = tables();
    const qsizetype size = text.size();
    out = QString(size, Qt::Uninitialized);
    const auto *src = reinterpret_cast<const char16_t *>(text.utf16());
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    qsizetype written = 0;
    bool joinable = false; // the last kept character may join with a following one

    for (qsizetype i = 0; i < size; ++i) {
        const Entry &entry = t.bmp[src[i]];
        const quint8 flags = Lower ? entry.flags : quint8(entry.flags & ~KeyComplex);
        if (flags == 0) {
            dst[written++] = Lower ? entry.key : entry.fold;
            joinable = false;
            continue;
        }
        if (flags & (Complex | KeyComplex | LowSurrogate))
            return false;
        if (flags & Drop)
            continue;
        if (flags & HighSurrogate) {
            if (i + 1 >= size || !QChar::isLowSurrogate(src[i + 1]))
                return false;
            const char32_t c = QChar::surrogateToUcs4(src[i], src[i + 1]);
            const Supplementary kind = classifySupplementary(t, c);
            if (kind == Supplementary::Complex)
                return false;
            ++i;
            if (kind == Supplementary::Drop)
                continue;
            const char32_t kept = Lower ? QChar::toLower(c) : c;
            if (QChar::requiresSurrogates(kept)) {
                dst[written++] = QChar::highSurrogate(kept);
                dst[written++] = QChar::lowSurrogate(kept);
            } else {
                dst[written++] = char16_t(kept);
            }
            joinable = false;
            continue;
        }
        if ((flags & EndsJoin) && joinable)
            return false;
        dst[written++] = Lower ? entry.key : entry.fold;
        joinable = flags & StartsJoin;
    }
    out.truncate(written);
    return true;
}

} // namespace

QString withoutVietnameseAccents(const QString &text)
{
    QString folded;
    if (fastFold<false>(text, folded))
        return folded;
    return slowFold(text);
}

QString searchKey(const QString &text)
{
    QString key;
    if (fastFold<true>(text, key))
        return key;
    return lowerKeepingLoneSurrogates(slowFold(text));
}

} // namespace AccentFolding
