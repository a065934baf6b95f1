// SPDX-License-Identifier: GPL-3.0-or-later
#include "SearchReference.h"
#include "TestEnvironment.h"
#include "store/AccentFolding.h"

#include <QRandomGenerator>

namespace {

// Gives the expected answer that the tests below hold AccentFolding to. folds() checks this answer
// against hand-written rows, so the other tests can rely on it where nobody wrote the result out.
QString referenceFold(const QString &text)
{
    return SearchReference::fold(text);
}

// Builds the UTF-16 text of one code point. Above U+FFFF that takes two units: 0x1F600 becomes
// D83D DE00. The explicit length of 1 is needed because c has no terminator after it, and because
// c may itself be 0, as in the first round of everyCodePointLikeReference.
QString fromCodePoint(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

// The input the text fuzzer found (fuzz/corpus/text/folding-lone-surrogates.bin).
// clang-format off
const char16_t fuzzerFind[] = {
    0xE123, 0x2C00, 0xD804, 0x0303, 0xDF03, 0x03EE, 0xFCFC, 0xFDFA, 0x0305, 0x0320,
    0x0200, 0x1111, 0x0307, 0x0303, 0x0303, 0x0903, 0x0303, 0x0303, 0x0303, 0x0023,
    0x0000, 0xD8F6, 0x20F6, 0xA3CE, 0x91CE, 0xA3CE, 0xEF20, 0x81AC, 0xC320, 0x5B85,
    0x6520, 0x81CC, 0xE120, 0x81AC, 0xC320, 0x5B85, 0x6520, 0x81CC, 0xE120, 0xA1BA,
    0xA3CC, 0xF020};
// clang-format on

QString units(std::initializer_list<char16_t> list)
{
    // The units are copied as they are, so lone surrogates survive; going through UTF-8 would
    // replace them. The copy also outlives the list, whose array ends with the call.
    return QString(reinterpret_cast<const QChar *>(std::data(list)), qsizetype(list.size()));
}

// Writes each UTF-16 unit as four hex digits, so 'a' followed by a lone high half reads "0061
// D804". Failure messages use this form because lone surrogates and bare marks cannot be told
// apart when printed as text.
QString hex(const QString &text)
{
    QStringList units;
    for (QChar c : text)
        units << QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0');
    return units.join(u' ');
}

// Compares both functions with the reference on one text; the first difference, if any, is
// described in *failure.
bool matchesReference(const QString &text, QString *failure)
{
    // The fold is compared before the key, because the expected key is built from the expected
    // fold. When the fold differs, the key is not looked at, and one text yields one message.
    const QString expected = referenceFold(text);
    const QString folded = AccentFolding::withoutVietnameseAccents(text);
    if (folded != expected) {
        *failure = QStringLiteral("fold of [%1]: [%2], expected [%3]")
                       .arg(hex(text), hex(folded), hex(expected));
        return false;
    }
    const QString key = AccentFolding::searchKey(text);
    const QString expectedKey = SearchReference::lower(expected);
    if (key != expectedKey) {
        *failure = QStringLiteral("key of [%1]: [%2], expected [%3]")
                       .arg(hex(text), hex(key), hex(expectedKey));
        return false;
    }
    // *failure is untouched on success, so callers read it only after a false result.
    return true;
}

} // namespace

// Rows with hand-written results pin down the wanted behaviour, and the later tests widen the
// input to rows, code points and random runs for which only the reference gives the answer. Qt
// Test runs a slot once for each row of the slot with the same name plus _data.
class AccentFoldingTest : public QObject {
    Q_OBJECT

private slots:
    // In each row the key is the folded text in lower case. Both are written out so that neither
    // has to be computed by code that might share a mistake with the code under test.
    void folds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::addColumn<QString>("key");

