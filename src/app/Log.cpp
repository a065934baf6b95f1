// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Log.h"

// Defines the app's logging categories, with debug messages off by default.
Q_LOGGING_CATEGORY(lcApp, "quillon.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAppState, "quillon.app.state", QtInfoMsg)
