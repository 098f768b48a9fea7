#include "main.h"

#include "composition/editImageLaunch.h"
#include "controls/assets.h"
#include "controls/dialogs/dialogManager.h"
#include "hostapi/awaitReply.h"
#include "hostapi/pluginNames.h"
#include "hostapi/windowFrame.h"
#include "myApp.h"
#include "provider/chat/conversationListController.h"
#include "provider/chat/defaultThemeData.h"
#include "services/backend/backendClient.h"
#include "services/backend/networkTransport.h"
#include "services/constantData/tokenService.h"
#include "services/init/initAppConfig.h"
#include "services/init/initDeviceInfo.h"
#include "services/init/initStep.h"
#include "services/init/initSystemTray.h"
#include "services/init/initTxim.h"
#include "services/settings/deploymentSettings.h"
#include "services/storage/hiveServe.h"
#include "services/storage/storage.h"
#include "services/txim/tximCore.h"
#include "utils/logCategories.h"
#include "utils/taskUtils.h"
#include "utils/typeRegistry.h"
#include "utils/windowShape.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {
// Built outside the coroutine: GCC 12 miscompiles string literals in braced initialisers
// inside coroutine bodies.
QVariantMap acrylicBackdrop() {
    const QVariantMap color{{u"R"_s, 34}, {u"G"_s, 34}, {u"B"_s, 34}, {u"A"_s, 204}};
    return {{u"effect"_s, 4}, {u"color"_s, color}, {u"dark"_s, true}};
}

QString diskHint() {
    return u"请确认磁盘空间充足、用户文件夹可以写入，然后重新打开客户端。"_s;
}

QString recoveryNoticeFor(const QString &damagedCopy) {
    if (damagedCopy.isEmpty())
        return {};
    return u"本地数据文件已损坏，已另存为 %1 并重新创建。请重新登录。"_s.arg(
        QFileInfo(damagedCopy).fileName());
}
} // namespace

