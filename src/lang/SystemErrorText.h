// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The system's reason for a failure (an errno value) in the interface language: the reasons a
// user meets are in the strings tables, any other is the C library's own text. Any thread.
QString systemErrorText(int code);
