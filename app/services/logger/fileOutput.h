#pragma once

#include "services/logger/logger.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QString>

#include <optional>

// Appends entries to the day's log file, "<Documents>/Tarnwick/logs/yyyyMMdd.log" (owner-only),
// switching to a new file when the local date changes.
class FileOutput final : public LogOutput {
public:
    FileOutput() = default;

    QCoro::Task<void> init();
    QCoro::Task<void> getDirectoryForLogRecord();
    static QString getCurrentDay();

    void write(const LogEvent &event, const QStringList &lines) override;

    std::optional<QString> currentDay() const { return m_currentDay; }
    QString filePath() const { return m_file.fileName(); }

private:
    void openTodaysFile();

    std::optional<QString> m_currentDay;
    QFile m_file;
    int m_createNoticeCount = 0;
};
