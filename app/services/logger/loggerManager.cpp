#include "services/logger/loggerManager.h"

#include "services/logger/fileOutput.h"
#include "services/logger/logDirectory.h"

LoggerManager &LoggerManager::instance() {
    // Never destroyed: services may log while the process winds down.
    static LoggerManager *shared = new LoggerManager;
    return *shared;
}

LoggerManager::LoggerManager()
    : m_fileOutput(std::make_shared<FileOutput>()) {
    // Neither step is awaited; both finish on the event loop while start-up goes on.
    LogDirectory::deleteLogsOfBefore90Day();
    m_logger = std::make_unique<Logger>(LogFilter(), std::vector<std::shared_ptr<LogOutput>>{
                                                         m_fileOutput, std::make_shared<ConsoleLogOutput>()});
    m_fileOutput->init();
}

void LoggerManager::info(const QString &message) {
    m_logger->log(LogLevel::Info, message);
}

void LoggerManager::warning(const QString &message) {
    m_logger->log(LogLevel::Warning, message);
}

void LoggerManager::error(const QString &message) {
    m_logger->log(LogLevel::Error, message);
}
