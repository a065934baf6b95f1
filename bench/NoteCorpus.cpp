// SPDX-License-Identifier: GPL-3.0-or-later
#include "NoteCorpus.h"

#include <array>
#include <string_view>

namespace NoteCorpus {

namespace {

// Builds benchmark notes by drawing words from two fixed tables with a seeded generator. notes()
// passes one generator by reference through note() and appendSentence(), and each draw moves it
// on. The text therefore depends on the exact order and number of draws: one added or removed draw
// changes everything generated after it. A table entry counts as one word even when it holds
// several, such as "cà phê sữa".
constexpr std::array<std::string_view, 66> vietnamese = {
    "ghi chú",  "hôm nay",    "cuộc họp",   "dự án",   "khách hàng", "công việc",  "kế hoạch",
    "tuần sau", "người dùng", "điện thoại", "đường",   "nhà",        "trường học", "bạn bè",
    "gia đình", "sức khỏe",   "mua sắm",    "nấu ăn",  "thời tiết",  "buổi sáng",  "buổi tối",
    "cà phê",   "quyển sách", "bài tập",    "đọc",     "viết",       "học",        "làm",
    "đi",       "về",         "gặp",        "nhớ",     "quên",       "xong",       "chưa",
    "rồi",      "và",         "của",        "cho",     "với",        "những",      "được",
    "không",    "rất",        "nhiều",      "ít",      "mới",        "cũ",         "đẹp",
    "nhanh",    "chậm",       "Hà Nội",     "Sài Gòn", "Đà Nẵng",    "tháng",      "năm",
    "ngày",     "giờ",        "phút",       "ưu tiên", "quan trọng", "tiếng Việt", "Nguyễn",
    "Trần",     "sữa",        "cà phê sữa",
};

constexpr std::array<std::string_view, 40> english = {
    "meeting", "notes",   "project", "deadline", "release", "review",   "draft",  "email",
    "call",    "budget",  "report",  "design",   "build",   "test",     "deploy", "server",
    "client",  "update",  "the",     "a",        "and",     "to",       "for",    "with",
    "on",      "at",      "next",    "week",     "today",   "tomorrow", "check",  "fix",
    "bug",     "feature", "idea",    "list",     "todo",    "done",     "Monday", "Friday",
};

QByteArray note(Random &random, int index)
{
    QByteArray text = "# ";
    appendSentence(text, random, Mix::Mixed);
    // Drops the closing '.' or '!', one byte either way, so that the number follows the title's
    // last word.
    text.chop(1);
    text += " #" + QByteArray::number(index) + "\n\n";
    // Counts UTF-8 bytes, not characters, and is checked only between blocks, so a note runs past
    // 2300 by part of its last block.
    while (text.size() < 2300) {
        // One block in four is a list of 2 to 5 items, the others are paragraphs of 2 to 5
        // sentences.
        if (random.below(4) == 0) {
            // The count is drawn once, in the initialiser; in the condition it would be drawn
            // again for each item.
            for (int item = 0, items = 2 + int(random.below(4)); item < items; ++item) {
                text += "- ";
                appendSentence(text, random, Mix::Mixed);
                text += '\n';
            }
        } else {
            for (int sentence = 0, sentences = 2 + int(random.below(4)); sentence < sentences;
                 ++sentence) {
                appendSentence(text, random, Mix::Mixed);
                text += ' ';
            }
            text += '\n';
        }
        text += '\n';
    }
    return text;
}

} // namespace

void appendSentence(QByteArray &text, Random &random, Mix mix)
{
    const int words = 6 + int(random.below(12));
    for (int i = 0; i < words; ++i) {
        if (i > 0)
            text += ' ';
        // Mixed text is about two thirds Vietnamese and a third English; now and then a number.
        const std::uint32_t pick = random.below(30);
        // In mixed text, picks 0 to 18 give Vietnamese, 19 to 28 English and 29 a number. The
        // number is tested first below, so the single-language mixes contain numbers too.
        const bool vietnameseWord = mix == Mix::Vietnamese || (mix == Mix::Mixed && pick < 19);
        if (pick == 29)
            text += QByteArray::number(random.below(10000));
        else if (vietnameseWord)
            text += vietnamese[random.below(vietnamese.size())];
        else
            text += english[random.below(english.size())];
    }
    text += random.below(5) == 0 ? "!" : ".";
}

QList<QByteArray> notes(int count)
{
    // One generator serves the whole run, so a smaller corpus is the beginning of a larger one.
    Random random(0x5eed2024);
    QList<QByteArray> all;
    all.reserve(count);
    for (int i = 0; i < count; ++i)
        all.append(note(random, i));
    return all;
}

} // namespace NoteCorpus
