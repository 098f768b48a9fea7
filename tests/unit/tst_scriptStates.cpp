/*
 * Drives the edit page's state, its grid model and the history list against a fake backend held in
 * memory. A test fills the backend, has a state load from it, acts, and then compares two sides:
 * what the state shows and what the backend recorded, such as saved lists, uploads, deletions and
 * asked pages. Backend, events and clock are shared by all tests, so init() clears the records and
 * each test builds its own state. Time moves only when the clock is advanced, which lets the load
 * and refresh guards be measured to the millisecond.
 */
#include "provider/common/appEvents.h"
#include "provider/script/editScriptGridModel.h"
#include "provider/script/editScriptPageState.h"
#include "provider/script/histroyScriptWaterfallState.h"
#include "provider/script/scriptCards.h"
#include "utils/clock.h"

#include "fakeScriptBackend.h"
#include "testEnvironment.h"

#include <QCoro/QCoroTask>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

using Group = EditScriptPageState::Group;

namespace {

QList<qint64> idsOf(const QList<MovieScriptData> &shots) {
    QList<qint64> ids;
    for (const MovieScriptData &shot : shots)
        ids << shot.scriptId;
    return ids;
}

QList<int> sortsOf(const QList<MovieScriptData> &shots) {
    QList<int> sorts;
    for (const MovieScriptData &shot : shots)
        sorts << shot.sort;
    return sorts;
}

QStringList urlsOf(const QList<ScriptImageData> &pictures) {
    QStringList urls;
    for (const ScriptImageData &picture : pictures)
        urls << picture.imageUrl;
    return urls;
}

} // namespace

