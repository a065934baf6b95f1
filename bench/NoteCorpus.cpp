// SPDX-License-Identifier: GPL-3.0-or-later
#include "NoteCorpus.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace NoteCorpus {

namespace {

// Fixed-seed generator with the same sequence on every platform (unlike the standard
// distributions, whose results depend on the library).
class Random {
public:
    explicit Random(std::uint64_t seed)
        : m_state(seed)
    {
    }

    std::uint32_t below(std::uint32_t bound)
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return std::uint32_t((m_state >> 11) % bound);
    }

private:
    std::uint64_t m_state;
};

constexpr std::array<std::string_view, 64> vietnamese = {
    "ghi chú",  "hôm nay",    "cuộc họp",   "dự án",   "khách hàng", "công việc",  "kế hoạch",
    "tuần sau", "người dùng", "điện thoại", "đường",   "nhà",        "trường học", "bạn bè",
    "gia đình", "sức khỏe",   "mua sắm",    "nấu ăn",  "thời tiết",  "buổi sáng",  "buổi tối",
    "cà phê",   "quyển sách", "bài tập",    "đọc",     "viết",       "học",        "làm",
    "đi",       "về",         "gặp",        "nhớ",     "quên",       "xong",       "chưa",
    "rồi",      "và",         "của",        "cho",     "với",        "những",      "được",
    "không",    "rất",        "nhiều",      "ít",      "mới",        "cũ",         "đẹp",
    "nhanh",    "chậm",       "Hà Nội",     "Sài Gòn", "Đà Nẵng",    "tháng",      "năm",
    "ngày",     "giờ",        "phút",       "ưu tiên", "quan trọng", "tiếng Việt", "Nguyễn",
    "Trần",
};

constexpr std::array<std::string_view, 40> english = {
    "meeting", "notes",   "project", "deadline", "release", "review",   "draft",  "email",
    "call",    "budget",  "report",  "design",   "build",   "test",     "deploy", "server",
    "client",  "update",  "the",     "a",        "and",     "to",       "for",    "with",
    "on",      "at",      "next",    "week",     "today",   "tomorrow", "check",  "fix",
    "bug",     "feature", "idea",    "list",     "todo",    "done",     "Monday", "Friday",
};

void appendSentence(QByteArray &text, Random &random)
{
    const int words = 6 + int(random.below(12));
    for (int i = 0; i < words; ++i) {
        if (i > 0)
            text += ' ';
        // About two thirds Vietnamese, a third English, now and then a number.
        const std::uint32_t pick = random.below(30);
        if (pick < 19)
            text += vietnamese[random.below(vietnamese.size())];
        else if (pick < 29)
            text += english[random.below(english.size())];
        else
            text += QByteArray::number(random.below(10000));
    }
    text += random.below(5) == 0 ? "!" : ".";
}

QByteArray note(Random &random, int index)
{
    QByteArray text = "# ";
    appendSentence(text, random);
    text.chop(1);
    text += " #" + QByteArray::number(index) + "\n\n";
    while (text.size() < 2300) {
        if (random.below(4) == 0) {
            for (int item = 0, items = 2 + int(random.below(4)); item < items; ++item) {
                text += "- ";
                appendSentence(text, random);
                text += '\n';
            }
        } else {
            for (int sentence = 0, sentences = 2 + int(random.below(4)); sentence < sentences;
                 ++sentence) {
                appendSentence(text, random);
                text += ' ';
            }
            text += '\n';
        }
        text += '\n';
    }
    return text;
}

} // namespace

QList<QByteArray> notes(int count)
{
    Random random(0x5eed2024);
    QList<QByteArray> all;
    all.reserve(count);
    for (int i = 0; i < count; ++i)
        all.append(note(random, i));
    return all;
}

qsizetype countContaining(const QList<QByteArray> &notes, const QByteArray &query)
{
    const std::string_view needle(query.constData(), size_t(query.size()));
    qsizetype matches = 0;
    for (const QByteArray &note : notes) {
        const std::string_view haystack(note.constData(), size_t(note.size()));
        matches += haystack.find(needle) != std::string_view::npos ? 1 : 0;
    }
    return matches;
}

} // namespace NoteCorpus
