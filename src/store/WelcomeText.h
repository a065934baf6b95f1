// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The text of the note that greets a new user, in the current language. It names Ctrl+Alt+N
// only where the key opens the app; elsewhere it points to the tray icon (and the popup offers
// to set the key up).
QString welcomeText(bool hotKeyWorks = true);
