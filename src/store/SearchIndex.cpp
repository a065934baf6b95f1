// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/SearchIndex.h"

#include "store/AccentFolding.h"

#include <utility>

namespace {

bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedHorizontally(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHorizontalSpace(text[begin]))
        ++begin;
    while (end > begin && isHorizontalSpace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

void SearchIndex::replace(const QList<Note> &before, const QHash<QString, int> &indexBefore,
                          const QList<Note> &after)
{
    QList<std::optional<QString>> keys(after.size());
    for (qsizetype i = 0; i < after.size(); ++i) {
        const int old = indexBefore.value(after.at(i).path, -1);
        if (old >= 0 && old < m_keys.size() && m_keys.at(old) &&
            before.at(old).text == after.at(i).text)
            keys[i] = m_keys.at(old);
    }
    m_keys = std::move(keys);
}

void SearchIndex::insertAtTop()
{
    m_keys.prepend(std::nullopt);
}

void SearchIndex::invalidate(qsizetype i)
{
    m_keys[i].reset();
}

QList<Note> SearchIndex::filtered(const QList<Note> &notes, const QString &query) const
{
    const QString wanted = AccentFolding::searchKey(trimmedHorizontally(query));
    if (wanted.isEmpty())
        return notes;
    QList<Note> found;
    for (qsizetype i = 0; i < notes.size(); ++i) {
        std::optional<QString> &key = m_keys[i];
        if (!key)
            key = AccentFolding::searchKey(notes.at(i).text);
        if (key->contains(wanted))
            found.append(notes.at(i));
    }
    return found;
}
