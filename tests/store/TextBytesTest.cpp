// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreTestSupport.h"
#include "store/NoteFiles.h"
#include "store/TextBytes.h"

#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTemporaryDir>

namespace {

// What a note file's bytes read as: strict UTF-8, a leading byte-order mark dropped.
std::optional<QString> strictDecode(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString units(std::initializer_list<char16_t> list)
{
    return QString(reinterpret_cast<const QChar *>(list.begin()), qsizetype(list.size()));
}

} // namespace

class TextBytesTest : public QObject {
    Q_OBJECT

private slots:
    // The byte comparison must agree with decoding the bytes and comparing texts, including on
    // bytes no strict decoder accepts and on texts no UTF-8 can hold.
    void agreesWithDecoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");

        const QString viet = QStringLiteral("Đà Nẵng, thời tiết đẹp. Cà phê sữa đá!");
        const QString ascii = QStringLiteral("plain ASCII text that is longer than eight units");
        QTest::newRow("empty") << QString() << QByteArray();
        QTest::newRow("empty text, one byte") << QString() << QByteArray("a");
        QTest::newRow("ascii same") << ascii << ascii.toUtf8();
        QTest::newRow("ascii, differs at 13")
            << ascii << QByteArray(ascii.toUtf8()).replace(13, 1, "X");
        QTest::newRow("ascii, differs at the end")
            << ascii << QByteArray(ascii.toUtf8()).replace(ascii.size() - 1, 1, "X");
        QTest::newRow("ascii, one byte short") << ascii << ascii.toUtf8().chopped(1);
        QTest::newRow("ascii, one byte more") << ascii << ascii.toUtf8() + "x";
        QTest::newRow("vietnamese same") << viet << viet.toUtf8();
        QTest::newRow("vietnamese, decomposed bytes")
            << viet << viet.normalized(QString::NormalizationForm_D).toUtf8();
        QTest::newRow("vietnamese, last byte changed")
            << viet << QByteArray(viet.toUtf8()).replace(viet.toUtf8().size() - 1, 1, "?");
        QTest::newRow("vietnamese, cut in a sequence")
            << QStringLiteral("ẵ") << QByteArray("\xE1\xBA");
        QTest::newRow("emoji pair") << QStringLiteral("a😀b") << QStringLiteral("a😀b").toUtf8();
        QTest::newRow("lone high surrogate") << units({u'a', 0xD83D, u'b'})
                                             << QByteArray("a\xEF\xBF\xBD"
                                                           "b");
        QTest::newRow("lone low surrogate") << units({0xDE00}) << QByteArray("\xEF\xBF\xBD");
        QTest::newRow("encoded surrogate") << units({0xD800}) << QByteArray("\xED\xA0\x80");
        QTest::newRow("overlong slash") << QStringLiteral("/") << QByteArray("\xC0\xAF");
        QTest::newRow("beyond U+10FFFF")
            << units({0xDBFF, 0xDFFF}) << QByteArray("\xF4\x90\x80\x80");
        QTest::newRow("noncharacter") << units({0xFFFE}) << QByteArray("\xEF\xBF\xBE");
        QTest::newRow("replacement character") << units({0xFFFD}) << QByteArray("\xEF\xBF\xBD");
        QTest::newRow("byte-order mark inside") << QStringLiteral("a\uFEFFb")
                                                << QByteArray("a\xEF\xBB\xBF"
                                                              "b");
        QTest::newRow("latin-1 byte") << QStringLiteral("é") << QByteArray("\xE9");
        QTest::newRow("nul inside") << units({u'a', 0, u'b'}) << QByteArray("a\0b", 3);
        QTest::newRow("ascii run then accent")
            << QStringLiteral("abcdefghijklmnoé") << QStringLiteral("abcdefghijklmnoé").toUtf8();
        QTest::newRow("accent inside an eight-unit block")
            << QStringLiteral("abcdéfghijklmnop") << QByteArray("abcdefghijklmnop");

