// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Which texts become versions and which versions stay: plain decisions over texts and times,
// no files.
namespace VersionRules {

// A note being typed in gets a version at most this often, unless a change is large.
constexpr qint64 quietMs = qint64(5) * 60 * 1000;
constexpr qint64 hourMs = qint64(60) * 60 * 1000;
constexpr qint64 dayMs = 24 * hourMs;
// Every version stays for a day, one an hour for a week, one a day for this long, then none.
constexpr qint64 keptMs = 30 * dayMs;
// The whole history's size, oldest versions going first.
constexpr qint64 defaultCapBytes = qint64(100) * 1024 * 1024;

// Whether replacing before with after changes more than a fifth of before (the span between
// their common start and end), or empties it.
[[nodiscard]] bool isLargeChange(QStringView before, QStringView after);

// Whether the text on disk is worth a version before a save replaces it with replacing, given
// how long ago the note's last version was made (none: it has none).
[[nodiscard]] bool worthKeeping(QStringView onDisk, QStringView replacing,
                                std::optional<qint64> sinceLastMs);

// Of one note's versions (times, any order), the ones thinning removes at now: older than
// keptMs; past a day all but the newest of each hour; past a week all but the newest of each day.
[[nodiscard]] QList<QDateTime> thinnedOut(const QList<QDateTime> &times, const QDateTime &now);

} // namespace VersionRules
