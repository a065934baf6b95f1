// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Note.h"

#include "lang/Translate.h"
#include "store/TextTrim.h"

#include <QTimeZone>

namespace {

// Every line break is a user-perceived character of its own (only CR LF joins, and it is one
// break either way), so scanning code units splits at exactly the same places as a grapheme
// scan, without its cost.
bool isLineBreak(char16_t c)
{
    return Note::isLineBreak(c);
}

// The first `wanted` non-empty lines of text; stops reading as soon as it has them.
QList<QStringView> firstLines(QStringView text, qsizetype wanted)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i <= size && lines.size() < wanted; ++i) {
        if (i == size || isLineBreak(text[i].unicode())) {
            if (i > start)
                lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

} // namespace

Note::Note(QString filePath, QString content, QDateTime modifiedAt, QDateTime diskModifiedAt,
           QString diskContent)
    : path(std::move(filePath))
    , text(std::move(content))
    , modified(std::move(modifiedAt))
    , diskModified(std::move(diskModifiedAt))
    , diskText(std::move(diskContent))
{
}

QDateTime Note::distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
}

QString Note::title() const
{
    const QList<QStringView> lines = firstLines(text, 1);
    if (!lines.isEmpty()) {
        const QStringView title = TextTrim::trimmed(
            lines.first(), [](QChar c) { return c == u'#' || TextTrim::isHorizontalSpace(c); });
        if (!title.isEmpty())
            return title.toString();
    }
    return L(QStringLiteral("Ghi chú mới"));
}

QString Note::preview() const
{
    const QList<QStringView> lines = firstLines(text, 2);
    if (lines.size() < 2)
        return {};
    return TextTrim::trimmedHorizontally(lines.at(1)).toString();
}

bool operator==(const Note &a, const Note &b)
{
    return a.path == b.path && a.text == b.text && a.modified == b.modified &&
           a.diskModified == b.diskModified && a.diskText == b.diskText;
}