class ScriptStatesTest : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeScriptBackend> m_backend = std::make_shared<FakeScriptBackend>();
    AppEvents m_events;
    QStringList m_errors;
    QStringList m_successes;
    ManualClock m_clock;

    // A state whose script holds shots 1…count.
    std::unique_ptr<EditScriptPageState> editorWith(int count) {
        m_backend->stored.clear();
        // Id and sort both run from 1, and the fake gives a shot its id plus 1000 as relation id,
        // so deleting shot 2 is recorded as 1002 and 2. The backend is filled first because the
        // read below fetches from it.
        for (int id = 1; id <= count; ++id)
            m_backend->stored.append(FakeScriptBackend::shot(id, id));
        auto state = std::make_unique<EditScriptPageState>(1001, m_backend, m_events);
        QCoro::waitFor(state->getMovieScript());
        return state;
    }

    std::unique_ptr<HistroyScriptWaterfallState> historyOf(int count) {
        m_backend->history.clear();
        for (int id = 1; id <= count; ++id)
            m_backend->history.append(FakeScriptBackend::shot(500 + id, 1));
        // Puts a minute between tests, far more than the guards of half a second and one second,
        // so the first load is not held back by what ran earlier. Nothing is loaded yet; that is
        // up to the test.
        m_clock.advance(60'000);
        return std::make_unique<HistroyScriptWaterfallState>(m_backend, m_events);
    }

private slots:
    void initTestCase() {
        Clock::install(&m_clock);
        connect(&m_events, &AppEvents::errorToastRequested, this,
                [this](const QString &t) { m_errors << t; });
        connect(&m_events, &AppEvents::successToastRequested, this,
                [this](const QString &t, int) { m_successes << t; });
    }
    void cleanupTestCase() { Clock::install(nullptr); }

    void init() {
        // Runs before each data row as well. The count of reads is not put back, so a test has to
        // compare it with an earlier value, and the history is cleared by historyOf() instead.
        m_backend->stored.clear();
        m_backend->readFailure.reset();
        m_backend->refuseWrites = false;
        m_backend->unreachableUrls.clear();
        m_backend->failingUploads.clear();
        m_backend->holdUploads = false;
        m_backend->savedLists.clear();
        m_backend->savedShots.clear();
        m_backend->deletions.clear();
        m_backend->historyPagesAsked.clear();
        m_backend->uploadedFiles.clear();
        m_errors.clear();
        m_successes.clear();
    }

    // A refused read keeps the shots and says why; an empty script leaves them as they were.
    void aFailedReadKeepsTheShotsAndSaysWhy() {
        auto state = editorWith(3);
        QCOMPARE(idsOf(state->scripts()), (QList<qint64>{1, 2, 3}));
        m_backend->readFailure = u"无权访问该订单"_s;
        QCoro::waitFor(state->getMovieScript());
        QCOMPARE(state->scripts().size(), 3);
        QCOMPARE(state->loadFailure(), u"无权访问该订单"_s);
        QCOMPARE(m_errors, QStringList{u"无权访问该订单"_s});
        m_backend->readFailure.reset();
        m_backend->stored.clear();
        QCoro::waitFor(state->getMovieScript());
        QCOMPARE(state->scripts().size(), 3);
        QVERIFY(state->loadFailure().isEmpty());
    }

    void draggingTheThirdOfFiveToTheFrontRenumbersAndSavesAll() {
        auto state = editorWith(5);
        // Index 2 is taken out, leaving 1, 2, 4, 5, and put in at 0. Sorts then follow position,
        // so shot 3 gets 1 and shot 1 gets 2, and the whole list goes out in one save.
        QVERIFY(QCoro::waitFor(state->scriptReorder(2, 0)));
        QCOMPARE(idsOf(state->scripts()), (QList<qint64>{3, 1, 2, 4, 5}));
        QCOMPARE(sortsOf(state->scripts()), (QList<int>{1, 2, 3, 4, 5}));
        QCOMPARE(m_backend->savedLists.size(), 1);
        QCOMPARE(idsOf(m_backend->savedLists.first()), (QList<qint64>{3, 1, 2, 4, 5}));
        QCOMPARE(sortsOf(m_backend->savedLists.first()), (QList<int>{1, 2, 3, 4, 5}));
    }

    // The grid's drop is the same reorder, whether it lands on a card or is a model move.
    void theGridMovesThroughTheState_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QList<qint64>>("order");
        // The target is the index the shot ends up at, counted after it was taken out: moving
        // index 1 to 3 turns 1, 2, 3, 4, 5 into 1, 3, 4, 5 and then 1, 3, 4, 2, 5.
        QTest::newRow("third onto the first") << 2 << 0 << QList<qint64>{3, 1, 2, 4, 5};
        QTest::newRow("first onto the last") << 0 << 4 << QList<qint64>{2, 3, 4, 5, 1};
        QTest::newRow("second onto the fourth") << 1 << 3 << QList<qint64>{1, 3, 4, 2, 5};
    }
    void theGridMovesThroughTheState() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QList<qint64>, order);
        auto state = editorWith(5);
        EditScriptGridModel model(*state);
        // A reset makes a view forget its selection, so the move has to be announced without one.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        std::unique_ptr<QMimeData> dragged(model.mimeData({model.index(from)}));
        // Row and column -1 with a valid parent index is how Qt reports a drop right on an item.
        // The order is checked straight after, with no wait, so the state must have moved by the
        // time the call returns.
        QVERIFY(model.dropMimeData(dragged.get(), Qt::MoveAction, -1, -1, model.index(to)));
        QCOMPARE(idsOf(state->scripts()), order);
        QCOMPARE(resets.size(), 0);
        // The title counts positions, so the first card reads 1 whichever shot lies there, while
        // the key stays with the shot: once the third is at the front, index 0 has key 1003.
        QCOMPARE(model.index(0).data().toString(), u"镜头1"_s);
        QCOMPARE(model.index(to).data(ScriptCards::KeyRole).toLongLong(), order.at(to) + 1000);
        QCOMPARE(m_backend->savedLists.size(), 1);
        QVERIFY(!model.dropMimeData(dragged.get(), Qt::CopyAction, -1, -1, model.index(0)));
    }

    // A refused reorder reads the stored order back instead of showing one nobody stored.
    void aRefusedReorderShowsTheStoredOrder() {
        auto state = editorWith(3);
        // Refuses writes but not reads, so the state can fetch the order again. Had it kept its
        // own move of 0 to 2, it would show 2, 3, 1.
        m_backend->refuseWrites = true;
        QVERIFY(!QCoro::waitFor(state->scriptReorder(0, 2)));
        QCOMPARE(idsOf(state->scripts()), (QList<qint64>{1, 2, 3}));
    }

    void importingTwoIntoFourGivesSortsFiveAndSix() {
        auto state = editorWith(4);
        // Their own sorts, 9 and 1, must not count: the new ones continue after the four shots in
        // the order picked, 4 + 1 = 5 and 4 + 2 = 6.
        QList<MovieScriptData> picked{FakeScriptBackend::shot(501, 9), FakeScriptBackend::shot(502, 1)};
        picked.first().isSelected = true;
        const int readsBefore = m_backend->reads;
        QVERIFY(QCoro::waitFor(state->addNewScript(picked)));
        QCOMPARE(m_backend->savedLists.size(), 1);
        const QList<MovieScriptData> sent = m_backend->savedLists.first();
        QCOMPARE(sortsOf(sent), (QList<int>{5, 6}));
        QCOMPARE(idsOf(sent), (QList<qint64>{0, 0}));
        QCOMPARE(sent.first().relationId, 0);
        QCOMPARE(sent.first().duration, picked.first().duration);
        QCOMPARE(m_successes, QStringList{u"添加成功"_s});
        QCOMPARE(m_backend->reads, readsBefore + 1);
        QCOMPARE(state->scripts().size(), 6);
        // The shots were sent with id 0, so an id here shows that the list was read back after the
        // save; without it a later edit could not name the stored shot.
        QVERIFY(state->scripts().last().scriptId != 0);
    }

    void anEmptyImportPassesAnEmptyList() {
        auto state = editorWith(2);
        QVERIFY(QCoro::waitFor(state->addNewScript({})));
        // One save with no shots in it: an empty pick is not cut short but sent, and counts as
        // success.
        QCOMPARE(m_backend->savedLists, (QList<QList<MovieScriptData>>{{}}));
        QCOMPARE(state->scripts().size(), 2);
    }

    void aBlankShotIsAddedAsNew() {
        auto state = editorWith(0);
        QVERIFY(QCoro::waitFor(state->addNewScript({MovieScriptData::blank()})));
        QCOMPARE(m_backend->savedLists.first().first().toJson(), [] {
            MovieScriptData expected = MovieScriptData::blank();
            expected.sort = 1;
            return expected.toJson();
        }());
        QCOMPARE(state->scripts().size(), 1);
    }

    void aGroupTakesAtMostFivePictures_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("picked");
        QTest::addColumn<int>("taken");
        // What is taken is the smaller of the number picked and 5 minus the number stored: with 4
        // stored and 2 picked, 1 goes in and 1 is left out.
        QTest::newRow("4 + 1") << 4 << 1 << 1;
        QTest::newRow("5 + 1") << 5 << 1 << 0;
        QTest::newRow("4 + 2") << 4 << 2 << 1;
        QTest::newRow("0 + 3") << 0 << 3 << 3;
    }
    void aGroupTakesAtMostFivePictures() {
        QFETCH(int, stored);
        QFETCH(int, picked);
        QFETCH(int, taken);
        m_backend->stored = {FakeScriptBackend::shot(1, 1, stored)};
        EditScriptPageState state(1001, m_backend, m_events);
        QCoro::waitFor(state.getMovieScript());
        QVERIFY(state.openEditor(0));
        QStringList files;
        for (int n = 0; n < picked; ++n)
            files << u"/home/u/pick-%1.jpg"_s.arg(n);
        QCOMPARE(state.addPictures(Group::Reference, files), taken);
        QCOMPARE(state.group(Group::Reference).pictures.size(), stored + taken);
        QCOMPARE(m_errors, taken < picked ? QStringList{u"最多只能上传5张"_s} : QStringList{});
    }

    // Lines and link go back exactly as typed; stored pictures keep their addresses, new ones
    // are uploaded, and each group is numbered by position.
    void savingWritesTheShotBack() {
        m_backend->stored = {FakeScriptBackend::shot(1, 1, 2)};
        EditScriptPageState state(1001, m_backend, m_events);
        QCoro::waitFor(state.getMovieScript());
        QSignalSpy finished(&state, &EditScriptPageState::editorFinished);
        QVERIFY(state.openEditor(0));
        QCOMPARE(state.group(Group::Reference).pictures.first().file,
                 FakeScriptBackend::fetchedFile(u"https://bucket/ref-1-1.jpg"_s));
        ScriptEditTexts texts = state.texts();
        QCOMPARE(texts.notesText, u"镜头说明 1"_s);
        // Blanks at both ends and the line break must survive, so nothing on the way may trim the
        // text; likewise the escapes in the link must not be decoded.
        texts.dialogText = u"  “转过来，笑一下”\n  然后看远方  "_s;
        texts.externalLinkText = u"https://example.com/a?x=1&y=%E4%BA%8C#top"_s;
        state.setTexts(texts);
        // Goes in at index 2, behind the two stored pictures; the move to 0 then gives new,
        // ref-1-1, ref-1-2 with sorts 1, 2, 3.
        state.addPictures(Group::Reference, {u"/home/u/new.jpg"_s});
        state.movePicture(Group::Reference, 2, 0);
        QVERIFY(QCoro::waitFor(state.saveScript()));

        const MovieScriptData sent = m_backend->savedShots.last();
        QCOMPARE(sent.dialog, std::optional(texts.dialogText));
        QCOMPARE(sent.externalLink, std::optional(texts.externalLinkText));
        QCOMPARE(urlsOf(sent.referenceImageList),
                 (QStringList{FakeScriptBackend::uploadedUrl(u"new.jpg"_s), u"https://bucket/ref-1-1.jpg"_s,
                              u"https://bucket/ref-1-2.jpg"_s}));
        QCOMPARE(sent.referenceImageList.last().sort, 3);
        QCOMPARE(urlsOf(sent.sceneImageList), QStringList{u"https://bucket/scene-1.jpg"_s});
        QCOMPARE(m_backend->uploadedFiles, QStringList{u"/home/u/new.jpg"_s});
        QCOMPARE(state.scripts().first().dialog, sent.dialog);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(m_successes, QStringList{u"保存成功"_s});
        QVERIFY(!state.uploading());
    }

    // A picture whose fetch failed or is still on its way is written back by its address.
    void anUnfetchedPictureIsNotLost() {
        m_backend->stored = {FakeScriptBackend::shot(1, 1, 2)};
        m_backend->unreachableUrls = {u"https://bucket/ref-1-2.jpg"_s, u"https://bucket/scene-1.jpg"_s};
        EditScriptPageState state(1001, m_backend, m_events);
        QCoro::waitFor(state.getMovieScript());
        QVERIFY(state.openEditor(0));
        // An empty file name marks a picture without a local copy; its address is still known, and
        // the save relies on that alone.
        QVERIFY(state.group(Group::Reference).pictures.at(1).file.isEmpty());
        QVERIFY(QCoro::waitFor(state.saveScript()));
        QCOMPARE(urlsOf(m_backend->savedShots.last().referenceImageList),
                 (QStringList{u"https://bucket/ref-1-1.jpg"_s, u"https://bucket/ref-1-2.jpg"_s}));
        QCOMPARE(urlsOf(m_backend->savedShots.last().sceneImageList),
                 QStringList{u"https://bucket/scene-1.jpg"_s});
    }

    // Nothing is stored while a picked picture did not get up; the next save sends only that one.
    void aFailedUploadStoresNothing() {
        m_backend->stored = {FakeScriptBackend::shot(1, 1, 0)};
        m_backend->failingUploads = {u"/home/u/b.jpg"_s};
        EditScriptPageState state(1001, m_backend, m_events);
        QCoro::waitFor(state.getMovieScript());
        QSignalSpy finished(&state, &EditScriptPageState::editorFinished);
        QVERIFY(state.openEditor(0));
        state.addPictures(Group::Reference, {u"/home/u/a.jpg"_s, u"/home/u/b.jpg"_s});
        QVERIFY(!QCoro::waitFor(state.saveScript()));
        QVERIFY(m_backend->savedShots.isEmpty());
        QCOMPARE(m_errors, QStringList{u"图片上传失败，请重试"_s});
        QCOMPARE(finished.size(), 0);
        m_backend->failingUploads.clear();
        QVERIFY(QCoro::waitFor(state.saveScript()));
        // The record counts attempts: a.jpg once, b.jpg twice. The address gained for a.jpg is
        // kept over the failed save, so it is not sent again.
        QCOMPARE(m_backend->uploadedFiles,
                 (QStringList{u"/home/u/a.jpg"_s, u"/home/u/b.jpg"_s, u"/home/u/b.jpg"_s}));
        QCOMPARE(urlsOf(m_backend->savedShots.last().referenceImageList),
                 (QStringList{FakeScriptBackend::uploadedUrl(u"a.jpg"_s),
                              FakeScriptBackend::uploadedUrl(u"b.jpg"_s)}));
    }

    // The overlay follows the mean of the four groups while any of them uploads.
    void uploadProgressIsTheMeanOfTheGroups() {
        m_backend->stored = {FakeScriptBackend::shot(1, 1, 0)};
        m_backend->holdUploads = true;
        EditScriptPageState state(1001, m_backend, m_events);
        QCoro::waitFor(state.getMovieScript());
        QVERIFY(state.openEditor(0));
        state.addPictures(Group::Reference, {u"/home/u/a.jpg"_s});
        // Not waited for here: a QCoro task starts at once and runs until it has to wait, which is
        // at the held upload, so uploading() is already true.
        auto save = state.saveScript();
        QVERIFY(state.uploading());
        // (0.5 + 0 + 0 + 0) / 4 = 0.125, so groups with nothing to upload still count in the mean.
        QCOMPARE(state.uploadProgress(), 0.125);      // reference at one half, the others not begun
        QVERIFY(!QCoro::waitFor(state.saveScript())); // a second save while one runs is dropped
        // Has to come before the wait on the first save, which can't finish while its upload is
        // held.
        m_backend->releaseUploads();
        QVERIFY(QCoro::waitFor(std::move(save)));
        QVERIFY(!state.uploading());
        QCOMPARE(state.uploadProgress(), 1.0);
    }

    void aRefusedSaveKeepsTheSheetOpen() {
        auto state = editorWith(2);
        QSignalSpy finished(state.get(), &EditScriptPageState::editorFinished);
        QVERIFY(state->openEditor(1));
        ScriptEditTexts texts = state->texts();
        texts.notesText = u"改过"_s;
        state->setTexts(texts);
        m_backend->refuseWrites = true;
        QVERIFY(!QCoro::waitFor(state->saveScript()));
        QVERIFY(!QCoro::waitFor(state->deleteEditedScript()));
        QCOMPARE(finished.size(), 0);
        // The list keeps what is stored while the editor keeps what was typed, so the save can be
        // tried again without typing it anew.
        QCOMPARE(state->scripts().at(1).notes, std::optional<QString>(u"镜头说明 2"_s));
        QCOMPARE(state->texts().notesText, u"改过"_s);
        QCOMPARE(state->editIndex(), 1);
        QVERIFY(m_successes.isEmpty());
    }

    void deletingRemovesTheEditedShot() {
        auto state = editorWith(3);
        QVERIFY(state->openEditor(1));
        QVERIFY(QCoro::waitFor(state->deleteEditedScript()));
        QCOMPARE(m_backend->deletions, (QList<std::pair<qint64, qint64>>{{1002, 2}}));
        QCOMPARE(idsOf(state->scripts()), (QList<qint64>{1, 3}));
        QCOMPARE(state->editIndex(), -1);
        QCOMPARE(m_successes, QStringList{u"删除成功"_s});
        // With edit index -1 there is nothing to save, so the call fails instead of writing to the
        // shot that moved into the free place.
        QVERIFY(!QCoro::waitFor(state->saveScript()));
    }

    void fortyFiveShotsLoadTwentyTwentyFive() {
        auto history = historyOf(45);
        QList<qsizetype> sizes;
        for (int trigger = 0; trigger < 5; ++trigger) {
            // Page by page: 20, then 20 + 20 = 40, then a page of 5 for 45. That short page ends
            // the paging, so the last two triggers ask for nothing.
            QCoro::waitFor(trigger == 0 ? history->loadPage() : history->onScrolled(1000, 1005));
            sizes << history->historyShots().size();
            m_clock.advance(600);
        }
        QCOMPARE(sizes, (QList<qsizetype>{20, 40, 45, 45, 45}));
        QCOMPARE(m_backend->historyPagesAsked, (QList<int>{1, 2, 3}));
        QVERIFY(!history->historyHasMore());
    }

    void twoTriggersTwoHundredMsApartSendOneRequest() {
        auto history = historyOf(45);
        QCoro::waitFor(history->loadPage());
        m_clock.advance(600);
        QCoro::waitFor(history->onScrolled(995, 1000)); // not past the end − 10: no load
        QCoro::waitFor(history->onScrolled(991, 1000));
        // Page 2 was asked for just before this step, so the next trigger comes 200 ms after it
        // and is dropped. Another 301 ms make 501, just over the guard, and page 3 is asked for.
        m_clock.advance(200);
        QCoro::waitFor(history->onScrolled(991, 1000));
        QCOMPARE(m_backend->historyPagesAsked, (QList<int>{1, 2}));
        m_clock.advance(301);
        QCoro::waitFor(history->onScrolled(991, 1000));
        QCOMPARE(m_backend->historyPagesAsked, (QList<int>{1, 2, 3}));
    }

    // At most one refresh a second; a refresh right after a load still brings page 1 back.
    void pullToRefresh() {
        auto history = historyOf(25);
        QCoro::waitFor(history->refresh());
        QCOMPARE(history->historyShots().size(), 20);
        history->toggle(3);
        // 900 ms after the first refresh, so the next one is dropped. At 1100 ms the scroll loads
        // page 2.
        m_clock.advance(900);
        QCoro::waitFor(history->refresh());
        QCOMPARE(m_backend->historyPagesAsked, QList<int>{1});
        m_clock.advance(200);
        QCoro::waitFor(history->onScrolled(991, 1000));
        QCOMPARE(history->historyShots().size(), 25);
        // Refreshed 100 ms after that load: emptied now, page 1 as soon as the load guard allows.
        m_clock.advance(100);
        // At 1200 ms a refresh is allowed again, but page 2 came only 100 ms ago. The old shots
        // and ticks go at once and page 1 waits: at 1600 ms exactly 500 ms have passed and the
        // guard still holds, at 1601 ms the load runs from within advance().
        QCoro::waitFor(history->refresh());
        QCOMPARE(history->historyShots().size(), 0);
        QVERIFY(history->selectedShots().isEmpty());
        m_clock.advance(400);
        QCOMPARE(history->historyShots().size(), 0);
        m_clock.advance(1);
        QCOMPARE(history->historyShots().size(), 20);
        QCOMPARE(m_backend->historyPagesAsked, (QList<int>{1, 2, 1}));
        QCOMPARE(history->historyPage(), 2);
    }

    void tickedShotsAreImportedInListOrder() {
        auto history = historyOf(5);
        QCoro::waitFor(history->loadPage());
        QVERIFY(history->selectedShots().isEmpty());
        // Ticks go by index. 4 is ticked twice and so is off again; 3 and 1 remain, and the result
        // follows the list: index 1 is 502, index 3 is 504.
        history->toggle(3);
        history->toggle(1);
        history->toggle(4);
        history->toggle(4);
        QVERIFY(history->isSelected(1));
        const QList<MovieScriptData> picked = history->selectedShots();
        QCOMPARE(idsOf(picked), (QList<qint64>{502, 504}));
        QVERIFY(picked.first().isSelected);
    }

    void deletingAHistoryShot() {
        auto history = historyOf(3);
        QCoro::waitFor(history->loadPage());
        history->toggle(1);
        QVERIFY(QCoro::waitFor(history->deleteShot(1)));
        QCOMPARE(idsOf(history->historyShots()), (QList<qint64>{501, 503}));
        // The tick must go with its shot. Were it kept by index, it would now mark 503, which
        // moved into index 1.
        QVERIFY(history->selectedShots().isEmpty());
        QCOMPARE(m_successes, QStringList{u"删除成功"_s});
        m_backend->refuseWrites = true;
        QVERIFY(!QCoro::waitFor(history->deleteShot(0)));
        QCOMPARE(history->historyShots().size(), 2);
    }
};

TW_TEST_GUILESS_MAIN(ScriptStatesTest)
#include "tst_scriptStates.moc"
