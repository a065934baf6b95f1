// SPDX-License-Identifier: GPL-3.0-or-later
#include "SearchCorpus.h"

#include <QRandomGenerator>

namespace SearchCorpus {

namespace {

// Builds note texts and search queries from pseudo-random draws, each run starting its own
// generator from the seed it is given. Texts are strung together from a fixed word list, and
// queries are partly fixed and partly cut out of the texts passed in, so the texts must be made
// first. The helpers share the caller's generator, so adding, dropping or reordering a draw, or
// changing the word list, changes what a seed gives.
const QStringList &words()
{
    static const QStringList list = {
        "ghi chú",
        "Chào mừng đến",
        "ĐÀ NẴNG",
        "Đà Nẵng",
        "đường",
        "Đường",
        "thời tiết",
        "THỜI TIẾT",
        "cà phê sữa",
        "Cà Phê",
        "quyển sách",
        "Nguyễn",
        "Trần",
        "ưu tiên",
        "Hà Nội",
        "ỷ lại",
        "ồ",
        "meeting",
        "Notes",
        "DEADLINE",
        "café",
        "naïve",
        "Straße",
        "STRASSE",
        "İstanbul",
        "ıi",
        "Ωμέγα",
        "ΣΊΣΥΦΟΣ",
        "Привет",
        "ёлка",
        "日本語",
        "한국어",
        "한글",
        "مرحبا",
        "שָׁלוֹם",
        "😀",
        "👩‍💻",
        "🇻🇳",
        "ﬁle",
        "Ǆ",
        "ǅ",
        "K",
        "Å",
        "e\u0301",
        "a\u0323\u0302",
        "D\u0323",
        "\uFFFD",
        "?",
        "x",
        "xyzzy",
        "d",
        "D",
        "dd",
        "đđ",
        "1234",
        "#",
        "-",
        "\t",
        "\u00A0",
        "\u2003",
        "\n",
        "\r\n",
        "  ",
    };
    return list;
}

// The list must not be empty, as there would be no element to return.
QString pick(QRandomGenerator &random, const QStringList &from)
{
    return from.at(int(random.bounded(quint32(from.size()))));
}

QString recase(QRandomGenerator &random, const QString &text)
{
    // Cases 2 and 3 both fall to the default, so about half of the texts keep their case.
    switch (random.bounded(4)) {
    case 0:
        return text.toUpper();
    case 1:
        return text.toLower();
    default:
        return text;
    }
}

} // namespace

QStringList notes(int count, quint32 seed)
{
    QRandomGenerator random(seed);
    QStringList texts;
    for (int n = 0; n < count; ++n) {
        QString text;
        // From 0 to 39 words, so some notes can start out empty.
        const int length = int(random.bounded(40));
        for (int w = 0; w < length; ++w) {
            if (w > 0)
                text += random.bounded(6) == 0 ? QStringLiteral("\n") : QStringLiteral(" ");
            text += recase(random, pick(random, words()));
        }
        switch (random.bounded(10)) {
        case 0:
            text = text.normalized(QString::NormalizationForm_D);
            break;
        case 1:
            // Positions count UTF-16 units, so the half can also land inside an emoji's pair. The
            // + 1 allows the very end and keeps the bound above zero for an empty text.
            text.insert(int(random.bounded(quint32(text.size() + 1))), QChar(0xD83D)); // lone
            break;
        case 2:
            text.insert(int(random.bounded(quint32(text.size() + 1))), QChar(0xDC00)); // lone
            break;
        default:
            break;
        }
        texts.append(text);
    }
    return texts;
}

QStringList queries(const QStringList &notes, quint32 seed)
{
    QStringList list = {
        "",
        " ",
        "   ",
        "\t",
        "\u00A0",
        "a",
        "A",
        "d",
        "đ",
        "Đ",
        "x",
        "z",
        "xyzzy",
        "q",
        "ß",
        "ss",
        "i",
        "İ",
        "ı",
        "σ",
        "ς",
        "😀",
        "\uFFFD",
        "?",
        "a?",
        "\U0001F600",
        "e\u0301",
        "é",
        "e",
        "chao mung den",
        "CHÀO MỪNG ĐẾN",
        "chào mừng đến",
        "da nang",
        "đa năng",
        "DA NANG",
        "thoi tiet",
        "ca phe sua",
        "Đà Nẵng",
        "không có gì ở đây",
        "ghi chu\nmeeting",
        "  ghi chú  ",
        "\tnotes\t",
        "ﬁ",
        "fi",
        "ǆ",
        "k",
        "å",
        "한",
        "ㅎ",
        "日",
        "στ",
        QString(QChar(0xD83D)),
        QString(QChar(0xDE00)),
    };
    // Each phrase grows by one unit and then shrinks again, like typing and erasing: "xyzzy" gives
    // x, xy and so on up to xyzzy, then xyzzy once more and back to x, ten queries in all.
    for (const QString &phrase :
         {QStringLiteral("thoi tiet"), QStringLiteral("ca phe sua"), QStringLiteral("Đà Nẵng"),
          QStringLiteral("xyzzy"), QStringLiteral("Chào mừng đến quyển")}) {
        for (int length = 1; length <= phrase.size(); ++length)
            list.append(phrase.left(length));
        for (int length = phrase.size(); length >= 1; --length)
            list.append(phrase.left(length));
    }
    QRandomGenerator random(seed);
    for (int n = 0; n < 150; ++n) {
        // Needs at least one note. Empty ones are skipped without another draw, so fewer than 150
        // pieces may be added.
        const QString &text = notes.at(int(random.bounded(quint32(notes.size()))));
        if (text.isEmpty())
            continue;
        const int from = int(random.bounded(quint32(text.size())));
        const int length = 1 + int(random.bounded(12));
        // mid() stops at the end of the text: from 3 with length 12 in a text of 5 units gives 2
        // units. A cut may split a surrogate pair or part a letter from its mark.
        QString piece = recase(random, text.mid(from, length));
        if (random.bounded(5) == 0)
            piece = piece.normalized(QString::NormalizationForm_D);
        list.append(piece);
    }
    return list;
}

QList<Note> asNotes(const QStringList &texts)
{
    QList<Note> notes;
    // Paths come from the index, so equal texts still get distinct paths.
    for (int i = 0; i < texts.size(); ++i)
        notes.append(Note(QStringLiteral("/n/%1.md").arg(i), texts.at(i), QDateTime()));
    return notes;
}

} // namespace SearchCorpus
