#pragma once

#include <QLoggingCategory>

// "tarnwick.imagecache": downloads given up, bytes that are no picture. Never a URL's query.
Q_DECLARE_LOGGING_CATEGORY(lcImageCache)
