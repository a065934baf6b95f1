#include "updater/Log.h"

Q_LOGGING_CATEGORY(lcUpdater, "quillon.updater")
