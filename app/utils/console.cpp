/*
 * Sends each line to the installed sink or, without one, to standard output.
 */
#include "utils/console.h"

#include <cstdio>

namespace {
std::function<void(const QString &)> &sink() {
    static std::function<void(const QString &)> instance;
    return instance;
}
} // namespace

void Console::line(const QString &text) {
    if (sink()) {
        sink()(text);
        return;
    }
    const QByteArray utf8 = text.toUtf8() + '\n';
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    // Flushed at once, because stdout is usually block-buffered when it goes to a pipe or file.
    std::fflush(stdout);
}

void Console::setSink(std::function<void(const QString &)> newSink) {
    sink() = std::move(newSink);
}
