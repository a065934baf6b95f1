// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>

// What happened in a sync storm, and whether every text survived it. Texts are recorded as the
// user had them at each save point and as the other program wrote them; at the end each must
// begin some file kept anywhere (the folders, the trash, the other program's pile of what it
// displaced). A prefix is enough because the user only ever appends to a note: a later save of
// the same note legitimately replaces an earlier one, and always starts with it.
class StormLedger {
public:
    explicit StormLedger(quint32 seed);

    quint32 seed() const { return m_seed; }
    // One line of the user's side of the story, stamped with the monotonic clock.
    void note(const QString &what, const QString &path, const QString &text = {});
    // The user's text of that note is saved (or at least must never be lost from here on).
    void savePoint(const QString &path, const QString &text);
    // Reads the other program's log: every text it wrote, and its side of the story.
    void readOtherLog(const QString &logFile);
    // Adds every regular file found directly inside folder to what was kept.
    void collect(const QString &folder);

    int savePoints() const { return int(m_user.size()); }
    int otherTexts() const { return int(m_other.size()); }
    int keptFiles() const { return int(m_kept.size()); }
    // One paragraph per lost text: what it was and the history of the names it went under.
    QStringList losses() const;
    // Writes each loss as a warning (a failure message would be cut short); their number.
    int warnLosses() const;

private:
    struct Text {
        qint64 at = 0;
        QString path;
        QString text;
    };
    struct Event {
        qint64 at = 0;
        QString line;
        QString path;
    };
    bool kept(const QString &text) const;
    QString history(const Text &lost) const;

    quint32 m_seed;
    QList<Text> m_user;
    QList<Text> m_other;
    QList<Event> m_events;
    QList<QByteArray> m_kept;
};
