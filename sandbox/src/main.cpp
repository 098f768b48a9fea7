// tarnwick-sandbox: a local HTTPS stand-in for the services the Tarnwick client talks to.
#include "core/sandboxApp.h"
#include "modules/moduleList.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

#include <QSocketNotifier>

#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;

int main(int argc, char **argv) {
    // A GUI application only for fonts: the bucket draws text watermarks. No window is opened.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"tarnwick-sandbox"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Local HTTPS stand-in for the Tarnwick backend and its services (loopback only)."_s);
    parser.addHelpOption();
    parser.addOption({u"data"_s, u"Data folder (created when missing)."_s, u"DIR"_s});
    parser.addOption(
        {u"port"_s, u"Port on 127.0.0.1; 0 picks a free one (default 38443)."_s, u"N"_s, u"38443"_s});
    parser.addOption(
        {u"seed"_s, u"Demo data to load: demo, or chat (demo plus a long, rich chat history)."_s, u"NAME"_s});
    // Prints and exits by itself for --help and for unknown options, so the code below sees only
    // options that parsed.
    parser.process(app);

    QTextStream err(stderr);
    if (!parser.isSet(u"data"_s)) {
        err << "tarnwick-sandbox: --data DIR is required" << Qt::endl;
        return 2;
    }
    bool portOk = false;
    // toUInt() rejects text and negative numbers. The range check has to come before the narrowing
    // to quint16, where 65536 would turn into 0 and quietly ask for a free port.
    const uint port = parser.value(u"port"_s).toUInt(&portOk);
    if (!portOk || port > 65535) {
        err << "tarnwick-sandbox: --port must be 0 to 65535" << Qt::endl;
        return 2;
    }
    const QString seed = parser.value(u"seed"_s);
    if (parser.isSet(u"seed"_s) && seed != u"demo"_s && seed != u"chat"_s) {
        err << "tarnwick-sandbox: the seeds are \"demo\" and \"chat\"" << Qt::endl;
        return 2;
    }

    SandboxOptions options;
    options.dataDir = QDir(parser.value(u"data"_s)).absolutePath();
    options.port = quint16(port);
    // Either seed name loads the demo data; "chat" sets this flag and the next one, "demo" only
    // this one.
    options.seedDemo = parser.isSet(u"seed"_s);
    options.seedChatHistory = seed == u"chat"_s;
    // Declared after the application object, so it is destroyed first, while Qt is still up.
    SandboxApp sandbox(options, createModules());
    if (!sandbox.start()) {
        err << "tarnwick-sandbox: " << sandbox.errorString() << Qt::endl;
        return 1;
    }

    // Stop cleanly on SIGTERM/SIGINT so the database is closed and the lock released. The handler
    // only writes to a pipe; the event loop does the rest.
    static int signalPipe[2];
    // The pipe is static because a signal handler must be a plain function: the lambda can't
    // capture, but it can reach static storage. A signal that arrives before exec() isn't lost,
    // since its byte waits in the pipe until the notifier runs.
    if (::pipe(signalPipe) == 0) {
        auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
        struct sigaction action = {};
        action.sa_handler = [](int) {
            const char byte = 1;
            // write() may be called from a signal handler; Qt's own functions, quit() included,
            // may not.
            [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
        };
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGTERM, &action, nullptr);
        ::sigaction(SIGINT, &action, nullptr);
    }

    QTextStream out(stdout);
    // Printed only after start() has succeeded, with the READY line last, so a script can wait for
    // it and then use the values above. Qt::endl flushes, which matters when stdout is a pipe.
    out << "TARNWICK_SANDBOX_URL=" << sandbox.baseUrl() << '\n'
        << "TARNWICK_SANDBOX_CA=" << sandbox.caPath() << '\n'
        << "TARNWICK_SANDBOX_SETTINGS=" << sandbox.clientSettingsPath() << '\n'
        << "TARNWICK_SANDBOX_READY" << Qt::endl;
    return app.exec();
}
