// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Log.h"

// Defines the store's logging category, with debug messages off unless logging rules enable them.
Q_LOGGING_CATEGORY(lcStore, "quillon.store", QtInfoMsg)
