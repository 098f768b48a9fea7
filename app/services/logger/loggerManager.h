#pragma once

#include "services/logger/logger.h"

#include <QString>

#include <memory>

class FileOutput;

// The application's logger: entries go to the console and the day's log file. Creating it (on
// first use) also purges log files older than 90 days.
class LoggerManager {
public:
    static LoggerManager &instance();

    void info(const QString &message);
    void warning(const QString &message);
    void error(const QString &message);

    Logger &logger() { return *m_logger; }

private:
    LoggerManager();

    std::shared_ptr<FileOutput> m_fileOutput;
    std::unique_ptr<Logger> m_logger;
};
