// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

// Failures of the store that reach no message in the app.
Q_DECLARE_LOGGING_CATEGORY(lcStore)
