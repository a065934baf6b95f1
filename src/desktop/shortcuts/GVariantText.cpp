// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/shortcuts/GVariantText.h"

namespace {

// The character an escape such as \n stands for; \uXXXX and \UXXXXXXXX are read by the caller.
QChar unescaped(QChar c)
{
    switch (c.unicode()) {
    case 'n':
        return u'\n';
    case 't':
        return u'\t';
    case 'r':
        return u'\r';
    case 'f':
        return u'\f';
    case 'v':
        return u'\v';
    case 'b':
        return u'\b';
    case 'a':
        return u'\a';
    default:
        // Covers the backslash and both quotes, which stand for themselves once escaped.
        return c;
    }
}

// Reads the literal whose opening quote is at text[at]; at ends after its closing quote.
QString readLiteral(const QString &text, qsizetype &at)
{
    const QChar quote = text.at(at++);
    QString value;
    while (at < text.size() && text.at(at) != quote) {
        QChar c = text.at(at++);
        // A backslash that ends the text has nothing to escape and is kept as it is.
        if (c != u'\\' || at >= text.size()) {
            value += c;
            continue;
        }
        c = text.at(at++);
        const int digits = c == u'u' ? 4 : c == u'U' ? 8 : 0;
        if (digits == 0) {
            value += unescaped(c);
            continue;
        }
        bool ok = false;
        const char32_t code = text.mid(at, digits).toUInt(&ok, 16);
        at += digits;
        if (ok)
            value += QString::fromUcs4(&code, 1);
    }
    // If the closing quote is absent, `at` ends up beyond the text's size, so callers must test
    // with < and not for equality.
    ++at; // the closing quote
    return value;
}

} // namespace

namespace GVariantText {

QString string(const QString &value)
{
    QString literal = QStringLiteral("'");
    for (const QChar c : value) {
        // Only the backslash is added here; the character itself follows through the last branch
        // below, so it's becomes 'it\'s'.
        if (c == u'\\' || c == u'\'')
            literal += u'\\';
        if (c == u'\n')
            literal += QStringLiteral("\\n");
        else if (c == u'\t')
            literal += QStringLiteral("\\t");
        else if (c == u'\r')
            literal += QStringLiteral("\\r");
        else
            literal += c;
    }
    literal += u'\'';
    return literal;
}

QString stringList(const QStringList &values)
{
    if (values.isEmpty())
        return QStringLiteral("@as []");
    QStringList literals;
    for (const QString &value : values)
        literals << string(value);
    return u'[' + literals.join(QStringLiteral(", ")) + u']';
}

QStringList strings(const QString &text)
{
    QStringList found;
    qsizetype at = 0;
    // Everything outside quotes is skipped, including brackets, commas and a type prefix: ['a',
    // 'b'] gives a and b, and @as [] gives an empty list. readLiteral() moves `at` past each
    // literal, so quotes inside one never start another.
    while (at < text.size()) {
        const QChar c = text.at(at);
        if (c == u'\'' || c == u'"')
            found << readLiteral(text, at);
        else
            ++at;
    }
    return found;
}

} // namespace GVariantText