AppMain::AppMain(HostHandles host, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
    , m_shared(std::make_unique<TypeRegistry>()) {
    HostHandles::setCurrent(m_host);
    // The host names the data folder the module was loaded from; its assets sit there, whichever
    // program loaded it.
    if (!m_host.dataDirectory.isEmpty())
        Assets::setDirectory(QDir(m_host.dataDirectory).filePath(u"assets"_s));
}

AppMain::~AppMain() {
    // The tray's handler points into this run; it goes first, then the UI, then the handles.
    m_tray.reset();
    if (m_root) {
        if (m_host.frame && m_host.frame->content() == m_root)
            m_host.frame->setContent(nullptr);
        delete m_root;
    }
    if (m_editImageRoot && m_host.frame && m_host.frame->content() == m_editImageRoot.get())
        m_host.frame->setContent(nullptr);
    HostHandles::setCurrent({});
}

MyApp *AppMain::root() const {
    return m_root;
}

QCoro::Task<bool> AppMain::main() {
    QPointer<AppMain> self(this);

    // 1. The UI toolkit and the host's window must exist before anything calls a plug-in.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) || !m_host.frame || !m_host.plugins)
        co_return false;
    // "--edit-image FILE" runs the image editor alone: no stores, services or sign-in.
    if (const QString picture = EditImageLaunch::requestedFile(m_host.arguments); !picture.isEmpty()) {
        m_editImageRoot = std::make_unique<QWidget>();
        // Closing the window ends the program, as when the user closes it.
        hostapi::WindowFrame *frame = m_host.frame;
        EditImageLaunch::open(*frame, *m_editImageRoot, picture, [frame] { frame->close(); });
        co_return true;
    }
    DeploymentSettings::loadFromArguments(m_host.arguments);
    for (const QString &warning : DeploymentSettings::warnings())
        qCWarning(lcConfig).noquote() << warning;
    BackendClient::install(
        &m_shared->put(std::make_unique<BackendClient>(std::make_unique<NetworkTransport>())));

    // 2. The key-value store. A lost vault key or a damaged file is recovered from inside
    // (signed out); only a store that cannot be read or written at all stops start-up.
    if (!co_await Storage::instance().init()) {
        if (self)
            co_await reportFatal(u"无法打开本地数据，客户端无法启动。"_s, diskHint(),
                                 Storage::instance().errorString());
        co_return false;
    }
    if (!self)
        co_return false;
    m_recoveryNotice = recoveryNoticeFor(Storage::instance().damagedCopyPath());

    // 3. The object store with the picture-cache boxes.
    {
        HiveServe hive(1024);
        if (!co_await hive.init()) {
            if (self)
                co_await reportFatal(u"无法打开本地图片缓存，客户端无法启动。"_s, diskHint(),
                                     hive.errorString());
            co_return false;
        }
    }
    if (!self)
        co_return false;

    // 4. The device identity. Without a machine identifier a generated one stands in, so this
    // step never stops start-up.
    co_await InitDeviceInfo::call();
    if (!self)
        co_return false;

    // 5. The application configuration; its answer does not stop start-up.
    co_await InitAppConfig::initEncrypt();
    if (!self)
        co_return false;

    // 6. The chat service. Its core, the SDK and the shared objects of step 7 (LoginUserInfo and
    // a fresh conversation list) are made here, so that the SDK's first profile event and its
    // first login, which may come within this step, already have their holders.
    TximCore &chat = TximCore::from(*m_shared);
    m_shared->put(std::make_unique<ConversationListController>(chat.sdk()));
    {
        InitTxim txim(chat);
        QCoro::Task<void> starting = txim.initIMSDKAndAddIMListeners();
        co_await starting;
    }
    if (!self)
        co_return false;

    // 8. The chat screens' theme.
    InitStep::setTheme(chat, m_shared->get<DefaultThemeData>());

    // 9. The translucent window backdrop, where the platform has one.
    co_await applyWindowEffect();
    if (!self)
        co_return false;

    // 10. Whether a valid session is stored (an expired one is removed on the way).
    m_signedInAtStart = co_await TokenService::isUserLoggedIn();
    if (!self)
        co_return false;

    // 11. The UI, rooted at MyApp, on the start route.
    m_root = new MyApp(std::move(m_shared), &TokenService::isUserLoggedIn);
    m_host.frame->setContent(m_root);
    onFinished(m_root->start(), m_root.data(), [](bool shown) {
        if (!shown)
            qCWarning(lcStartup) << "start-up: the start page could not be shown";
    });

    // 12. The window's shape, once the module's first frame is drawn. Only host objects and
    // guarded pointers are used: the action may run after this run of the module has ended.
    hostapi::WindowFrame *frame = m_host.frame;
    const WindowShape::Kind shape = m_signedInAtStart ? WindowShape::Kind::Main : WindowShape::Kind::SignIn;
    frame->whenFirstFrameDrawn([frame, shape, root = m_root, notice = m_recoveryNotice] {
        WindowShape(*frame).apply(shape);
        frame->show();
        qCDebug(lcStartup) << "start-up: window shown"
                           << (shape == WindowShape::Kind::Main ? "main" : "sign-in") << frame->size();
        // Told once, over the window it concerns, as soon as that window is on screen.
        if (!notice.isEmpty() && root)
            QTimer::singleShot(0, root, [root, notice] {
                onFinished(DialogManager::showSimpleAlert(root, notice), root, [] {});
            });
    });

    // 13. The tray icon.
    m_tray =
        std::make_unique<InitSystemTray>(m_host.plugin(hostapi::pluginNames::systemTray()), frame->handle());
    co_await m_tray->initSystemTray();
    co_return bool(self);
}

QCoro::Task<void> AppMain::applyWindowEffect() {
    hostapi::HostPlugin *effect = m_host.plugin(hostapi::pluginNames::windowEffect());
    if (!effect)
        co_return;
    const hostapi::MethodReply initialized =
        co_await hostapi::callMethod(*effect, QStringLiteral("Initialize"));
    const hostapi::MethodReply applied =
        co_await hostapi::callMethod(*effect, QStringLiteral("SetEffect"), acrylicBackdrop());
    // Without a backdrop the pages keep their solid dark background.
    if (!initialized.isSuccess() || !applied.isSuccess())
        qCDebug(lcStartup) << "start-up: no window backdrop:" << applied.errorMessage();
}

QCoro::Task<void> AppMain::reportFatal(const QString &text, const QString &hint, const QString &details) {
    QPointer<QMessageBox> box =
        new QMessageBox(QMessageBox::Critical, MyApp::applicationTitle(), text, QMessageBox::Ok);
    box->setObjectName(u"startupFailure"_s);
    box->setInformativeText(hint);
    if (!details.isEmpty())
        box->setDetailedText(details);
    box->setWindowModality(Qt::ApplicationModal);
    qCWarning(lcStartup).noquote() << text << details;
    box->open();
    // Freed only after the answer has arrived: QCoro delivers the signal queued, and a box
    // deleted on close would take the queued answer with it.
    co_await qCoro(box.data(), &QMessageBox::finished);
    if (box)
        box->deleteLater();
}
