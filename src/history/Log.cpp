// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/Log.h"

// Defines the history's logging category; by default it shows warnings and above.
Q_LOGGING_CATEGORY(lcHistory, "quillon.history", QtWarningMsg)
