#include "engineWarmUp.h"
#include "hostapi/moduleEntry.h"
#include "mainWindow.h"
#include "moduleLoader.h"
#include "pluginRegistration.h"

#include <QApplication>
#include <QDir>

#ifdef Q_OS_WIN
#include <cstdio>
#include <objbase.h>
#include <windows.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

#ifdef Q_OS_WIN
// A GUI program has no console; borrow the parent's (started from a terminal), or open one
// while a debugger watches, so the client's console lines are visible.
void attachConsole() {
    if (AttachConsole(ATTACH_PARENT_PROCESS) || (IsDebuggerPresent() && AllocConsole())) {
        FILE *unused = nullptr;
        freopen_s(&unused, "CONOUT$", "w", stdout);
        freopen_s(&unused, "CONOUT$", "w", stderr);
    }
}

struct ComApartment {
    ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComApartment() { CoUninitialize(); }
};
#endif

QByteArrayList moduleArguments() {
    QByteArrayList arguments;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i)
        arguments << all.at(i).toUtf8();
    return arguments;
}

} // namespace

int main(int argc, char **argv) {
#ifdef Q_OS_WIN
    attachConsole();
    const ComApartment com;
#endif
    QApplication application(argc, argv);
    // The program ends when its window closes, even while the window is hidden in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    const host::EngineWarmUp warmUp;

    const QString dataDirectory = QDir(QCoreApplication::applicationDirPath()).filePath(u"data"_s);

    host::MainWindow window;
    if (!window.isCreated())
        return 1;
    QObject::connect(&window, &host::MainWindow::closed, &application, [] { QCoreApplication::exit(0); });

    hostapi::PluginRegistry plugins;
    hostapi::ModuleContext context;
    context.arguments = moduleArguments();
    context.dataDirectory = dataDirectory;
    context.plugins = &plugins;
    context.frame = host::registerPlugins(plugins, &window, dataDirectory);

    host::ModuleLoader module(QDir(dataDirectory).filePath(u"app.so"_s));
    if (!module.start(context))
        return 1;

    // No window.show() here: the window-frame component shows the window once the module has
    // drawn its first screen, so it never appears empty while the module starts up.
    const int status = QApplication::exec();

    module.stop();
    plugins.clear();
    return status;
}
