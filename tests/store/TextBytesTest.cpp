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
    // Stateless makes a sequence cut off at the end of the bytes an error. Otherwise the decoder
    // would hold it back for a next call and report nothing.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // Storing the result in a QString is what runs the conversion, so hasError() has to be asked
    // after this line.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

using ForcedKernel = KernelChoice<TextBytes::Kernel>::Forced;

// The bytes made for a save are Qt's, and compare as decoding them would.
void expectQtBytes(const QString &text)
{
    const TextBytes::Encoded encoded = TextBytes::encode(text);
    QVERIFY2(encoded.bytes == text.toUtf8(), qPrintable(text.toUtf8().toHex()));
    QCOMPARE(encoded.exact, text.isValidUtf16());
    const std::optional<QString> decoded = strictDecode(encoded.bytes);
    QCOMPARE(TextBytes::encodesTo(text, encoded.bytes), decoded && *decoded == text);
}

QString units(std::initializer_list<char16_t> list)
{
    // Takes raw UTF-16 units, so a test can build texts with lone surrogates. The QString copies
    // the units, so the list need not outlive the call.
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

    // Each vector kernel, forced, against Qt's bytes: every length up to a few blocks, so that
    // the text's short end falls at every place of a block, with one unit of each size class
    // (or a surrogate, a pair, U+FFFF, U+0000) put at every place, block edges included.
    void kernelsEncodeLikeQt_data()
    {
        QTest::addColumn<TextBytes::Kernel>("kernel");
        QTest::addColumn<char16_t>("odd"); // the unit put among the others
        QTest::addColumn<char16_t>("filler");
        const std::pair<const char *, TextBytes::Kernel> kernels[] = {
            {"sse2", TextBytes::Kernel::Sse2}, {"avx2", TextBytes::Kernel::Avx2}};
        const std::pair<const char *, char16_t> odds[] = {
            {"ascii", u'q'},   {"two bytes", 0xE0},        {"three bytes", 0x1EA1},
            {"U+07FF", 0x7FF}, {"U+0800", 0x800},          {"U+FFFF", 0xFFFF},
            {"U+0000", 0},     {"high surrogate", 0xD83D}, {"low surrogate", 0xDE00}};
        const std::pair<const char *, char16_t> fillers[] = {
            {"ascii", u'a'}, {"two bytes", 0x111}, {"three bytes", 0x1EDD}, {"U+007F", 0x7F}};
        for (const auto &[kernelName, kernel] : kernels) {
            for (const auto &[oddName, odd] : odds) {
                for (const auto &[fillerName, filler] : fillers)
                    QTest::addRow("%s, %s among %s", kernelName, oddName, fillerName)
                        << kernel << odd << filler;
            }
        }
    }
    void kernelsEncodeLikeQt()
    {
        QFETCH(TextBytes::Kernel, kernel);
        QFETCH(char16_t, odd);
        QFETCH(char16_t, filler);
        if (!TextBytes::kernels().supported(kernel))
            QSKIP("this processor cannot run the kernel");
        const ForcedKernel forced(TextBytes::kernels(), kernel);
        QVERIFY(forced.ok());
        for (int length = 0; length <= 50; ++length) {
            for (int at = -1; at < length; ++at) {
                QString text(length, QChar(filler));
                if (at >= 0)
                    text[at] = QChar(odd);
                expectQtBytes(text);
                if (QTest::currentTestFailed())
                    return;
                // A pair whose halves straddle the place, and a lone half of it beside.
                if (at >= 1) {
                    text[at - 1] = QChar(0xD83D);
                    text[at] = QChar(0xDE00);
                    expectQtBytes(text);
                    if (QTest::currentTestFailed())
                        return;
                }
            }
        }
    }

    // Random texts of the three size classes mixed as in Vietnamese, with pairs, lone halves,
    // U+FFFF and U+0000, long enough to run through many blocks: each kernel's bytes are Qt's.
    void kernelsEncodeRandomTextsLikeQt_data()
    {
        QTest::addColumn<TextBytes::Kernel>("kernel");
        QTest::newRow("sse2") << TextBytes::Kernel::Sse2;
        QTest::newRow("avx2") << TextBytes::Kernel::Avx2;
    }
    void kernelsEncodeRandomTextsLikeQt()
    {
        QFETCH(TextBytes::Kernel, kernel);
        if (!TextBytes::kernels().supported(kernel))
            QSKIP("this processor cannot run the kernel");
        const ForcedKernel forced(TextBytes::kernels(), kernel);
        QVERIFY(forced.ok());
        QRandomGenerator random(20270105);
        const char16_t rare[] = {0,      0x7F,   0x80,   0x7FF,  0x800,
                                 0xFFFF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF};
        for (int round = 0; round < 2000; ++round) {
            QString text;
            const int length = int(random.bounded(0, 300));
            for (int i = 0; i < length; ++i) {
                const quint32 pick = random.bounded(100);
                if (pick < 60)
                    text.append(QChar(u' ' + random.bounded(95)));
                else if (pick < 75)
                    text.append(QChar(0x80 + random.bounded(0x780)));
                else if (pick < 90)
                    text.append(QChar(0x800 + random.bounded(0xD000)));
                else if (pick < 95)
                    text.append(QChar::fromUcs4(0x10000 + random.bounded(0x100000)));
                else
                    text.append(QChar(rare[random.bounded(int(std::size(rare)))]));
            }
            expectQtBytes(text);
            if (QTest::currentTestFailed())
                return;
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
        // FF occurs nowhere in valid UTF-8, so the file matches nothing, although it begins with
        // all of the first text.
        StoreTest::writeBytes(path, mine.toUtf8() + "\xFF");
        QCOMPARE(NoteFiles::whichText(name, {mine, known}), -1);
        QCOMPARE(NoteFiles::whichText(QFile::encodeName(dir.filePath("none.md")), {mine}), -1);
        // A folder cannot be read as a file. The candidate is empty on purpose: a failed read must
        // not pass for an empty note.
        QCOMPARE(NoteFiles::whichText(QFile::encodeName(dir.path()), {QString()}), -1);
    }

    // A note stays in memory for the whole run: its text holds no spare room from decoding,
    // whose buffer has a code unit per byte.
    void readTextHasExactCapacity_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QStringLiteral("plain\ntext");
        QTest::newRow("vietnamese") << QStringLiteral("Thời tiết hôm nay đẹp quá, đi cà phê nhé");
        // Eight units take 12 bytes here, so the text has 160000 units in 240000 bytes. A buffer
        // of one unit per byte would leave 80000 spare.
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
        // An empty file must also give a text, an empty one, and not the unset value of a failed
        // read.
        QVERIFY(read.text);
        QCOMPARE(*read.text, text);
        QCOMPARE(read.text->capacity(), read.text->size());
    }
};

QTEST_GUILESS_MAIN(TextBytesTest)
#include "TextBytesTest.moc"
