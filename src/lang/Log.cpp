// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/Log.h"

// Defines the lcLang logging category; debug messages are off by default.
Q_LOGGING_CATEGORY(lcLang, "quillon.lang", QtInfoMsg)
