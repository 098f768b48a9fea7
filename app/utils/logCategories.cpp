#include "utils/logCategories.h"

// Debug output of these categories is for a developer chasing a problem: off unless switched on
// with QT_LOGGING_RULES (for example "tarnwick.net.debug=true"); warnings always show.

Q_LOGGING_CATEGORY(lcStartup, "tarnwick.startup", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStorage, "tarnwick.storage", QtInfoMsg)
Q_LOGGING_CATEGORY(lcNet, "tarnwick.net", QtInfoMsg)
Q_LOGGING_CATEGORY(lcConfig, "tarnwick.config", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUi, "tarnwick.ui", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTray, "tarnwick.tray", QtInfoMsg)
