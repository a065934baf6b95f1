// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// The time shown in a list row: day, abbreviated month, hour and minute in the locale's own order,
// separators and clock (ICU's best pattern for the skeleton "dMMMjmm"). No year, weekday or
// seconds.
namespace RowDate {

// The ICU pattern chosen for the locale, e.g. "MMM d, h:mm a" for en_US.
QString pattern(const QLocale &locale);

// Main thread only: the formatter of the last locale used is kept, since building one is slow and
// a list formats many rows in a row.
QString format(const QDateTime &time, const QLocale &locale);

} // namespace RowDate
