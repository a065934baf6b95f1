// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/StringsFile.h"

#include <QFile>
#include <QStringDecoder>

namespace StringsFile {
namespace {

// Picks the encoding from the first two bytes alone. Text without a mark is taken as UTF-8, and
// bytes that are invalid in the chosen encoding reject the whole input.
std::optional<QString> decode(const QByteArray &bytes)
{
    QStringDecoder::Encoding encoding = QStringDecoder::Utf8;
    if (bytes.startsWith("\xFF\xFE"))
        encoding = QStringDecoder::Utf16LE;
    else if (bytes.startsWith("\xFE\xFF"))
        encoding = QStringDecoder::Utf16BE;
    // The decoder drops a byte-order mark at the start.
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy object and the conversion runs when it is assigned to a QString. The
    // type must stay spelled out, since hasError() means something only after that.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// ASCII letters and digits only: a word with an accented letter has to be quoted in the table.
bool isUnquotedChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           QStringView(u"_$+/:.-").contains(c);
}

// Gives -1 for anything but a hex digit, which quoted() uses to reject a short escape.
int hexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// A recursive-descent parser over one cursor, m_pos, that the methods move forward and never back.
// Each method starts at the cursor and leaves it just past what it has read; after a failure the
// position means nothing, as table() gives up at once.
class Parser {
public:
    explicit Parser(const QString &text)
        : m_text(text)
    {
    }

    // Each pass reads one entry: key, optional `=` and value, then `;`, with space and comments
    // allowed between them. Any failure drops the entries gathered so far, while text holding only
    // space and comments gives an empty table.
    std::optional<Table> table()
    {
        Table result;
        while (true) {
            if (!skipSpaceAndComments())
                return std::nullopt;
            // The one place where the end of the text is accepted. A last entry without its `;`
            // fails further down, because peek() then gives a null character.
            if (atEnd())
                return result;
            const std::optional<QString> key = string();
            if (!key || !skipSpaceAndComments())
                return std::nullopt;
            QString value = *key; // `"key";` alone maps the key to itself
            if (peek() == u'=') {
                ++m_pos;
                if (!skipSpaceAndComments())
                    return std::nullopt;
                const std::optional<QString> parsed = string();
                if (!parsed || !skipSpaceAndComments())
                    return std::nullopt;
                value = *parsed;
            }
            if (peek() != u';')
                return std::nullopt;
            ++m_pos;
            // A repeated key keeps the value of its last entry.
            result.insert(*key, value);
        }
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    // The null character at the end lets callers compare without a bounds check of their own.
    QChar peek() const { return atEnd() ? QChar() : m_text.at(m_pos); }

    // False for a comment that is never closed.
    bool skipSpaceAndComments()
    {
        while (!atEnd()) {
            const QChar c = m_text.at(m_pos);
            if (c.isSpace()) {
                ++m_pos;
            } else if (m_text.mid(m_pos, 2) == QLatin1String("/*")) {
                const qsizetype end = m_text.indexOf(QLatin1String("*/"), m_pos + 2);
                if (end < 0)
                    return false;
                m_pos = end + 2;
            } else if (m_text.mid(m_pos, 2) == QLatin1String("//")) {
                // Stops at the line break, which the next pass of the outer loop skips as space.
                // The end of the text closes such a comment too.
                while (!atEnd() && m_text.at(m_pos) != u'\n' && m_text.at(m_pos) != u'\r')
                    ++m_pos;
            } else {
                return true;
            }
        }
        return true;
    }

    std::optional<QString> string()
    {
        if (peek() == u'"')
            return quoted();
        const qsizetype start = m_pos;
        // A slash is a word character, so `a//b` is read as one word; a comment right after an
        // unquoted word needs a space before it.
        while (!atEnd() && isUnquotedChar(m_text.at(m_pos)))
            ++m_pos;
        if (m_pos == start)
            return std::nullopt; // not a string: an array, a dictionary, data or garbage
        return m_text.mid(start, m_pos - start);
    }

    // The escapes of a quoted string, one case each: a parser, read best as a whole.
    // NOLINTNEXTLINE(readability-function-cognitive-complexity)
    std::optional<QString> quoted()
    {
        // string() has already seen the quote here, so it is skipped unchecked.
        ++m_pos; // opening quote
        QString out;
        while (!atEnd()) {
            const QChar c = m_text.at(m_pos++);
            if (c == u'"')
                return out;
            if (c != u'\\') {
                out.append(c);
                continue;
            }
            if (atEnd())
                return std::nullopt;
            const QChar e = m_text.at(m_pos++);
            switch (e.unicode()) {
            case 'n':
                out.append(u'\n');
                break;
            case 't':
                out.append(u'\t');
                break;
            case 'r':
                out.append(u'\r');
                break;
            case 'a':
                out.append(u'\a');
                break;
            case 'b':
                out.append(u'\b');
                break;
            case 'f':
                out.append(u'\f');
                break;
            case 'v':
                out.append(u'\v');
                break;
            case 'U':
            case 'u': {
                char16_t unit = 0;
                // Exactly four hex digits are required: \U0041 gives 4 * 16 + 1 = 65, the letter
                // A. One escape is one UTF-16 unit, so a character beyond U+FFFF takes two, a
                // surrogate pair.
                for (int n = 0; n < 4; ++n) {
                    const int digit = atEnd() ? -1 : hexValue(m_text.at(m_pos));
                    if (digit < 0)
                        return std::nullopt;
                    unit = char16_t(unit * 16 + digit);
                    ++m_pos;
                }
                out.append(QChar(unit));
                break;
            }
            default:
                if (e >= u'0' && e <= u'7') {
                    int value = e.unicode() - u'0';
                    // Takes at most two more octal digits: \101 goes 1, 8, 65, the letter A. The
                    // largest, \777, is 511 and fits a char16_t; the value is used directly as a
                    // UTF-16 unit.
                    for (int n = 0; n < 2 && !atEnd() && peek() >= u'0' && peek() <= u'7'; ++n)
                        value = value * 8 + (m_text.at(m_pos++).unicode() - u'0');
                    out.append(QChar(char16_t(value)));
                } else {
                    out.append(e); // \" \\ \' and any other character stand for themselves
                }
            }
        }
        return std::nullopt; // unterminated string
    }

    // A reference, not a copy: the text must outlive the parser, as the local in parse() does.
    const QString &m_text;
    qsizetype m_pos = 0;
};

} // namespace

std::optional<Table> parse(const QByteArray &bytes)
{
    const std::optional<QString> text = decode(bytes);
    if (!text)
        return std::nullopt;
    return Parser(*text).table();
}

std::optional<Table> read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parse(file.readAll());
}

} // namespace StringsFile