        QTest::newRow("a, lower") << "ă â á à ả ã ạ ắ ằ ẳ ẵ ặ ấ ầ ẩ ẫ ậ"
                                  << "a a a a a a a a a a a a a a a a a"
                                  << "a a a a a a a a a a a a a a a a a";
        QTest::newRow("a, upper") << "Ă Â Á À Ả Ã Ạ Ắ Ằ Ẳ Ẵ Ặ Ấ Ầ Ẩ Ẫ Ậ"
                                  << "A A A A A A A A A A A A A A A A A"
                                  << "a a a a a a a a a a a a a a a a a";
        QTest::newRow("e, lower") << "é è ẻ ẽ ẹ ê ế ề ể ễ ệ"
                                  << "e e e e e e e e e e e"
                                  << "e e e e e e e e e e e";
        QTest::newRow("e, upper") << "É È Ẻ Ẽ Ẹ Ê Ế Ề Ể Ễ Ệ"
                                  << "E E E E E E E E E E E"
                                  << "e e e e e e e e e e e";
        QTest::newRow("i, both") << "í ì ỉ ĩ ị Í Ì Ỉ Ĩ Ị"
                                 << "i i i i i I I I I I"
                                 << "i i i i i i i i i i";
        QTest::newRow("o, lower") << "ó ò ỏ õ ọ ô ố ồ ổ ỗ ộ ơ ớ ờ ở ỡ ợ"
                                  << "o o o o o o o o o o o o o o o o o"
                                  << "o o o o o o o o o o o o o o o o o";
        QTest::newRow("o, upper") << "Ó Ò Ỏ Õ Ọ Ô Ố Ồ Ổ Ỗ Ộ Ơ Ớ Ờ Ở Ỡ Ợ"
                                  << "O O O O O O O O O O O O O O O O O"
                                  << "o o o o o o o o o o o o o o o o o";
        QTest::newRow("u, lower") << "ú ù ủ ũ ụ ư ứ ừ ử ữ ự"
                                  << "u u u u u u u u u u u"
                                  << "u u u u u u u u u u u";
        QTest::newRow("u, upper") << "Ú Ù Ủ Ũ Ụ Ư Ứ Ừ Ử Ữ Ự"
                                  << "U U U U U U U U U U U"
                                  << "u u u u u u u u u u u";
        QTest::newRow("y, both") << "ý ỳ ỷ ỹ ỵ Ý Ỳ Ỷ Ỹ Ỵ"
                                 << "y y y y y Y Y Y Y Y"
                                 << "y y y y y y y y y y";
        // Unlike the other Vietnamese letters, đ and Đ have no canonical decomposition. Dropping
        // combining marks leaves them as they are, so they need a mapping of their own.
        QTest::newRow("đ and Đ") << "Đường đi"
                                 << "Duong di"
                                 << "duong di";
        QTest::newRow("decomposed input")
            << QString::fromUtf8("Tie\u0302\u0301ng Vie\u0323\u0302t DA\u0306\u0300")
            << "Tieng Viet DA"
            << "tieng viet da";
        QTest::newRow("mixed text") << "# Chào mừng đến Quillon!\n- Gõ 2 từ: ĐÂY LÀ ghi chú."
                                    << "# Chao mung den Quillon!\n- Go 2 tu: DAY LA ghi chu."
                                    << "# chao mung den quillon!\n- go 2 tu: day la ghi chu.";
        QTest::newRow("other Latin marks drop too") << "naïve café Ångström"
                                                    << "naive cafe Angstrom"
                                                    << "naive cafe angstrom";
        QTest::newRow("dotted capital I") << "İstanbul"
                                          << "Istanbul"
                                          << "istanbul";
        // Folding reaches beyond Latin: й is и with a breve and Ё is Е with a diaeresis, so both
        // lose their mark.
        QTest::newRow("Cyrillic") << "Привет, Ёлка й"
                                  << "Привет, Елка и"
                                  << "привет, елка и";
        QTest::newRow("Greek") << "Άλφα ΏΡΑ"
                               << "Αλφα ΩΡΑ"
                               << "αλφα ωρα";
        // ガ decomposes into カ and a voicing mark, which is dropped like an accent. The ideographs
        // have no mark and stay.
        QTest::newRow("kana voicing marks") << "ガイド 日本語"
                                            << "カイト 日本語"
                                            << "カイト 日本語";
        // Syllables decompose into jamo, but these are not marks. The result must hold whole
        // syllables again, not the separate jamo.
        QTest::newRow("Hangul syllables") << "한국어 각"
                                          << "한국어 각"
                                          << "한국어 각";
        // The skin tone after the thumb is a symbol and not a combining mark, so it stays. These
        // emoji take two units each, which must not be split.
        QTest::newRow("emoji and symbols") << "😀 Note 👍🏽 ∑ €5"
                                           << "😀 Note 👍🏽 ∑ €5"
                                           << "😀 note 👍🏽 ∑ €5";
        // The first mark has no base letter before it and is dropped all the same.
        QTest::newRow("lone combining mark") << QString::fromUtf8("\u0301x\u0323") << "x"
                                             << "x";
        QTest::newRow("empty") << QString() << QString() << QString();
        // Dropping the mark would turn the two halves into U+11303, itself a mark.
        QTest::newRow("mark between lone surrogates")
            << units({0xD804, 0x0303, 0xDF03, u'A', 0x0301})
            << units({0xD804, 0x0303, 0xDF03, u'A'}) << units({0xD804, 0x0303, 0xDF03, u'a'});
        // Qt's own lower-casing would turn the lone halves after the capital into U+FFFD.
        QTest::newRow("capital before lone surrogates")
            << units({u'A', 0xD804, 0x0303, 0xDF03, 0xDC00})
            << units({u'A', 0xD804, 0x0303, 0xDF03, 0xDC00})
            << units({u'a', 0xD804, 0x0303, 0xDF03, 0xDC00});
    }

