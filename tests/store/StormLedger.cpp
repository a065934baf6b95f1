// SPDX-License-Identifier: GPL-3.0-or-later
#include "StormLedger.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// The monotonic clock, as the other program's log stamps its lines.
qint64 nowMs()
{
    // The timer measures nothing: start() takes a reading, and msecsSinceReference() returns it as
    // an absolute number that can be compared between calls.
    QElapsedTimer timer;
    timer.start();
    return timer.msecsSinceReference();
}

// Keeps a text on one line of the report. The limit applies after newlines are escaped: 120 units
// stay whole, 121 become 60 + 1 + 55 = 116.
QString shortText(const QString &text)
{
    QString line = text;
    line.replace(u'\n', QStringLiteral("\\n"));
    return line.size() > 120 ? line.left(60) + QStringLiteral("…") + line.right(55) : line;
}

} // namespace

StormLedger::StormLedger(quint32 seed)
    : m_seed(seed)
{
}

void StormLedger::note(const QString &what, const QString &path, const QString &text)
{
    QString line = what + u' ' + QFileInfo(path).fileName();
    // Null means that no text was given; an empty but non-null text is still shown, as "".
    if (!text.isNull())
        line += QStringLiteral(" \"") + shortText(text) + u'"';
    m_events.append({nowMs(), line, QFileInfo(path).fileName()});
}

// Recorded twice: in m_user with the full text, which losses() checks, and as an event with a
// shortened text, which only history() shows.
void StormLedger::savePoint(const QString &path, const QString &text)
{
    m_user.append({nowMs(), path, text});
    note(QStringLiteral("user save point"), path, text);
}

// Expects one JSON object per line. If the log cannot be opened nothing is added and no error is
// raised, so the caller has to check otherTexts() to know that there was something to compare.
void StormLedger::readOtherLog(const QString &logFile)
{
    QFile file(logFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    while (!file.atEnd()) {
        const QJsonObject entry = QJsonDocument::fromJson(file.readLine()).object();
        // Seconds with a fraction become whole milliseconds, the unit of nowMs(): 12.3456 gives
        // 12345.
        const qint64 at = qint64(entry.value(QStringLiteral("t")).toDouble() * 1000);
        const QString op = entry.value(QStringLiteral("op")).toString();
        const QString path = entry.value(QStringLiteral("path")).toString();
        QString line = QStringLiteral("other ") + op + u' ' + path;
        if (entry.contains(QStringLiteral("text"))) {
            const QString text = entry.value(QStringLiteral("text")).toString();
            m_other.append({at, path, text});
            line += QStringLiteral(" \"") + shortText(text) + u'"';
        }
        // "a -> b" names both ends of a rename: the history of either shows it.
        for (const QString &part : path.split(QStringLiteral(" -> ")))
            m_events.append({at, line, QFileInfo(part).fileName()});
    }
}

// Call it for each folder before losses(); the contents add up over the calls. A file that cannot
// be opened is skipped, so a text held only there counts as lost.
void StormLedger::collect(const QString &folder)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        QFile file(entry.filePath());
        if (file.open(QIODevice::ReadOnly))
            m_kept.append(file.readAll());
    }
}

// Compares UTF-8 bytes from the start of each file: "first" is kept by a file holding "first
// u7-1.". An empty text is kept as soon as any file was collected.
bool StormLedger::kept(const QString &text) const
{
    const QByteArray bytes = text.toUtf8();
    return std::any_of(m_kept.cbegin(), m_kept.cend(),
                       [&bytes](const QByteArray &file) { return file.startsWith(bytes); });
}

QString StormLedger::history(const Text &lost) const
{
    // The events that named the note's file; with the seed that is enough to replay the storm.
    const QString name = QFileInfo(lost.path).fileName();
    QList<Event> events;
    // From a little before the text was had: what came earlier has been seen to keep it.
    std::copy_if(m_events.cbegin(), m_events.cend(), std::back_inserter(events),
                 [&name, &lost](const Event &event) {
        // For a text had at 5000 ms, events from 4000 ms on are shown, the earliest as -1000.
        return event.path == name && event.at >= lost.at - 1000;
    });
    // Needed because the other program's events are appended in one block when its log is read,
    // not as they happened. Being stable, the sort keeps the recorded order within one
    // millisecond.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event &a, const Event &b) { return a.at < b.at; });
    QString out;
    for (const Event &event : std::as_const(events))
        out += QStringLiteral("    %1 ms  %2\n").arg(event.at - lost.at, 7).arg(event.line);
    return out;
}

QStringList StormLedger::losses() const
{
    QStringList found;
    const auto check = [&](const QList<Text> &texts, const QString &whose) {
        for (const Text &text : texts) {
            if (kept(text.text))
                continue;
            // The last four values are filled in by one call, so a "%1" inside a note's text is
            // not taken for a place marker.
            found.append(QStringLiteral("seed %1: %2 text of %3 is lost: \"%4\"\n%5")
                             .arg(m_seed)
                             .arg(whose, QFileInfo(text.path).fileName(), shortText(text.text),
                                  history(text)));
        }
    };
    check(m_user, QStringLiteral("the user's"));
    check(m_other, QStringLiteral("the other program's"));
    return found;
}

// The result is 0 when nothing was lost. noquote() lets the line breaks of the history print as
// they are.
int StormLedger::warnLosses() const
{
    const QStringList found = losses();
    for (const QString &loss : found)
        qWarning().noquote() << loss;
    return int(found.size());
}
