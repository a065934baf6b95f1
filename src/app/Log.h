// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcApp)
// The popup's typing state on a key press, for tests that drive the real binary (StateProbe).
Q_DECLARE_LOGGING_CATEGORY(lcAppState)
