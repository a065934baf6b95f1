// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TestEnvironment.h"
#include "history/NoteHistory.h"

#include <QDateTime>
#include <QDir>
#include <QStringList>

#include <memory>

// A history in a fresh folder of the test home, on a clock the test moves.
class HistoryFixture {
protected:
    // It stands still until a test moves it, so a version's time can be compared with m_now to the
    // millisecond.
    QDateTime m_now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    QString m_notes;
    QString m_place;
    std::shared_ptr<NoteHistory> m_history;

    void openHistory(const QString &name = QStringLiteral("case"))
    {
        const QString root = TestEnvironment::instance().makeFolder(name);
        m_notes = root + QStringLiteral("/notes");
        m_place = root + QStringLiteral("/state/quillon/history");
        QDir().mkpath(m_notes);
        // The lambda captures the fixture, not a time, so each call reads the current m_now and a
        // test can move the clock after opening.
        m_history = std::make_shared<NoteHistory>(m_place, m_notes, [this] { return m_now; });
    }

    QString notePath(const QString &name) const { return m_notes + u'/' + name; }

    // A version that cannot be read still takes its place in the list, so it fails a comparison
    // instead of going missing.
    QStringList texts(const QString &path) const
    {
        QStringList found;
        for (const NoteHistory::Version &version : m_history->versions(path))
            found.append(NoteHistory::read(version).value_or(QStringLiteral("<unreadable>")));
        return found;
    }
};