    void folds()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QFETCH(QString, key);
        QCOMPARE(AccentFolding::withoutVietnameseAccents(text), folded);
        QCOMPARE(AccentFolding::searchKey(text), key);
        // Ties the reference to the hand-written result; without this, an error in it would pass
        // unnoticed into the tests that trust it.
        QCOMPARE(referenceFold(text), folded);
        // A folded text and a key must both be fixed points, so folding stored text again cannot
        // change a match.
        QCOMPARE(AccentFolding::withoutVietnameseAccents(folded), folded);
        QCOMPARE(AccentFolding::searchKey(key), key);
    }

    // Folding a folded text changes nothing, whatever UTF-16 it holds.
    void foldsAgainToTheSame_data()
    {
        QTest::addColumn<QString>("text");
        // The length is passed because the array has a zero at index 20. A search for a terminator
        // would stop there and lose the remaining 22 of its 42 units.
        QTest::newRow("fuzzer find")
            << QString(reinterpret_cast<const QChar *>(fuzzerFind), std::size(fuzzerFind));
        // If both marks went, D804 and DF03 would meet and form U+11303, which a second fold would
        // then drop.
        QTest::newRow("marks between lone surrogates") << units({0xD804, 0x0323, 0x0301, 0xDF03});
        // D834 DD65 is the single mark U+1D165. Without it the outer halves would pair up as
        // U+10000.
        QTest::newRow("supplementary mark between") << units({0xD800, 0xD834, 0xDD65, 0xDC00});
        // DF03 belongs to the second D804 here, so the first D804 is lone but has no lone low half
        // to join.
        QTest::newRow("mark before a paired low half") << units({0xD804, 0x0301, 0xD804, 0xDF03});
        // A low half followed by a high half never forms a pair, so closing the gap is harmless in
        // this order.
        QTest::newRow("lone halves reversed") << units({0xDF03, 0x0301, 0xD804});
    }

    void foldsAgainToTheSame()
    {
        QFETCH(QString, text);
        const QString folded = AccentFolding::withoutVietnameseAccents(text);
        QCOMPARE(hex(AccentFolding::withoutVietnameseAccents(folded)), hex(folded));
        const QString key = AccentFolding::searchKey(text);
        QCOMPARE(hex(AccentFolding::searchKey(key)), hex(key));
        QString failure;
        QVERIFY2(matchesReference(text, &failure), qPrintable(failure));
    }

    // Rows where characters join across their boundaries once the marks between them are gone.
    void joinsLikeReference_data()
    {
        QTest::addColumn<QString>("text");
        // Under canonical composition U+1100 and U+1161 join into U+AC00, and adding U+11A8, as in
        // the next row, gives U+AC01.
        QTest::newRow("jamo L+V") << QString::fromUtf8("\u1100\u1161");
        QTest::newRow("jamo L+V+T") << QString::fromUtf8("\u1100\u1161\u11A8");
        QTest::newRow("LV syllable + T") << QString::fromUtf8("\uAC00\u11A8 x");
        // U+AC01 already ends in a final consonant, so it cannot take another one.
        QTest::newRow("LVT syllable + T") << QString::fromUtf8("\uAC01\u11A8");
        // The mark keeps the two jamo apart in the input. They become neighbours only once it is
        // dropped, so composing before dropping would miss the join.
        QTest::newRow("L + mark + V") << QString::fromUtf8("\u1100\u0301\u1161");
        QTest::newRow("LV + marks + T") << QString::fromUtf8("\uAC00\u0323\u0301\u11A8");
        QTest::newRow("V after plain") << QString::fromUtf8("a\u1161");
        QTest::newRow("supplementary mark") << QString::fromUtf8("a\U0001D165b\U000110BA");
        QTest::newRow("supplementary decomposition") << QString::fromUtf8("\U0001D15E \U0002F800");
        QTest::newRow("lone surrogates") << (QString(QChar(0xD800)) + u'a' + QChar(0xDC00));
        // Nothing follows the high half, so looking for its partner must stop at the end of the
        // text. The á makes sure that there is something to fold.
        QTest::newRow("high surrogate at the end") << (QStringLiteral("á") + QChar(0xD83D));
    }

    void joinsLikeReference()
    {
        QFETCH(QString, text);
        QString failure;
        QVERIFY2(matchesReference(text, &failure), qPrintable(failure));
    }

    // Every code point alone and between an 'a' and a combining acute.
    void everyCodePointLikeReference()
    {
        QStringList failures;
        for (char32_t c = 0; c <= 0x10FFFF; ++c) {
            // Surrogates are not characters and cannot be encoded alone from UTF-32; the rows
            // above cover them as raw units.
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const QString alone = fromCodePoint(c);
            QString failure;
            // The second text shows whether the character joins with a neighbour or shields the
            // acute from it. It is skipped when the first already failed, so a code point adds at
            // most one message.
            if (!matchesReference(alone, &failure) ||
                !matchesReference(u'a' + alone + QChar(0x0301), &failure))
                failures << failure;
            // Ten examples are enough to see a pattern; a broad failure would otherwise report
            // over a million code points.
            if (failures.size() >= 10)
                break;
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    }

    // Random runs of characters chosen where joining and dropping interact.
    void randomSequencesLikeReference()
    {
        const QList<char32_t> pool = {
            u'a',   u'D',   u' ',    0x0111,  0x0110,  0x00E0,  0x1EA0,  0x0130,
            0x03A3, 0x0301, 0x0323,  0x0344,  0x0F73,  0x1100,  0x1112,  0x1161,
            0x1175, 0x11A8, 0x11C2,  0xAC00,  0xAC01,  0xD7A3,  0x30AC,  0x3099,
            0x0958, 0x2126, 0x1F600, 0x1F3FD, 0x1D165, 0x1D15E, 0x110BA,
        };
        // The fixed seed gives the same texts on each run, so a reported failure can be repeated.
        QRandomGenerator random(20240611);
        QStringList failures;
        for (int n = 0; n < 20000 && failures.size() < 10; ++n) {
            QString text;
            // The upper bound is excluded, so a text has 1 to 8 characters, and up to 16 units
            // when all of them lie above U+FFFF.
            const int length = random.bounded(1, 9);
            for (int i = 0; i < length; ++i)
                text += fromCodePoint(pool.at(random.bounded(qsizetype(pool.size()))));
            QString failure;
            if (!matchesReference(text, &failure))
                failures << failure;
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    }
};

QUILLON_TEST_MAIN(AccentFoldingTest)
#include "AccentFoldingTest.moc"
