#pragma once

#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

enum class LogLevel { Trace, Debug, Info, Warning, Error, Fatal };

struct LogEvent {
    LogLevel level = LogLevel::Info;
    QString message;
    QDateTime time;
};

// Admits entries only in development builds; release builds (TARNWICK_RELEASE_BUILD) write none.
class LogFilter {
public:
    static constexpr bool developmentBuild() {
#ifdef TARNWICK_RELEASE_BUILD
        return false;
#else
        return true;
#endif
    }

    explicit LogFilter(bool admitEntries = developmentBuild())
        : m_admitEntries(admitEntries) {}
    bool admits(const LogEvent &) const {
        return m_admitEntries;
    }

private:
    bool m_admitEntries;
};

// Lays entries out for people: a framed block 120 columns wide for most levels, one line for
// debug entries.
class LogPrinter {
public:
    static constexpr int width = 120;
    QStringList print(const LogEvent &event) const;
    static QString levelName(LogLevel level);
    // True when `line` is the first line of an entry this printer lays out.
    static bool beginsEntry(const QString &line);
};

class LogOutput {
public:
    virtual ~LogOutput() = default;
    virtual void write(const LogEvent &event, const QStringList &lines) = 0;
};

// Standard output. The framed blocks go straight there, past the Console sink that tests use to
// catch the client's single console lines.
class ConsoleLogOutput final : public LogOutput {
public:
    void write(const LogEvent &event, const QStringList &lines) override;
};

class Logger {
public:
    Logger(LogFilter filter, std::vector<std::shared_ptr<LogOutput>> outputs);

    void log(LogLevel level, const QString &message);
    void addOutput(std::shared_ptr<LogOutput> output);

private:
    QMutex m_mutex;
    LogFilter m_filter;
    LogPrinter m_printer;
    std::vector<std::shared_ptr<LogOutput>> m_outputs;
};
