// SPDX-License-Identifier: GPL-3.0-or-later
#include "updater/Log.h"

// Defines the updater's log category, with debug messages off by default.
Q_LOGGING_CATEGORY(lcUpdater, "quillon.updater", QtInfoMsg)
