// SPDX-License-Identifier: GPL-3.0-or-later
#include "SearchReference.h"

namespace SearchReference {

namespace {

// Takes a whole code point, since some marks lie above U+FFFF and cannot be recognised from one
// surrogate.
bool isCombiningMark(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// The tab is named because its category is control, not space. A newline is a control character
// too and is not matched, so keyMatches() does not trim it.
bool isHorizontalSpace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

} // namespace

QString fold(const QString &text)
{
    QString replaced = text;
    // Must be done by hand: NFD leaves đ and Đ whole, so dropping marks would never turn them into
    // d and D.
    replaced.replace(QChar(0x0111), QLatin1Char('d')).replace(QChar(0x0110), QLatin1Char('D'));
    const QString decomposed = replaced.normalized(QString::NormalizationForm_D);
    QString kept;
    QString dropped; // the last mark dropped since the last kept character
    for (qsizetype i = 0; i < decomposed.size();) {
        const bool pair = decomposed.at(i).isHighSurrogate() && i + 1 < decomposed.size() &&
                          decomposed.at(i + 1).isLowSurrogate();
        const qsizetype length = pair ? 2 : 1;
        const char32_t c = pair ? QChar::surrogateToUcs4(decomposed.at(i), decomposed.at(i + 1))
                                : char32_t(decomposed.at(i).unicode());
        if (isCombiningMark(c)) {
            // Overwrites, so of several marks in a row just the last is remembered. It is put back
            // when dropping it would join two lone halves: D83D, U+0301, DE00 would otherwise turn
            // into 😀.
            dropped = decomposed.mid(i, length);
        } else {
            // A lone high and a lone low surrogate never meet: the last mark between them stays.
            if (QChar::isLowSurrogate(c) && !kept.isEmpty() && kept.back().isHighSurrogate())
                kept += dropped;
            kept += decomposed.mid(i, length);
            dropped.clear();
        }
        i += length;
    }
    // Puts back together what NFD split but the loop kept: "한" comes apart into three jamo, which
    // are letters, not marks, and is one syllable again here.
    return kept.normalized(QString::NormalizationForm_C);
}

// Each code point is mapped without its neighbours, so the last Σ of "ΣΊΣΥΦΟΣ" becomes σ, not the
// final form ς.
QString lower(const QString &text)
{
    QString lowered;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() &&
            text.at(i + 1).isLowSurrogate()) {
            const char32_t c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            lowered += QString::fromUcs4(&c, 1).toLower();
            ++i;
        } else if (text.at(i).isSurrogate()) {
            lowered += text.at(i);
        } else {
            lowered += QString(text.at(i)).toLower();
        }
    }
    return lowered;
}

// `key` must come from lower(fold(...)), the same steps in the same order as for the query. "  ghi
// chú  " is looked for as "ghi chu"; spaces inside the query count. A query with nothing left
// after trimming and folding, such as a lone U+00A0, matches every key.
bool keyMatches(const QString &key, const QString &query)
{
    qsizetype begin = 0;
    qsizetype end = query.size();
    while (begin < end && isHorizontalSpace(query.at(begin)))
        ++begin;
    while (end > begin && isHorizontalSpace(query.at(end - 1)))
        --end;
    const QString wanted = lower(fold(query.mid(begin, end - begin)));
    return wanted.isEmpty() || key.contains(wanted);
}

bool matches(const QString &text, const QString &query)
{
    return keyMatches(lower(fold(text)), query);
}

} // namespace SearchReference
