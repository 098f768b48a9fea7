#include "utils/logCategories.h"

Q_LOGGING_CATEGORY(lcStartup, "tarnwick.startup")
Q_LOGGING_CATEGORY(lcStorage, "tarnwick.storage")
Q_LOGGING_CATEGORY(lcNet, "tarnwick.net")
Q_LOGGING_CATEGORY(lcConfig, "tarnwick.config")
Q_LOGGING_CATEGORY(lcUi, "tarnwick.ui")
Q_LOGGING_CATEGORY(lcTray, "tarnwick.tray")
