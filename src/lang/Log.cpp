#include "lang/Log.h"

Q_LOGGING_CATEGORY(lcLang, "quillon.lang")
