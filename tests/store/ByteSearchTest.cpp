// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "store/ByteSearch.h"

#include <QRandomGenerator>
#include <QTest>

#include <memory>
#include <string.h> // memmem
#include <string_view>

Q_DECLARE_METATYPE(ByteSearch::Kernel)

namespace {

const std::pair<ByteSearch::Kernel, const char *> kernels[] = {
    {ByteSearch::Kernel::Sse2, "sse2"},
    {ByteSearch::Kernel::Avx2, "avx2"},
};

// The haystack in a block of exactly its size, so that a read past its end is one the
// sanitizer build reports.
struct ExactBytes {
    explicit ExactBytes(const QByteArray &bytes)
        : data(new char[size_t(bytes.size())])
        , size(size_t(bytes.size()))
    {
        memcpy(data.get(), bytes.constData(), size);
    }
    std::unique_ptr<char[]> data;
    size_t size;
};

// Where std::string_view::find finds needle, or -1.
qsizetype expectedAt(const QByteArray &haystack, const QByteArray &needle)
{
    const size_t at = std::string_view(haystack.constData(), size_t(haystack.size()))
                          .find(std::string_view(needle.constData(), size_t(needle.size())));
    return at == std::string_view::npos ? -1 : qsizetype(at);
}

qsizetype foundAt(ByteSearch::Kernel kernel, const QByteArray &haystack, const QByteArray &needle)
{
    const ExactBytes exact(haystack);
    const char *found = ByteSearch::find(kernel, exact.data.get(), exact.size, needle.constData(),
                                         size_t(needle.size()));
    return found ? qsizetype(found - exact.data.get()) : -1;
}

// A needle of the given length whose first and last bytes also occur in the filler, next to
// bytes of the needle's middle, so that most places look like a start to the first filter.
QByteArray needleOf(qsizetype length)
{
    QByteArray needle;
    for (qsizetype i = 0; i < length; ++i)
        needle.append(char(i == 0 ? 'q' : i == length - 1 ? 'z' : 'a' + i % 7));
    return needle;
}

QByteArray fillerOf(qsizetype size, qsizetype needleLength)
{
    // The needle with its last byte changed, over and over: first byte, middle and the place
    // of the last byte agree everywhere but at that one byte.
    QByteArray near = needleOf(needleLength);
    if (needleLength > 1)
        near[needleLength - 2] = 'Q';
    QByteArray filler;
    while (filler.size() < size)
        filler.append(near).append('z');
    filler.truncate(size);
    return filler;
}

} // namespace

