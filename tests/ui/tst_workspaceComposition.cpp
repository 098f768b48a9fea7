// The picture workspace as the composition builds it (createManageImagePage) for a run whose
// shared objects are in-memory stand-ins: the order backend, the cloud disk behind every client,
// the transfers and the chat. The page must reach the retouched side the composition attaches
// once it knows the disk's token: "上传" on "精修", and the menu's "历史记录" and "重新上传".
#include "composition/appComposition.h"
#include "controls/customTabStrip.h"
#include "controls/customTabView.h"
#include "controls/dialogs/confirmDialog.h"
#include "controls/dialogs/pickedImagesDialog.h"
#include "pages/orderPages/manageImagePage.h"
#include "pages/orderPages/refinedHistoryDialog.h"
#include "provider/common/appEvents.h"
#include "provider/transfer/transfersProvider.h"
#include "provider/workspace/appWorkspaceServices.h"
#include "provider/workspace/orderTransferRecorder.h"
#include "services/baiduDisk/cloudDiskClients.h"
#include "utils/hostHandles.h"
#include "utils/typeRegistry.h"

#include "fakeFilePicker.h"
#include "testEnvironment.h"
#include "workspaceFakes.h"

#include "hostapi/pluginRegistry.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using Tab = ManageImagePageState::Tab;

namespace {

constexpr qint64 kOrder = 42;
const QString kDir = u"42_小林"_s;
constexpr int kWait = 10'000;

template <typename T> std::shared_ptr<T> unowned(T &object) {
    return std::shared_ptr<T>(&object, [](T *) {});
}

// One run's shared objects over the stand-ins, and the page the composition makes in it.
struct Run {
    FakeWorkspaceOrders orders;
    WorkspaceTestDisk disk;
    std::shared_ptr<FakeWorkspaceChat> chat = std::make_shared<FakeWorkspaceChat>();
    TypeRegistry shared;
    AppEvents &events = shared.get<AppEvents>();
    std::unique_ptr<ManageImagePage> page;

    Run() {
        orders.limit = 3;
        orders.phase = OnlyOrderPhaseData{7, 7, 1};
        ServiceLimitData quota;
        quota.originalLimit = 3;
        orders.quota = quota;
        shared.put(disk.makeClients());
        auto services = std::make_unique<AppWorkspaceServices>();
        services->orders = unowned<WorkspaceOrders>(orders);
        services->disk = unowned(disk.disk());
        services->chat = chat;
        AppWorkspaceServices &placed = shared.put(std::move(services));
        TransfersProvider &transfers = shared.put(
            std::make_unique<TransfersProvider>(events, std::make_shared<FakeWorkspaceTransfers>(disk)));
        shared.put(
            std::make_unique<OrderTransferRecorder>(transfers, placed.orders, placed.chat, placed.disk));
    }
    ~Run() { page.reset(); }

    ManageImagePage &open(bool isBuyer) {
        page.reset(createManageImagePage(kOrder, isBuyer, shared, [] {}));
        page->resize(1100, 700);
        page->show();
        (void)QTest::qWaitForWindowExposed(page.get());
        // Loaded, its tabs built (after their second's wait) and its retouched side attached.
        (void)QTest::qWaitFor([this] { return page->pictures() && page->state().loadIdle(); }, kWait);
        return *page;
    }
    void selectRefinedTab() {
        QTest::mouseClick(page->tabs()->strip(), Qt::LeftButton, {},
                          page->tabs()->tabRect(int(Tab::Refined)).center());
        QCoreApplication::processEvents();
    }
    // A right click on the first picture of "精修" and the menu entry `text`.
    bool chooseFromMenu(const QString &text) {
        QListView *view = page->currentView(Tab::Refined);
        if (!QTest::qWaitFor([view] { return view->model()->rowCount() > 0; }, kWait))
            return false;
        QWidget *viewport = view->viewport();
        const QPoint at = view->visualRect(view->model()->index(0, 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &event);
        for (QAction *action : page->contextMenu()->actions()) {
            if (action->text() == text) {
                action->trigger();
                return true;
            }
        }
        return false;
    }
};

} // namespace

class WorkspaceCompositionTest : public QObject {
    Q_OBJECT

    hostapi::PluginRegistry m_plugins;
    FakeFilePicker *m_picker = nullptr;
    QTemporaryDir m_dir;

