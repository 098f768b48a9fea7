#pragma once

#include "utils/hostHandles.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class InitSystemTray;
class MyApp;
class TypeRegistry;
class QWidget;

// The module's start-up and the objects it keeps for the run. main() brings up storage, the
// device identity, the configuration and the chat service in a fixed order, decides from the
// stored session which shape the window opens in, starts the UI with MyApp as its root, shapes
// and shows the window once the root's first frame is drawn, and installs the tray icon.
// Destroying the AppMain takes all of that down again.
class AppMain : public QObject {
    Q_OBJECT
public:
    explicit AppMain(HostHandles host, QObject *parent = nullptr);
    ~AppMain() override;

    // True when every step ran. False when start-up had to stop: the user has been told why
    // (once they closed the message) and the program should end with status 1. Nothing stored
    // is removed on the way out.
    QCoro::Task<bool> main();

    MyApp *root() const;
    InitSystemTray *tray() const { return m_tray.get(); }
    // The session answer start-up chose the window shape by.
    bool signedInAtStart() const { return m_signedInAtStart; }
    // What the user is told once the window is on screen, when start-up had to replace damaged
    // local data; empty otherwise.
    QString recoveryNotice() const { return m_recoveryNotice; }

private:
    QCoro::Task<void> applyWindowEffect();
    QCoro::Task<void> reportFatal(const QString &text, const QString &hint, const QString &details);

    HostHandles m_host;
    std::unique_ptr<TypeRegistry> m_shared;
    QPointer<MyApp> m_root;
    std::unique_ptr<InitSystemTray> m_tray;
    // The blank page under the editor of "--edit-image FILE".
    std::unique_ptr<QWidget> m_editImageRoot;
    bool m_signedInAtStart = false;
    QString m_recoveryNotice;
};