        // Long texts are compared a few thousand units at a time: what lies on either side of
        // a piece's end must count as it does anywhere else.
        const QString longViet = viet.repeated(300);
        QTest::newRow("long vietnamese same") << longViet << longViet.toUtf8();
        QTest::newRow("long vietnamese, last byte changed")
            << longViet
            << QByteArray(longViet.toUtf8()).replace(longViet.toUtf8().size() - 1, 1, "?");
        QTest::newRow("long vietnamese, one byte more") << longViet << longViet.toUtf8() + "x";
        for (const qsizetype at : {4095, 4096, 8191}) {
            const QByteArray where = QByteArray::number(at);
            QString pair = QString(at, u'a') + QStringLiteral("😀") + QString(5000, u'b');
            QTest::newRow("pair at " + where) << pair << pair.toUtf8();
            QString high = QString(at, u'a') + QChar(0xD83D) + QString(5000, u'b');
            QTest::newRow("lone high surrogate at " + where)
                << high << QByteArray(QString(high).replace(at, 1, QChar(0xFFFD)).toUtf8());
            QString low = QString(at, u'a') + QChar(0xDE00) + QString(5000, u'b');
            QTest::newRow("lone low surrogate at " + where)
                << low << QByteArray(QString(low).replace(at, 1, QChar(0xFFFD)).toUtf8());
        }
        const QString endsHigh = QString(4096, u'a') + QChar(0xD83D);
        QTest::newRow("long text ends in a high surrogate")
            << endsHigh << QByteArray(4096, 'a') + "\xEF\xBF\xBD";
    }
    void agreesWithDecoding()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        const std::optional<QString> decoded = strictDecode(bytes);
        const bool same = decoded && *decoded == text;
        QCOMPARE(TextBytes::encodesTo(text, bytes), same);
        // The UTF-8 made once for a save says the same, and its bytes are those Qt writes.
        const TextBytes::Encoded encoded = TextBytes::encode(text);
        QCOMPARE(encoded.isEncodingOf(bytes), same);
        QCOMPARE(encoded.bytes, text.toUtf8());
        QCOMPARE(encoded.exact, text.isValidUtf16());
    }

    // Random mixes of ASCII runs, accented letters, pairs and unpaired surrogates, at every
    // place of the eight-unit blocks: the bytes made are Qt's, and compare as decoding would.
    void randomTextsEncodeLikeQt()
    {
        QRandomGenerator random(20270104);
        const char16_t pool[] = {u'a',   u' ',   0x7F,   0x80,   0xE0,   0x7FF,  0x800,
                                 0x1EDD, 0x1FFF, 0x2000, 0xFFFD, 0xFFFF, 0xD83D, 0xDE00};
        for (int round = 0; round < 3000; ++round) {
            QString text;
            const int length = int(random.bounded(0, 40));
            for (int i = 0; i < length; ++i) {
                const char16_t unit = pool[random.bounded(int(std::size(pool)))];
                // Mostly ASCII runs, as in notes.
                text.append(random.bounded(3) ? QChar(u'a' + random.bounded(26)) : QChar(unit));
            }
            const TextBytes::Encoded encoded = TextBytes::encode(text);
            QVERIFY2(encoded.bytes == text.toUtf8(), qPrintable(text.toUtf8().toHex()));
            const std::optional<QString> decoded = strictDecode(encoded.bytes);
            QCOMPARE(TextBytes::encodesTo(text, encoded.bytes), decoded && *decoded == text);
            QCOMPARE(encoded.isEncodingOf(encoded.bytes), decoded && *decoded == text);
        }
    }

    // whichText reads the file as the store does (a leading mark dropped) and says which text
    // it holds, with the stamp of that version.
    void whichTextOfAFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("n.md");
        const QByteArray name = QFile::encodeName(path);
        const QString mine = QStringLiteral("Của tôi\nthân");
        const QString known = QStringLiteral("Bản cũ");
        StoreTest::writeBytes(path, "\xEF\xBB\xBF" + known.toUtf8());
        NoteFiles::Stamp stamp;
        QCOMPARE(NoteFiles::whichText(name, {mine, known}, &stamp), 1);
        QCOMPARE(stamp, *NoteFiles::stamp(path));
        QCOMPARE(NoteFiles::whichText(name, {mine}), -1);
        StoreTest::writeBytes(path, mine.toUtf8() + "\xFF");
        QCOMPARE(NoteFiles::whichText(name, {mine, known}), -1);
        QCOMPARE(NoteFiles::whichText(QFile::encodeName(dir.filePath("none.md")), {mine}), -1);
        QCOMPARE(NoteFiles::whichText(QFile::encodeName(dir.path()), {QString()}), -1);
    }

    // A note stays in memory for the whole run: its text holds no spare room from decoding,
    // whose buffer has a code unit per byte.
    void readTextHasExactCapacity_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QStringLiteral("plain\ntext");
        QTest::newRow("vietnamese") << QStringLiteral("Thời tiết hôm nay đẹp quá, đi cà phê nhé");
        QTest::newRow("long vietnamese") << QStringLiteral("Đà Nẵng ").repeated(20000);
        QTest::newRow("empty") << QString();
    }
    void readTextHasExactCapacity()
    {
        QFETCH(QString, text);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("n.md");
        StoreTest::writeBytes(path, text.toUtf8());
        const NoteFiles::ReadResult read = NoteFiles::read(path);
        QVERIFY(read.text);
        QCOMPARE(*read.text, text);
        QCOMPARE(read.text->capacity(), read.text->size());
    }
};

QTEST_GUILESS_MAIN(TextBytesTest)
#include "TextBytesTest.moc"
