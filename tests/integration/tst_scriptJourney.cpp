// The shooting script as a seller uses it, against a real sandbox: from an order's details to its
// script, a new shot with two reference pictures uploaded to the bucket, one shot imported from
// the history, a reorder by dragging, saving, and after a restart of the client everything as it
// was saved. Another studio's order is refused and the page says so.
#include "answerCopy.h"
#include "tst_orders_client.h"

#include "composition/appComposition.h"
#include "pages/editScriptPage/editScriptPage.h"
#include "pages/editScriptPage/histroyScriptWaterfall.h"
#include "pages/editScriptPage/scriptEditSheet.h"
#include "pages/orderPages/manageOrderPage.h"
#include "pages/orderPages/orderDetailsPanel.h"
#include "provider/common/appEvents.h"
#include "provider/order/appOrderListSource.h"
#include "provider/order/manageOrderGridModel.h"
#include "provider/order/manageOrderPageState.h"
#include "provider/script/editScriptPageState.h"
#include "provider/script/histroyScriptWaterfallState.h"
#include "router/routeLocation.h"
#include "router/routeParams.h"
#include "services/backend/backendClient.h"
#include "services/oss/ossUploadService.h"

#include "testEnvironment.h"

#include "imagecache/networkImageCache.h"

#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace OrdersTestClient;

using Group = EditScriptPageState::Group;

namespace {
constexpr qint64 journeyOrder = 1005;     // in progress, without a script
constexpr qint64 otherStudioOrder = 1043; // 青柠摄影's
} // namespace

class ScriptJourneyTest : public QObject {
    Q_OBJECT

    SandboxProcess m_sandbox;
    QTemporaryDir m_dir;
    AppEvents m_events;
    QStringList m_errors;
    QStringList m_alerts;
    QStringList m_picks;
    // Pictures are not the point here: a cache without a transport asks for none.
    NetworkImageCache m_images{nullptr, m_dir.filePath(u"images"_s)};

    // The editor as the route builds it, on the real services.
    std::unique_ptr<EditScriptPage> openEditor(qint64 orderId) {
        std::unique_ptr<EditScriptPage> page(createEditScriptPage(orderId, m_events, m_images, [] {}));
        page->setPicturePicker([this]() -> QCoro::Task<QStringList> {
            QStringList picks = m_picks;
            co_return answerCopy(picks);
        });
        page->setConfirm([](QWidget *, QString) -> QCoro::Task<bool> { co_return true; });
        page->resize(1000, 700);
        page->show();
        return page;
    }

