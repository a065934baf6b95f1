// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The one line of feedback the store shows the user. The first news stays until it is read or
// no longer true: a report made while another shows is dropped, and a report that holds only
// while something lasts (the folder missing, a save failed) is withdrawn once it no longer does.
// No signals: each change says whether the line changed, and its owner tells the views.
class StoreMessage {
public:
    // What a withdrawable report depends on.
    enum class While { FolderMissing, SaveFailed };

    const std::optional<QString> &text() const { return m_text; }
    // Shows text unless a message shows already. Whether it is shown.
    bool report(const QString &text);
    // The same for a report that holds while condition lasts.
    bool report(While condition, const QString &text);
    // Condition is over: its report goes if it still shows. Whether the line changed.
    bool withdraw(While condition);
    void clear() { m_text.reset(); }
    // Reports the unreadable files among paths (in bytes) that no report named yet, by count
    // and the first few names. Whether it is shown.
    bool reportUnreadable(const QList<QByteArray> &paths);

private:
    QString &reportOf(While condition)
    {
        return condition == While::FolderMissing ? m_missingReport : m_failedReport;
    }

    std::optional<QString> m_text;
    QString m_missingReport; // shown when the folder went missing
    QString m_failedReport;  // shown when a save failed
    QSet<QByteArray> m_reportedUnreadable;
};
