// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The text of the note that greets a new user, in the current language.
QString welcomeText();