    QString localPicture(const QString &name) {
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = m_dir.filePath(name);
        return image.save(path, "JPEG") ? path : QString();
    }

private slots:
    void initTestCase() {
        auto selector = std::make_unique<FakeFilePicker>();
        m_picker = selector.get();
        m_plugins.registerPlugin(std::move(selector));
        HostHandles handles;
        handles.plugins = &m_plugins;
        HostHandles::setCurrent(handles);
    }
    void cleanupTestCase() { HostHandles::setCurrent({}); }
    void init() { m_picker->asked.clear(); }

    // "上传" on "精修": the picker, its preparation dialog, the queue into "已精修", the message.
    void refinedUploadFromTheToolbar() {
        Run run;
        ManageImagePage &page = run.open(false);
        run.selectRefinedTab();
        const QString picture = localPicture(u"R1.jpg"_s);
        QVERIFY(!picture.isEmpty());
        m_picker->picked = {picture};
        QTest::mouseClick(page.findChild<QPushButton *>(u"uploadButton"_s), Qt::LeftButton);
        PickedImagesDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = page.findChild<PickedImagesDialog *>()) &&
                                     dialog->startButton()->isVisible() && dialog->startButton()->isEnabled(),
                                 kWait);
        QTest::mouseClick(dialog->startButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(run.chat->sent.size(), 1, kWait);
        QCOMPARE(run.chat->sent.at(0), (std::pair{u"@MLRD#42"_s, u"我上传了1张精修图，请查收"_s}));
        QCOMPARE(run.disk.namesIn(kDir, u"压缩"_s, u"已精修"_s), QStringList{u"R1.jpg"_s});
        QVERIFY(run.disk.namesIn(kDir, u"压缩"_s, u"未处理原图"_s).isEmpty());
        QCOMPARE(page.tabs()->tabTitle(int(Tab::Refined)), u"精修    1张"_s);
        QCOMPARE(run.orders.phaseUpdates, (QList<std::pair<qint64, int>>{{kOrder, 8}}));
        QCOMPARE(m_picker->asked, QStringList{u"openFiles"_s});
    }

    // "历史记录" on either side opens the history dialog over the picture's history folder.
    void historyFromTheMenu_data() {
        QTest::addColumn<bool>("isBuyer");
        QTest::newRow("seller") << false;
        QTest::newRow("buyer") << true;
    }
    void historyFromTheMenu() {
        QFETCH(bool, isBuyer);
        Run run;
        run.disk.addPicture(kDir, u"已精修"_s, u"a_edit.jpg"_s);
        run.disk.addPicture(kDir, u"已精修/a历史修改"_s, u"a.jpg"_s);
        ManageImagePage &page = run.open(isBuyer);
        run.selectRefinedTab();
        QVERIFY(run.chooseFromMenu(u"历史记录"_s));
        RefinedHistoryDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = page.findChild<RefinedHistoryDialog *>()) && dialog->isVisible(),
                                 kWait);
        QCOMPARE(dialog->findChild<QLabel *>(u"historyTitle"_s)->text(), u"单图重修次数不超过3次"_s);
        // The current version first, then the one earlier version.
        QCOMPARE(dialog->entryCount(), 2);
        QStringList names;
        for (const QLabel *label : dialog->findChildren<QLabel *>(u"versionName"_s))
            names << label->text();
        QCOMPARE(names, QStringList({u"a_edit.jpg"_s, u"a.jpg"_s}));
    }

    // "重新上传" picks a file and uploads it before anything moves: the in-memory disk takes no
    // uploads, so the seller is told and the current version stays.
    void reuploadFromTheMenu() {
        Run run;
        run.disk.addPicture(kDir, u"已精修"_s, u"a.jpg"_s);
        ManageImagePage &page = run.open(false);
        run.selectRefinedTab();
        const QString picture = localPicture(u"new.jpg"_s);
        QVERIFY(!picture.isEmpty());
        m_picker->picked = {picture};
        QVERIFY(run.chooseFromMenu(u"重新上传"_s));
        SimpleAlertDialog *alert = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((alert = page.findChild<SimpleAlertDialog *>()) && alert->isVisible(),
                                 kWait);
        QCOMPARE(alert->textLabel()->text(), u"上传失败，请检查网络连接"_s);
        QCOMPARE(m_picker->asked, QStringList{u"openFiles"_s});
        QVERIFY(run.disk.fake().calls(u"precreate"_s) > 0);
        QCOMPARE(run.disk.fake().calls(u"filemanager"_s), 0);
        for (const QString &tree : {u"原图"_s, u"压缩"_s})
            QCOMPARE(run.disk.namesIn(kDir, tree, u"已精修"_s), QStringList{u"a.jpg"_s});
    }
};

TW_TEST_WIDGETS_MAIN(WorkspaceCompositionTest)

#include "tst_workspaceComposition.moc"
