#pragma once

#include <QString>

// The text of the note that greets a new user, in the current language.
QString welcomeText();
