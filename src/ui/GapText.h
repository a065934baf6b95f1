// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

// A text with a gap at the place of the last change, so that a change costs the distance from
// the one before it instead of moving everything after it: typing in the middle of a long note
// then moves nothing but the typed characters.
class GapText {
public:
    void reset(const QString &text);

    qsizetype size() const { return m_buffer.size() - gap(); }
    QChar at(qsizetype i) const { return m_buffer.at(i < m_gapStart ? i : i + gap()); }

    // Replaces `removed` characters from `from` on by `inserted`; the gap ends up after them.
    void replace(qsizetype from, qsizetype removed, QStringView inserted);
    // The characters from `from` on, `count` of them, in one piece: the gap moves out of them.
    QStringView view(qsizetype from, qsizetype count);
    // The text before the gap, in one piece without moving anything.
    QStringView beforeGap() const { return QStringView(m_buffer).left(m_gapStart); }
    // The whole text as one string (a copy).
    QString toString() const;

private:
    qsizetype gap() const { return m_gapEnd - m_gapStart; }
    // The gap made for a text of this size: an eighth of it, so that typing moves the text after
    // the gap once per that many characters (eight moved per one typed), for an eighth more
    // memory.
    static qsizetype gapFor(qsizetype size) { return size / 8 + 1024; }
    void moveGap(qsizetype to);
    void widenGap(qsizetype atLeast);

    QString m_buffer; // text before the gap, the gap, the text after it
    qsizetype m_gapStart = 0;
    qsizetype m_gapEnd = 0;
};
