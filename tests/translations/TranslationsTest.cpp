// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "lang/StringsFile.h"
#include "platform/Bundle.h"

#include <QDirIterator>
#include <QRegularExpression>

namespace {

// The C++ string literal contents between the quotes, with its escapes resolved.
QString unescape(const QString &literal)
{
    // A backslash is consumed together with the character after it, so an escaped backslash
    // followed by n stays a backslash and an n and does not become a line break. Escapes without a
    // case of their own, such as \" and \\, give the second character itself.
    QString out;
    for (qsizetype i = 0; i < literal.size(); ++i) {
        QChar c = literal.at(i);
        if (c == u'\\' && i + 1 < literal.size()) {
            const QChar e = literal.at(++i);
            if (e == u'n')
                c = u'\n';
            else if (e == u't')
                c = u'\t';
            else if (e == u'u' && i + 4 < literal.size()) {
                c = QChar(char16_t(literal.mid(i + 1, 4).toUShort(nullptr, 16)));
                i += 4;
            } else
                c = e;
        }
        out.append(c);
    }
    return out;
}

// Every key written in the sources as L(QStringLiteral("…")) or LN(QStringLiteral("…"), n), with
// the files it appears in.
QMultiMap<QString, QString> keysInSources()
{
    // Captures one or more adjacent string literals as a whole; the word boundary keeps longer
    // names that end in L or LN from matching. A key passed in a variable is not found.
    static const QRegularExpression call(
        QStringLiteral(R"re(\bLN?\(\s*QStringLiteral\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\))re"));
    static const QRegularExpression piece(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    QMultiMap<QString, QString> keys;
    QDirIterator files(QStringLiteral(QUILLON_SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(path));
        const QString source = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch &m : call.globalMatch(source)) {
            QString key;
            // Adjacent literals are joined as the compiler joins them: "one " "two" gives the key
            // "one two".
            for (const QRegularExpressionMatch &p : piece.globalMatch(m.captured(1)))
                key += unescape(p.captured(1));
            // One entry per use, so a key used twice in a file is in the map twice.
            keys.insert(key, QFileInfo(path).fileName());
        }
    }
    return keys;
}

// The directives of a format text, in the order of their arguments: "@" for text, "d" for numbers.
QStringList directives(const QString &format)
{
    // "%%" is matched as well, so that its second % cannot start a directive: "%%d" holds none.
    static const QRegularExpression directive(QStringLiteral(R"(%(?:(\d+)\$)?(@|l{0,2}d|%))"));
    QMap<int, QString> byPosition;
    int next = 1;
    for (const QRegularExpressionMatch &m : directive.globalMatch(format)) {
        if (m.captured(2) == QLatin1String("%"))
            continue;
        // A numbered directive goes to its own position, the others take the next free count.
        // "%2$@ %1$ld" and "%d %@" both give d, @, so a text may reorder its arguments. A position
        // used twice counts once.
        const int position = m.captured(1).isEmpty() ? next++ : m.captured(1).toInt();
        byPosition.insert(position,
                          m.captured(2).endsWith(u'd') ? QStringLiteral("d") : QStringLiteral("@"));
    }
    return byPosition.values();
}

StringsFile::Table englishTable()
{
    const QString path = Bundle::resourcePath("Localizable", "strings", "en");
    const std::optional<StringsFile::Table> table = StringsFile::read(path);
    // A table that cannot be read becomes an empty one, which tableIsReadable() reports.
    return table.value_or(StringsFile::Table{});
}

} // namespace

class TranslationsTest : public QObject {
    Q_OBJECT

private slots:
    void tableIsReadable()
    {
        QVERIFY2(!englishTable().isEmpty(), "the English table in the data folder must parse");
    }

    void everyKeyInTheSourcesHasAnEnglishText()
    {
        const StringsFile::Table table = englishTable();
        const QMultiMap<QString, QString> keys = keysInSources();
        // If the scan found nothing, the loop below would pass without checking a single key. The
        // size counts uses, not distinct keys.
        QVERIFY2(keys.size() > 10, "the scan of the sources finds the keys");
        QStringList missing;
        for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
            if (!table.contains(it.key()))
                missing << QStringLiteral("%1 (in %2)").arg(it.key(), it.value());
        }
        // Repeated uses in one file produce the same line; the message names each key once per
        // file.
        missing.removeDuplicates();
        QVERIFY2(missing.isEmpty(), qPrintable("no English text for:\n" + missing.join('\n')));
    }

    // The key is itself a format text, so its directives are the ones the English text must have.
    // A mismatch could make the formatting read an argument as the wrong type.
    void everyTextTakesTheArgumentsOfItsKey()
    {
        const StringsFile::Table table = englishTable();
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            QString key = it.key();
            // A singular is stored under the plural's key plus "#one", which is cut off before
            // comparing: "%d notes#one" is checked against "%d notes". The singular text must
            // therefore keep the number too.
            if (key.endsWith(QLatin1String("#one"))) {
                key.chop(4);
                QVERIFY2(table.contains(key), qPrintable("a singular without its plural: " + key));
            }
            QVERIFY2(
                directives(it.value()) == directives(key),
                qPrintable(QStringLiteral("arguments differ: %1 = %2").arg(it.key(), it.value())));
        }
    }
};

QUILLON_TEST_MAIN(TranslationsTest)
#include "TranslationsTest.moc"
