// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/GapText.h"

#include <algorithm>

void GapText::reset(const QString &text)
{
    // A copy with its gap made now: the first change moves only the text after it, instead of
    // also copying the whole text out of the shared string and growing it.
    const qsizetype size = text.size();
    m_buffer = QString(size + gapFor(size), Qt::Uninitialized);
    std::copy(text.begin(), text.end(), m_buffer.begin());
    m_gapStart = size;
    m_gapEnd = m_buffer.size();
}

void GapText::moveGap(qsizetype to)
{
    QChar *data = m_buffer.data();
    if (to < m_gapStart)
        std::copy_backward(data + to, data + m_gapStart, data + m_gapEnd);
    else
        std::copy(data + m_gapEnd, data + m_gapEnd + (to - m_gapStart), data + m_gapStart);
    m_gapEnd += to - m_gapStart;
    m_gapStart = to;
}

void GapText::widenGap(qsizetype atLeast)
{
    if (gap() >= atLeast)
        return;
    const qsizetype added = std::max(atLeast - gap(), gapFor(m_buffer.size()));
    const qsizetype after = m_buffer.size() - m_gapEnd;
    m_buffer.resize(m_buffer.size() + added);
    QChar *data = m_buffer.data();
    std::copy_backward(data + m_gapEnd, data + m_gapEnd + after, data + m_buffer.size());
    m_gapEnd += added;
}

void GapText::replace(qsizetype from, qsizetype removed, QStringView inserted)
{
    moveGap(from);
    m_gapEnd += removed;
    widenGap(inserted.size());
    std::copy(inserted.begin(), inserted.end(), m_buffer.data() + m_gapStart);
    m_gapStart += inserted.size();
}

QStringView GapText::view(qsizetype from, qsizetype count)
{
    // To whichever end of the range is nearer, so that the move is as short as it can be.
    if (from < m_gapStart && from + count > m_gapStart)
        moveGap(m_gapStart - from < from + count - m_gapStart ? from : from + count);
    const qsizetype start = from < m_gapStart ? from : from + gap();
    return QStringView(m_buffer).mid(start, count);
}

QString GapText::toString() const
{
    QString text;
    text.reserve(size());
    text.append(QStringView(m_buffer).left(m_gapStart));
    text.append(QStringView(m_buffer).mid(m_gapEnd));
    return text;
}
