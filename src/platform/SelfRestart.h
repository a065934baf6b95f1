// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

// Starting this program again in the same process (same id, so the session still sees it): the
// way to switch to another kind of tray, which Qt only picks once per process. A bounded number
// of restarts in a window of time, counted across the restarts in an environment variable, so a
// tray host that comes and goes can never make the app restart over and over.
namespace SelfRestart {

// The environment variable that carries the count to the next process.
inline constexpr char budgetVariable[] = "QUILLON_TRAY_RESTARTS";
inline constexpr int maxRestarts = 3;
inline constexpr qint64 windowSecs = qint64{10} * 60;

// The variable's value for the next process, from this process's value (empty at a plain start)
// and the time now; nothing when the budget is spent. The value is "<count> <first restart>".
std::optional<QByteArray> nextBudget(const QByteArray &current, qint64 nowSecs);

// The arguments of the restarted process: the same, never opening the popup by itself.
QStringList restartArguments(const QStringList &arguments);

// Replaces this process with the same program; returns only when that failed (logged).
void exec(const QStringList &arguments, const QByteArray &budget);

} // namespace SelfRestart
