/*
 * Drives the script page, its edit sheet, detail dialog and history sheet as real widgets with
 * simulated mouse input, over an in-memory backend that records what is saved and deleted. One
 * fixture object serves the whole run: the image cache and the error connection are made once,
 * while the backend and recorded answers are renewed before each test. Tests prepare the backend,
 * build a page, act on it, then compare both the widgets and the backend's records. Picture
 * picking and confirmation are replaced by coroutines that answer from fixture members, so a test
 * sets those members before the click that leads to the question.
 */
#include "answerCopy.h"
#include "composition/appEventsConnection.h"
#include "controls/dialogs/confirmDialog.h"
#include "controls/myProgressIndicator.h"
#include "pages/editScriptPage/editScriptPage.h"
#include "pages/editScriptPage/histroyScriptWaterfall.h"
#include "pages/editScriptPage/scriptCardDelegate.h"
#include "pages/editScriptPage/scriptDetailDialog.h"
#include "pages/editScriptPage/scriptEditSheet.h"
#include "pages/editScriptPage/scriptPictureStrip.h"
#include "pages/orderPages/orderDetailsPanel.h"
#include "provider/common/appEvents.h"
#include "provider/script/editScriptPageState.h"
#include "provider/script/histroyScriptWaterfallState.h"
#include "provider/script/scriptCards.h"
#include "router/appRoutes.h"
#include "router/router.h"

#include "fakeScriptBackend.h"
#include "testEnvironment.h"

#include "imagecache/networkImageCache.h"

#include <QCoro/QCoroTask>
#include <QDesktopServices>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using Group = EditScriptPageState::Group;

// Receives the links the detail dialog opens.
class LinkCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Must stay a slot with this name and a QUrl parameter: QDesktopServices finds it by the
    // string "open" given at registration.
    void open(const QUrl &url) { opened << url; }
};

class EditScriptPageTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed first, while the folder it was given still exists.
    std::unique_ptr<NetworkImageCache> m_images;
    std::shared_ptr<FakeScriptBackend> m_backend;
    // Shared by all tests and connected once to m_errors; a test that needs separate wiring makes
    // its own instance.
    AppEvents m_events;
    QStringList m_errors;
    QStringList m_confirmations;
    // Read at the moment a question is asked, so a test can refuse the first question and accept
    // the next on the same page.
    bool m_answer = true;
    QStringList m_picks;

    // Stores shots with ids 1 to `shots`, then shows a page over them. It replaces only the stored
    // shots: backend settings made earlier, such as a read failure or a history, stay in force, so
    // tests set those first.
    std::unique_ptr<EditScriptPage> pageWith(int shots) {
        m_backend->stored.clear();
        for (int id = 1; id <= shots; ++id)
            m_backend->stored.append(FakeScriptBackend::shot(id, id));
        auto *state = new EditScriptPageState(1001, m_backend, m_events);
        auto page = std::make_unique<EditScriptPage>(state, m_events, *m_images, [] {});
        // The lambda is a coroutine, and its captures live in the closure object, not in the
        // coroutine frame; whatever holds the closure must outlive a running call.
        page->setPicturePicker([this]() -> QCoro::Task<QStringList> {
            QStringList picks = m_picks; // a member given to co_return would be moved from
            co_return answerCopy(picks);
        });
        page->setConfirm([this](QWidget *, QString text) -> QCoro::Task<bool> {
            m_confirmations << text;
            co_return answerCopy(m_answer);
        });
        page->resize(1000, 640);
        page->show();
        // Runs the pending events once, so that show and layout events are handled before a test
        // asks for card positions.
        QTest::qWait(0);
        return page;
    }

    // The file lies in the fixture's folder and lasts until the end of the run; reusing a name
    // overwrites the earlier picture.
    QString writePicture(const QString &name) {
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(QColor(120, 160, 200));
        const QString path = m_dir.filePath(name);
        image.save(path, "JPEG");
        return path;
    }

    // In viewport coordinates, so clicks and drops using it must go to the grid's viewport. The
    // grid must be laid out first.
    static QPoint cardCentre(EditScriptPage &page, int row) {
        return page.grid()->visualRect(page.grid()->model()->index(row, 0)).center();
    }

