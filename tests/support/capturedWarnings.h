#pragma once

#include "services/logger/logger.h"

#include <QStringList>

// A log output that keeps the messages of the warnings written to the file log, for tests that
// check what a user or support would read there.
class CapturedWarnings final : public LogOutput {
public:
    void write(const LogEvent &event, const QStringList &) override {
        if (event.level == LogLevel::Warning)
            messages << event.message;
    }
    QStringList messages;
};
