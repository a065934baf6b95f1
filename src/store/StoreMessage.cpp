// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/StoreMessage.h"

#include "lang/Translate.h"

#include <QFile>
#include <QStringList>

#include <utility>

namespace {

QString unreadableNames(const QList<QByteArray> &paths)
{
    // The first few by name, so that the user can find them: a count alone says nothing when
    // the names are time stamps.
    constexpr qsizetype shown = 3;
    QStringList names;
    for (const QByteArray &path : paths)
        names.append(QFile::decodeName(path.mid(path.lastIndexOf('/') + 1)));
    // Sorted before the cut, so the names shown do not depend on the order of the paths.
    names.sort(Qt::CaseInsensitive);
    const QString first = names.mid(0, shown).join(QStringLiteral(", "));
    if (names.size() == 1)
        return L(QStringLiteral("Tên file: %@."), first);
    if (names.size() <= shown)
        return L(QStringLiteral("Tên các file: %@."), first);
    // Five names give three by name and a count of 2.
    return L(QStringLiteral("Tên các file: %@ và %d file khác."), first, names.size() - shown);
}

} // namespace

bool StoreMessage::report(const QString &text)
{
    if (m_text)
        return false;
    m_text = text;
    return true;
}

bool StoreMessage::report(While condition, const QString &text)
{
    if (!report(text))
        return false;
    // Remembered only once it shows: a dropped report leaves nothing for withdraw to take back.
    reportOf(condition) = text;
    return true;
}

bool StoreMessage::withdraw(While condition)
{
    // The report is forgotten in any case, but the line is cleared only if it still holds that
    // very text. After clear(), or with other news showing, the line stays as it is and the answer
    // is false.
    const QString shown = std::exchange(reportOf(condition), QString());
    if (shown.isEmpty() || m_text != shown)
        return false;
    m_text.reset();
    return true;
}

bool StoreMessage::reportUnreadable(const QList<QByteArray> &paths)
{
    QList<QByteArray> fresh = paths;
    // Compared by whole path, so files of the same name in two folders count apart. The count and
    // names below cover these new paths only.
    fresh.removeIf([&](const QByteArray &path) { return m_reportedUnreadable.contains(path); });
    if (fresh.isEmpty())
        return false;
    for (const QByteArray &path : std::as_const(fresh))
        m_reportedUnreadable.insert(path);
    return report(LN(QStringLiteral("%d file .md không đọc được (không phải UTF-8) nên không hiện "
                                    "trong danh sách. File vẫn nằm nguyên trong thư mục."),
                     fresh.size()) +
                  u' ' + unreadableNames(fresh));
}