private slots:
    void initTestCase() {
        m_images = std::make_unique<NetworkImageCache>(nullptr, m_dir.filePath(u"images"_s));
        // Connected here and not in init(), where each further test would add a connection and
        // every message would be recorded several times.
        connect(&m_events, &AppEvents::errorToastRequested, this,
                [this](const QString &t) { m_errors << t; });
    }

    void init() {
        // A new backend empties the saved lists, deletions and history, so counts such as one
        // saved list refer to the current test.
        m_backend = std::make_shared<FakeScriptBackend>();
        m_errors.clear();
        m_confirmations.clear();
        m_answer = true;
        m_picks.clear();
    }

    void cardsShowTheShotsInOrder() {
        auto page = pageWith(3);
        QCOMPARE(page->grid()->model()->rowCount(), 3);
        QVERIFY(page->grid()->isVisible());
        QCOMPARE(page->grid()->model()->index(2, 0).data().toString(), u"镜头3"_s);
        QCOMPARE(page->grid()->model()->index(0, 0).data(ScriptCards::DurationRole).toString(), u"1秒"_s);
        // Cells of at most 400 pixels at 2.5 : 1.
        const QSize card = ScriptCardDelegate::cardSize(ScriptCardDelegate::Layout::Editor, 960);
        // The cast drops the fraction: a width of 400 gives a height of 160, and 399 gives 159,
        // from 159.6.
        QVERIFY(card.width() <= 400);
        QCOMPARE(card.height(), int(card.width() / 2.5));
        QVERIFY(!page->grid()->grab().isNull());
        // A 1000 pixel page holds two cards a row.
        QCOMPARE(cardCentre(*page, 1).y(), cardCentre(*page, 0).y());
    }

    // Another seller's order: the page says why instead of showing an empty script.
    void aRefusedScriptIsExplained() {
        // Set before the page is built, since the checks below do not wait: the read must have
        // failed by the time pageWith returns.
        m_backend->readFailure = u"无权访问该订单"_s;
        auto page = pageWith(0);
        QVERIFY(page->emptyText()->isVisible());
        QCOMPARE(page->emptyText()->text(), u"无权访问该订单"_s);
        QCOMPARE(m_errors, QStringList{u"无权访问该订单"_s});
    }

    // Sends the drag events straight to the viewport, because a real QDrag would run its own event
    // loop and need a moving pointer.
    void droppingTheThirdCardOnTheFirstReorders() {
        auto page = pageWith(5);
        QListView *grid = page->grid();
        // The events keep only a plain pointer to this data, so it has to outlive both sendEvent
        // calls.
        std::unique_ptr<QMimeData> dragged(grid->model()->mimeData({grid->model()->index(2, 0)}));
        QDropEvent drop(QPointF(cardCentre(*page, 0)), Qt::MoveAction, dragged.get(), Qt::LeftButton,
                        Qt::NoModifier);
        drop.setDropAction(Qt::MoveAction);
        QDragEnterEvent enter(cardCentre(*page, 0), Qt::MoveAction, dragged.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(grid->viewport(), &enter);
        QCoreApplication::sendEvent(grid->viewport(), &drop);
        QList<qint64> ids;
        for (const MovieScriptData &shot : page->state().scripts())
            ids << shot.scriptId;
        // Row 2 holds shot 3; dropped on row 0 it goes ahead of shot 1, and the others keep their
        // order. The move costs one save, carrying all five shots.
        QCOMPARE(ids, (QList<qint64>{3, 1, 2, 4, 5}));
        QCOMPARE(m_backend->savedLists.size(), 1);
        QCOMPARE(m_backend->savedLists.first().size(), 5);
        // The key is not the script id: shot 3 is expected under key 1003.
        QCOMPARE(grid->model()->index(0, 0).data(ScriptCards::KeyRole).toLongLong(), 1003);
    }

    // The edit icon opens the sheet; the rest of the card the details.
    void aCardOpensItsDetailsOrItsSheet() {
        auto page = pageWith(2);
        const QRect cell = page->grid()->visualRect(page->grid()->model()->index(1, 0));
        // Thirty pixels below the centre keeps the click off the edit icon, which has its own
        // action.
        QTest::mouseClick(page->grid()->viewport(), Qt::LeftButton, {}, cell.center() + QPoint(0, 30));
        QTRY_VERIFY(page->detailDialog());
        QCOMPARE(page->detailDialog()->findChild<QLabel *>(u"detailTitle"_s)->text(), u"镜头2详情"_s);
        // The details are closed and gone before the next click, so the two outcomes cannot be
        // confused.
        page->detailDialog()->closeButton()->click();
        QTRY_VERIFY(!page->detailDialog());

        QTest::mouseClick(page->grid()->viewport(), Qt::LeftButton, {},
                          page->delegate()->editIconRect(cell).center());
        QTRY_VERIFY(page->editSheet());
        QCOMPARE(page->state().editIndex(), 1);
        // Finishes the sheet with an empty result, so it is not left open when the page is
        // destroyed.
        page->editSheet()->finishWith(std::nullopt);
    }

    // Texts typed and a picture added through the sheet are what gets saved; the sheet closes.
    void theSheetSavesWhatWasEntered() {
        auto page = pageWith(1);
        page->openEditor(0);
        QTRY_VERIFY(page->editSheet());
        ScriptEditSheet *sheet = page->editSheet();
        sheet->linkField()->setText(u"https://example.com/看板?id=3"_s);
        // The line break, the inner indent and the trailing spaces are deliberate: the saved text
        // must match exactly, without trimming.
        sheet->dialogField()->setPlainText(u"第一句\n  第二句  "_s);
        // Filled before the click, because the picker copies the list when it is called.
        m_picks = {writePicture(u"new.jpg"_s)};
        ScriptPictureStrip *strip = sheet->strip(Group::Reference);
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->addRect().center());
        // The shot starts with one picture. The new one arrives through a coroutine, so the count
        // is polled until it reaches two.
        QTRY_COMPARE(strip->count(), 2);
        QVERIFY(!sheet->grab().isNull());
        sheet->saveButton()->click();
        QTRY_COMPARE(m_backend->savedShots.size(), 1);
        const MovieScriptData saved = m_backend->savedShots.first();
        QCOMPARE(saved.externalLink, std::optional<QString>(u"https://example.com/看板?id=3"_s));
        QCOMPARE(saved.dialog, std::optional<QString>(u"第一句\n  第二句  "_s));
        QCOMPARE(saved.referenceImageList.size(), 2);
        // What is saved is the address the backend gave for the upload, not the local path that
        // was picked.
        QCOMPARE(saved.referenceImageList.last().imageUrl, FakeScriptBackend::uploadedUrl(m_picks.first()));
        QTRY_VERIFY(!page->editSheet());
    }

    void aSixthPictureIsRefused() {
        // Five reference pictures, the most a strip may hold. pageWith would clear this shot and
        // store its own, so the page is built by hand here.
        m_backend->stored = {FakeScriptBackend::shot(1, 1, 5)};
        auto *state = new EditScriptPageState(1001, m_backend, m_events);
        EditScriptPage page(state, m_events, *m_images, [] {});
        page.setPicturePicker([this]() -> QCoro::Task<QStringList> {
            QStringList picks = m_picks; // a member given to co_return would be moved from
            co_return answerCopy(picks);
        });
        page.resize(900, 600);
        page.show();
        page.openEditor(0);
        QTRY_VERIFY(page.editSheet());
        m_picks = {writePicture(u"sixth.jpg"_s)};
        page.editSheet()->addPicture(Group::Reference);
        QTRY_COMPARE(m_errors, QStringList{u"最多只能上传5张"_s});
        // The sixth picture is turned away before it joins the strip, leaving the five that were
        // there.
        QCOMPARE(page.editSheet()->strip(Group::Reference)->count(), 5);
        page.editSheet()->finishWith(std::nullopt);
    }

    void removingAPictureAsksFirst() {
        auto page = pageWith(1);
        page->openEditor(0);
        QTRY_VERIFY(page->editSheet());
        ScriptPictureStrip *strip = page->editSheet()->strip(Group::Reference);
        m_answer = false;
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->removeRect(0).center());
        // Waiting for the question first matters: a count of one proves nothing until the refusal
        // has been asked for.
        QTRY_COMPARE(m_confirmations, QStringList{u"您确定要移除这张图片吗？"_s});
        QCOMPARE(strip->count(), 1);
        m_answer = true;
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->removeRect(0).center());
        QTRY_COMPARE(strip->count(), 0);
        // m_answer is still true, so the deletion is confirmed as well. The list then holds both
        // picture questions before this one, hence the comparison with its last entry.
        page->editSheet()->askToDelete();
        QTRY_VERIFY(!page->editSheet());
        QCOMPARE(m_confirmations.last(), u"是否删除该分镜？"_s);
        QVERIFY(page->state().scripts().isEmpty());
    }

    // An empty link does nothing and stays silent, whereas a link with a refused scheme is not
    // opened and reports an error.
    void detailLinksOpenOnlyWebAddresses_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("opened");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("web") << u"https://example.com/ref"_s << 1 << QStringList{};
        QTest::newRow("empty") << QString() << 0 << QStringList{};
        QTest::newRow("local file") << u"file:///etc/passwd"_s << 0 << QStringList{u"链接打开失败"_s};
    }
    void detailLinksOpenOnlyWebAddresses() {
        QFETCH(QString, link);
        QFETCH(int, opened);
        QFETCH(QStringList, errors);
        LinkCatcher catcher;
        // Both schemes are routed to the catcher, so nothing starts a browser, and a file link
        // opened by mistake would be counted instead of launched.
        QDesktopServices::setUrlHandler(u"https"_s, &catcher, "open");
        QDesktopServices::setUrlHandler(u"file"_s, &catcher, "open");
        QWidget owner;
        owner.resize(800, 800);
        MovieScriptData shot = FakeScriptBackend::shot(1, 1);
        shot.externalLink = link;
        auto *dialog = new ScriptDetailDialog(&owner, shot, 0, *m_images, m_events);
        dialog->openLink();
        QCOMPARE(catcher.opened.size(), opened);
        QCOMPARE(m_errors, errors);
        QVERIFY(dialog->linkLabel()->text().startsWith(u"链接："_s));
        // URL handlers apply to the whole process, so they are taken off before the next row or
        // test.
        QDesktopServices::unsetUrlHandler(u"https"_s);
        QDesktopServices::unsetUrlHandler(u"file"_s);
        delete dialog;
    }

    // The history sheet: tick two, "确认导入" adds them after the existing shots.
    void importingFromTheHistorySheet() {
        // Ids 601 to 603 are kept apart from the page's shots 1 to 4.
        for (int id = 1; id <= 3; ++id)
            m_backend->history.append(FakeScriptBackend::shot(600 + id, 1));
        auto page = pageWith(4);
        page->importFromHistory();
        QTRY_VERIFY(page->history());
        HistroyScriptWaterfall *history = page->history();
        QTRY_COMPARE(history->grid()->model()->rowCount(), 3);
        QTRY_VERIFY(history->grid()->isVisible());
        // The last row is ticked before the first, so that tick order differs from row order.
        for (int row : {2, 0}) {
            const QPoint centre =
                history->grid()->visualRect(history->grid()->model()->index(row, 0)).center();
            QTest::mouseClick(history->grid()->viewport(), Qt::LeftButton, {}, centre);
        }
        QVERIFY(history->grid()->model()->index(2, 0).data(ScriptCards::SelectedRole).toBool());
        QVERIFY(!history->grab().isNull());
        history->importButton()->click();
        QTRY_COMPARE(m_backend->savedLists.size(), 1);
        // Holds script ids, despite its name.
        QList<qint64> durations;
        QList<int> sorts;
        for (const MovieScriptData &shot : m_backend->savedLists.first()) {
            sorts << shot.sort;
            durations << shot.scriptId;
        }
        // Four shots exist, so the two imported ones take places 5 and 6. Their script id is 0 and
        // not 601 or 603, so they are saved as new shots.
        QCOMPARE(sorts, (QList<int>{5, 6}));
        QCOMPARE(durations, (QList<qint64>{0, 0}));
        // Shot 601, the first put into the history, leads the saved list although its row was not
        // the first to be ticked.
        QCOMPARE(m_backend->savedLists.first().first().duration, std::optional<QString>(u"601秒"_s));
        QTRY_VERIFY(!page->history());
        QTRY_COMPARE(page->state().scripts().size(), 6);
    }

    // A long press asks, then removes the shot from the history; the click ending it ticks nothing.
    void aLongPressRemovesAHistoryShot() {
        for (int id = 1; id <= 3; ++id)
            m_backend->history.append(FakeScriptBackend::shot(700 + id, 1));
        // Built without a page, with a confirmation that accepts whatever it is asked.
        HistroyScriptWaterfall history(m_backend, m_events, *m_images,
                                       [this](QWidget *, QString text) -> QCoro::Task<bool> {
                                           m_confirmations << text;
                                           co_return true;
                                       });
        history.resize(900, 500);
        history.show();
        QTRY_COMPARE(history.grid()->model()->rowCount(), 3);
        const QPoint centre = history.grid()->visualRect(history.grid()->model()->index(1, 0)).center();
        QTest::mousePress(history.grid()->viewport(), Qt::LeftButton, {}, centre);
        // qWait keeps the event loop running, so the press timer can fire; the extra 100 ms keeps
        // the release clear of the threshold.
        QTest::qWait(HistroyScriptWaterfall::longPressMs + 100);
        QTest::mouseRelease(history.grid()->viewport(), Qt::LeftButton, {}, centre);
        QTRY_COMPARE(history.grid()->model()->rowCount(), 2);
        QCOMPARE(m_confirmations, QStringList{u"是否移除当前历史镜头"_s});
        // Row 1 is shot 702. The pair's first number follows the same pattern as the card key,
        // 1000 more than the script id.
        QCOMPARE(m_backend->deletions, (QList<std::pair<qint64, qint64>>{{1702, 702}}));
        // Press and release at one point also make a click, which would otherwise tick a card.
        QVERIFY(history.state().selectedShots().isEmpty());
    }

    void anEmptyHistorySaysSo() {
        HistroyScriptWaterfall history(m_backend, m_events, *m_images, {});
        history.resize(800, 500);
        history.show();
        // The indicator stays visible after loading ends; being visible but no longer loading is
        // how an empty history shows itself.
        QTRY_VERIFY(history.indicator()->isVisible());
        QTRY_VERIFY(!history.indicator()->isLoading());
        QSignalSpy imported(&history, &HistroyScriptWaterfall::importRequested);
        QSignalSpy back(&history, &HistroyScriptWaterfall::backRequested);
        history.importButton()->click();
        QCOMPARE(imported.size(), 1);
        // Importing with nothing ticked still emits the signal once, so a receiver must cope with
        // an empty list.
        QVERIFY(imported.first().first().value<QList<MovieScriptData>>().isEmpty());
        history.backButton()->click();
        QCOMPARE(back.size(), 1);
        QCOMPARE(history.importButton()->width(), HistroyScriptWaterfall::buttonWidth);
    }

    // A refused write reaches the user as a simple alert over the window.
    void aRefusedWriteIsShownInAnAlert() {
        // A separate instance keeps this router's connections away from the shared m_events. It is
        // declared before the router and so outlives it.
        AppEvents events;
        Router router(createAppRoutes([]() -> QCoro::Task<bool> { co_return false; }));
        connectAppEvents(events, router);
        router.resize(800, 600);
        router.show();
        QVERIFY(QTest::qWaitForWindowExposed(&router));
        events.showSimpleAlert(u"无权访问该订单"_s);
        SimpleAlertDialog *alert = nullptr;
        QTRY_VERIFY((alert = router.window()->findChild<SimpleAlertDialog *>()) != nullptr);
        QCOMPARE(alert->textLabel()->text(), u"无权访问该订单"_s);
        alert->finishWith(std::nullopt);
    }

    void theOrderPanelLeadsToTheScript() {
        // The owner is never shown. A child widget inside it could not be visible, so the checks
        // below hold only if the panel is a window of its own.
        QWidget owner;
        OrderDetailsPanel panel(&owner);
        QSignalSpy requested(&panel, &OrderDetailsPanel::scriptRequested);
        panel.showDetails(u"订单详情"_s, QPoint(10, 10), 1001);
        QVERIFY(panel.scriptButton()->isVisible());
        QCOMPARE(panel.scriptButton()->text(), u"拍摄脚本"_s);
        panel.scriptButton()->click();
        QCOMPARE(requested.size(), 1);
        // The number given to showDetails comes back unchanged in the signal, and the click also
        // hides the panel.
        QCOMPARE(requested.first().first().toLongLong(), 1001);
        QVERIFY(!panel.isVisible());
        // Without the number there is no script to lead to, so the button must disappear even
        // though the same panel showed it before.
        panel.showDetails(u"作品详情"_s, QPoint(10, 10));
        QVERIFY(!panel.scriptButton()->isVisible());
    }
};

// The .moc include that follows is needed because the Q_OBJECT classes are declared in this source
// file and not in a header.
TW_TEST_WIDGETS_MAIN(EditScriptPageTest)
#include "tst_editScriptPage.moc"