    QString writePicture(const QString &name, QColor colour) {
        QImage image(1200, 900, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = m_dir.filePath(name);
        image.save(path, "JPEG", 90);
        return path;
    }

    static QList<int> sortsOf(const QList<MovieScriptData> &shots) {
        QList<int> sorts;
        for (const MovieScriptData &shot : shots)
            sorts << shot.sort;
        return sorts;
    }

private slots:
    void initTestCase() {
        QVERIFY(OrdersTestClient::connect(m_sandbox));
        connect(&m_events, &AppEvents::errorToastRequested, this,
                [this](const QString &t) { m_errors << t; });
        connect(&m_events, &AppEvents::simpleAlertRequested, this,
                [this](const QString &t) { m_alerts << t; });
        signIn(m_sandbox, demoSeller);
        OSSUploadService::shared().reset();
    }

    void aSellerWritesTheScriptOfAnOrder() {
        // From the order's details panel to its script.
        AppEvents::Query routed;
        QMetaObject::Connection route =
            connect(&m_events, &AppEvents::routeRequested, this,
                    [&routed](const QString &name, const AppEvents::Query &query, AppEvents::RouteMode mode) {
                        if (name == u"editScript"_s && mode == AppEvents::RouteMode::Push)
                            routed = query;
                    });
        {
            AppOrderListSource source;
            std::unique_ptr<ManageOrderPage> page(createManageOrderPage({0}, source, m_images, m_events));
            ManageOrderPage &orders = *page;
            orders.resize(1000, 700);
            orders.show();
            QTRY_VERIFY_WITH_TIMEOUT(orders.grid()->model()->rowCount() > 0, 10000);
            int row = -1;
            for (int r = 0; r < orders.grid()->model()->rowCount(); ++r) {
                const auto *order =
                    static_cast<const ManageOrderGridModel *>(orders.grid()->model())->order(r);
                if (order && order->id == journeyOrder)
                    row = r;
            }
            QVERIFY(row >= 0);
            orders.showDetails(row, orders.mapToGlobal(QPoint(100, 100)));
            QVERIFY(orders.detailsPanel()->scriptButton()->isVisible());
            orders.detailsPanel()->scriptButton()->click();
        }
        disconnect(route);
        const qint64 orderId = RouteParams::orderId(RouteLocation{u"/editScript"_s, routed});
        QCOMPARE(orderId, journeyOrder);

        auto page = openEditor(orderId);
        QTRY_VERIFY(!page->state().loading());
        QVERIFY(page->state().scripts().isEmpty());

        // A new shot, with two reference pictures and a link.
        page->findChild<QPushButton *>(u"blankButton"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(page->grid()->model()->rowCount(), 1, 10000);
        QTRY_VERIFY(page->state().scripts().first().scriptId > 0);
        page->openEditor(0);
        QTRY_VERIFY(page->editSheet());
        ScriptEditSheet *sheet = page->editSheet();
        const QStringList pictures{writePicture(u"first.jpg"_s, Qt::darkGreen),
                                   writePicture(u"second.jpg"_s, Qt::darkBlue)};
        for (const QString &picture : pictures) {
            m_picks = {picture};
            sheet->addPicture(Group::Reference);
        }
        QTRY_COMPARE(page->state().group(Group::Reference).pictures.size(), 2);
        const QString link = u"https://example.com/情绪板?v=2&x=1"_s;
        sheet->linkField()->setText(link);
        sheet->saveButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!page->editSheet(), 20000);
        QVERIFY2(m_alerts.isEmpty(), qPrintable(m_alerts.join(u'\n')));
        const MovieScriptData written = page->state().scripts().first();
        QCOMPARE(written.referenceImageList.size(), 2);
        QVERIFY(written.referenceImageList.first().imageUrl.contains(u"resource/uploads/"_s));

        // One earlier shot from the history.
        page->importFromHistory();
        QTRY_VERIFY(page->history());
        HistroyScriptWaterfall *history = page->history();
        QTRY_VERIFY_WITH_TIMEOUT(history->grid()->model()->rowCount() >= 20, 10000);
        // The newest history shot is the one just written; the next one is an earlier shoot's.
        const MovieScriptData earlier = history->state().historyShots().at(1);
        history->state().toggle(1);
        history->importButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(page->state().scripts().size(), 2, 10000);
        QTRY_VERIFY(page->state().scripts().last().scriptId > 0);
        QCOMPARE(page->state().scripts().last().notes, earlier.notes);
        QVERIFY(page->state().scripts().last().scriptId != earlier.scriptId);

        // The imported shot dragged in front of the new one.
        m_sandbox.clearRequests();
        QListView *grid = page->grid();
        std::unique_ptr<QMimeData> dragged(grid->model()->mimeData({grid->model()->index(1, 0)}));
        const QPoint front = grid->visualRect(grid->model()->index(0, 0)).center();
        QDragEnterEvent enter(front, Qt::MoveAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid->viewport(), &enter);
        QDropEvent drop(QPointF(front), Qt::MoveAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
        drop.setDropAction(Qt::MoveAction);
        QCoreApplication::sendEvent(grid->viewport(), &drop);
        QCOMPARE(page->state().scripts().first().notes, earlier.notes);
        // The sandbox handles one request after another: once it has this one, a later read sees it.
        QTRY_VERIFY(m_sandbox.lastRequest(u"/mobileapp/order/movie_script/save_order_script_list"_s));
        page.reset();

        // The client again, from nothing but what the backend stored.
        m_images.clearMemory();
        auto again = openEditor(journeyOrder);
        QTRY_COMPARE_WITH_TIMEOUT(again->state().scripts().size(), 2, 10000);
        const QList<MovieScriptData> stored = again->state().scripts();
        QCOMPARE(sortsOf(stored), (QList<int>{1, 2}));
        QCOMPARE(stored.first().notes, earlier.notes);
        QCOMPARE(stored.last().scriptId, written.scriptId);
        QCOMPARE(stored.last().externalLink, std::optional(link));
        QCOMPARE(stored.last().referenceImageList, written.referenceImageList);
        // Its pictures come back from the bucket into the sheet.
        again->openEditor(1);
        QTRY_VERIFY(again->editSheet());
        QTRY_VERIFY_WITH_TIMEOUT(!again->state().group(Group::Reference).pictures.last().file.isEmpty(),
                                 10000);
        QCOMPARE(QImage(again->state().group(Group::Reference).pictures.first().file).size(),
                 QSize(1200, 900));
        again->editSheet()->finishWith(std::nullopt);
    }

    void anotherStudiosOrderIsRefusedOnThePage() {
        m_errors.clear();
        auto page = openEditor(otherStudioOrder);
        QTRY_VERIFY_WITH_TIMEOUT(page->emptyText()->text() == u"无权访问该订单"_s, 10000);
        QVERIFY(page->emptyText()->isVisible());
        QCOMPARE(m_errors, QStringList{u"无权访问该订单"_s});
    }
};

TW_TEST_WIDGETS_MAIN(ScriptJourneyTest)
#include "tst_scriptJourney.moc"
