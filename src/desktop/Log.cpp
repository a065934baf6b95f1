// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/Log.h"

// Defines the desktop code's logging category, with debug messages off by default.
Q_LOGGING_CATEGORY(lcDesktop, "quillon.desktop", QtInfoMsg)