class ByteSearchTest : public QObject {
    Q_OBJECT

private slots:
    // Each kernel finds what std::string_view::find and memmem find, at the same place.
    void findsWhatMemmemFinds_data()
    {
        QTest::addColumn<ByteSearch::Kernel>("kernel");
        QTest::addColumn<QByteArray>("haystack");
        QTest::addColumn<QByteArray>("needle");
        const auto add =
            [](const QByteArray &name, const QByteArray &haystack, const QByteArray &needle) {
            for (const auto &[kernel, kernelName] : kernels)
                QTest::newRow(kernelName + (" " + name)) << kernel << haystack << needle;
        };
        for (const qsizetype length : {1, 2, 3, 16, 31, 32, 33}) {
            const QByteArray needle = needleOf(length);
            const QByteArray n = "m=" + QByteArray::number(length);
            for (const qsizetype size :
                 {length, qsizetype(15), qsizetype(16), qsizetype(17), qsizetype(31), qsizetype(32),
                  qsizetype(33), qsizetype(47), qsizetype(48), qsizetype(63), qsizetype(64),
                  qsizetype(65), qsizetype(130)}) {
                if (size < length)
                    continue;
                const QByteArray s = n + " size=" + QByteArray::number(size);
                const QByteArray filler = fillerOf(size, length);
                add(s + " absent", filler, needle);
                add(s + " at start", QByteArray(filler).replace(0, length, needle), needle);
                add(s + " at end", QByteArray(filler).replace(size - length, length, needle),
                    needle);
                for (const qsizetype boundary : {16, 32}) {
                    const qsizetype at = boundary - (length + 1) / 2;
                    if (at >= 0 && at + length <= size)
                        add(s + " across " + QByteArray::number(boundary),
                            QByteArray(filler).replace(at, length, needle), needle);
                }
            }
            add(n + " haystack one shorter", needle.left(length - 1), needle);
            add(n + " haystack empty", QByteArray(), needle);
        }
        add("empty needle", "abc", QByteArray());
        add("empty needle, empty haystack", QByteArray(), QByteArray());
        add("repeated bytes, needle at end", QByteArray(100, 'a') + 'b', "aab");
        add("repeated bytes, needle longer than the run", QByteArray(40, 'a'), QByteArray(41, 'a'));
        add("repeated bytes, 33 of them", QByteArray(70, 'a'), QByteArray(33, 'a'));
        add("first and last bytes alike, middle differs", QByteArray("axxb").repeated(20) + "ayyb",
            "ayyb");
        add("high bytes", "th\xe1\xbb\x9di ti\xe1\xba\xbft " + QByteArray(40, '\xe1') + "\xff\x80",
            "\xff\x80");
        add("high bytes across 32",
            QByteArray(30, '\x80') + "\xc3\xa0\xc3\xa1" + QByteArray(9, 'x'), "\xc3\xa0\xc3\xa1");
        add("high byte and its ASCII twin", QByteArray(50, '\xe1'), "a");
        add("needle shorter than a vector, haystack shorter too", "ca phe", "phe");
    }
    void findsWhatMemmemFinds()
    {
        QFETCH(ByteSearch::Kernel, kernel);
        QFETCH(QByteArray, haystack);
        QFETCH(QByteArray, needle);
        if (!ByteSearch::supported(kernel))
            QSKIP("this processor cannot run this kernel");
        const qsizetype expected = expectedAt(haystack, needle);
        const void *byMemmem = memmem(haystack.constData(), size_t(haystack.size()),
                                      needle.constData(), size_t(needle.size()));
        QCOMPARE(byMemmem ? static_cast<const char *>(byMemmem) - haystack.constData() : -1,
                 expected);
        QCOMPARE(foundAt(kernel, haystack, needle), expected);
    }

    // Random bytes of a small alphabet (so that needles occur, often several times and
    // overlapping) at every length up to a few vectors: each kernel answers like find.
    void randomBytesAgreeWithFind_data()
    {
        QTest::addColumn<ByteSearch::Kernel>("kernel");
        for (const auto &[kernel, name] : kernels)
            QTest::newRow(name) << kernel;
    }
    void randomBytesAgreeWithFind()
    {
        QFETCH(ByteSearch::Kernel, kernel);
        if (!ByteSearch::supported(kernel))
            QSKIP("this processor cannot run this kernel");
        QRandomGenerator random(20270104);
        const char alphabet[] = {'a', 'b', '\x80', '\xff'};
        const auto bytes = [&](qsizetype size) {
            QByteArray out(size, Qt::Uninitialized);
            for (char &c : out)
                c = alphabet[random.bounded(4)];
            return out;
        };
        for (int round = 0; round < 20000; ++round) {
            const QByteArray haystack = bytes(random.bounded(0, 100));
            // Half of the needles are taken from the haystack itself.
            const qsizetype length = random.bounded(1, 12);
            QByteArray needle = bytes(length);
            if (round % 2 && haystack.size() >= length)
                needle = haystack.mid(random.bounded(haystack.size() - length + 1), length);
            QVERIFY2(foundAt(kernel, haystack, needle) == expectedAt(haystack, needle),
                     qPrintable(haystack.toHex() + " / " + needle.toHex()));
        }
    }

    // find() runs the kernel chosen; a processor has at least the baseline one.
    void chosenKernelIsUsed()
    {
        const ByteSearch::Kernel before = ByteSearch::current();
        QVERIFY(ByteSearch::use(ByteSearch::Kernel::Sse2));
        QCOMPARE(ByteSearch::current(), ByteSearch::Kernel::Sse2);
        const char text[] = "ca phe sua da";
        QCOMPARE(ByteSearch::find(text, sizeof text - 1, "sua", 3), text + 7);
        QCOMPARE(ByteSearch::use(ByteSearch::Kernel::Avx2),
                 ByteSearch::supported(ByteSearch::Kernel::Avx2));
        QVERIFY(ByteSearch::use(before));
    }
};

QUILLON_TEST_MAIN(ByteSearchTest)
#include "ByteSearchTest.moc"
