/*
 * Turns a message into text lines and hands them to the outputs. Logger::log stamps the entry,
 * asks the filter, lays the entry out once and passes the same lines to each output in turn. The
 * list of outputs is guarded by a mutex that addOutput also takes.
 */
#include "services/logger/logger.h"

#include "utils/clock.h"

#include <QRegularExpression>

#include <cstdio>

using namespace Qt::StringLiterals;

QString LogPrinter::levelName(LogLevel level) {
    switch (level) {
    case LogLevel::Trace:
        return u"TRACE"_s;
    case LogLevel::Debug:
        return u"DEBUG"_s;
    case LogLevel::Info:
        return u"INFO"_s;
    case LogLevel::Warning:
        return u"WARNING"_s;
    case LogLevel::Error:
        return u"ERROR"_s;
    case LogLevel::Fatal:
        return u"FATAL"_s;
    }
    return {};
}

namespace {
QString frameTop() {
    // The corner takes one of the 120 columns, which leaves 119 dashes.
    return u"┌"_s + QString(LogPrinter::width - 1, u'─');
}
} // namespace

// Must change together with print: it knows an entry by the frame's top or by the time and
// "[DEBUG]" that print puts first.
bool LogPrinter::beginsEntry(const QString &line) {
    static const QRegularExpression debugLine(uR"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \[DEBUG\] )"_s);
    return line.startsWith(frameTop()) || debugLine.match(line).hasMatch();
}

QStringList LogPrinter::print(const LogEvent &event) const {
    const QString time = event.time.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
    // Line breaks become spaces, so a debug message "a\nb" stays on one line as "a b".
    if (event.level == LogLevel::Debug)
        return {time + u" [DEBUG] "_s + QString(event.message).replace(u'\n', u' ')};
    QStringList lines;
    lines << frameTop();
    lines << u"│ "_s + time + u" ["_s + levelName(event.level) + u"]"_s;
    lines << u"├"_s + QString(width - 1, u'┄');
    for (const QString &line : event.message.split(u'\n'))
        lines << u"│ "_s + line;
    lines << u"└"_s + QString(width - 1, u'─');
    return lines;
}

void ConsoleLogOutput::write(const LogEvent &, const QStringList &lines) {
    const QByteArray utf8 = lines.join(u'\n').toUtf8() + '\n';
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    std::fflush(stdout);
}

Logger::Logger(LogFilter filter, std::vector<std::shared_ptr<LogOutput>> outputs)
    : m_filter(filter)
    , m_outputs(std::move(outputs)) {}

void Logger::log(LogLevel level, const QString &message) {
    const LogEvent event{level, message, Clock::instance().now()};
    if (!m_filter.admits(event))
        return;
    const QStringList lines = m_printer.print(event);
    // Held across the whole loop so that entries from two threads do not mix. The mutex is not
    // recursive: an output must not log through this Logger from its write.
    QMutexLocker lock(&m_mutex);
    for (const std::shared_ptr<LogOutput> &output : m_outputs)
        output->write(event, lines);
}

void Logger::addOutput(std::shared_ptr<LogOutput> output) {
    QMutexLocker lock(&m_mutex);
    m_outputs.push_back(std::move(output));
}
