/*
 * Checks the history dialog against three made-up versions of one picture: the current one and two
 * earlier ones. The fixture gives each version a solid colour picture in a memory image source,
 * puts a NetworkImageCache on top and fills a RefinedHistoryState; the tests then build the dialog
 * on these. Clicking a toggle changes the comparison held in the state, and the views are checked
 * through the URLs they carry. The shared picture store also tells which URLs were asked for.
 */
#include "controls/beforeAfter.h"
#include "pages/orderPages/refinedHistoryDialog.h"
#include "provider/workspace/refinedHistory.h"
#include "services/baiduDisk/cloudDiskImageSource.h"
#include "services/format/formatDate.h"

#include "memoryImageSource.h"
#include "testEnvironment.h"

#include "imagecache/networkImageCache.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString refined = u"/apps/Tarnwick/9001_测试订单/压缩/已精修"_s;

// The file name is the part after the last slash, so a path ending in "/a历史修改/a.jpg" gives
// "a.jpg".
netdisk::CloudDiskFile version(qint64 fsId, const QString &path, qint64 ctime) {
    netdisk::CloudDiskFile file;
    file.fsId = fsId;
    file.path = path;
    file.serverFilename = path.section(u'/', -1);
    file.serverCtime = ctime;
    return file;
}

} // namespace

class RefinedHistoryDialogTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QWidget> m_window;
    // Shared with the image source, which moves into the cache; keeping a share here lets a test
    // read the requested URLs afterwards.
    std::shared_ptr<MemoryImageSource::Pictures> m_pictures;
    std::unique_ptr<NetworkImageCache> m_cache;
    std::unique_ptr<RefinedHistoryState> m_state;
    const netdisk::CloudDiskFile m_current = version(3, refined + u"/a_edit_reload.jpg"_s, 1'700'000'300);
    const netdisk::CloudDiskFile m_earlier = version(2, refined + u"/a历史修改/a_edit.jpg"_s, 1'700'000'200);
    const netdisk::CloudDiskFile m_first = version(1, refined + u"/a历史修改/a.jpg"_s, 1'700'000'100);

    // The texts come in the order of the dialog's child widgets, so comparing them with a list
    // also checks the order of the rows.
    static QStringList textsOf(const QWidget &dialog, const QString &name) {
        QStringList texts;
        for (const QLabel *label : dialog.findChildren<QLabel *>(name))
            texts << label->text();
        return texts;
    }

private slots:
    void init() {
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 700);
        m_window->show();
        m_pictures = std::make_shared<MemoryImageSource::Pictures>();
        const QList<std::pair<netdisk::CloudDiskFile, QColor>> colours{
            {m_current, Qt::red}, {m_earlier, Qt::blue}, {m_first, Qt::green}};
        for (const auto &[file, colour] : colours)
            m_pictures->bytes.insert(CloudDiskImageSource::urlFor(file),
                                     MemoryImageSource::solidPng({600, 400}, colour));
        m_cache = std::make_unique<NetworkImageCache>(std::make_unique<MemoryImageSource>(m_pictures));
        m_state = std::make_unique<RefinedHistoryState>();
        m_state->setVersions(m_current, {m_earlier, m_first});
    }
    // Runs in the reverse of the order of creation. The picture store is left alone, since the
    // next init replaces it and so starts with no recorded requests.
    void cleanup() {
        m_state.reset();
        m_cache.reset();
        m_window.reset();
    }

    void showsEveryVersionCurrentFirst() {
        RefinedHistoryDialog dialog(m_window.get(), *m_cache, *m_state, 3);
        // Nine tenths of the 1000 by 700 window each way; the 810 by 567 view below is again nine
        // tenths of this card.
        QCOMPARE(dialog.card()->size(), QSize(900, 630));
        QCOMPARE(dialog.findChild<QLabel *>(u"historyTitle"_s)->text(), u"单图重修次数不超过3次"_s);
        QCOMPARE(dialog.entryCount(), 3);
        QCOMPARE(textsOf(dialog, u"versionName"_s),
                 QStringList({u"a_edit_reload.jpg"_s, u"a_edit.jpg"_s, u"a.jpg"_s}));
        QCOMPARE(textsOf(dialog, u"versionTime"_s).first(), FormatDate::int2DateTime(1'700'000'300));
        QCOMPARE(dialog.view(0)->size(), QSize(810, 567));
        // Each entry's version over the comparison version, the newest earlier one at first.
        for (int row = 0; row < 3; ++row) {
            // Row 0 is the current version and rows 1 and 2 the earlier ones, so row 1 has the
            // same picture on both sides at first.
            QCOMPARE(dialog.view(row)->before(), CloudDiskImageSource::urlFor(m_state->entry(row)));
            QCOMPARE(dialog.view(row)->after(), CloudDiskImageSource::urlFor(m_earlier));
        }
        QCOMPARE(dialog.toggle(0)->text(), u"设为对比"_s);
        QCOMPARE(dialog.toggle(1)->text(), u"已选择"_s);
        QVERIFY(dialog.toggle(1)->isChecked());
        QCOMPARE(dialog.toggle(2)->text(), u"设为对比"_s);
    }

    // Choosing another comparison version swaps every view's "after" picture and keeps its divider.
    void choosingAComparisonRedrawsTheAfterPictures_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("compareIndex");
        // The comparison index counts the earlier versions from 0 and uses -1 for the current one,
        // which makes it the row minus one: row 0 gives -1 and row 2 gives 1.
        QTest::newRow("the current version") << 0 << -1;
        QTest::newRow("the first version") << 2 << 1;
    }
    void choosingAComparisonRedrawsTheAfterPictures() {
        QFETCH(int, row);
        QFETCH(int, compareIndex);
        RefinedHistoryDialog dialog(m_window.get(), *m_cache, *m_state, 3);
        // Row 1 is the default comparison and neither data row clicks it, so its divider must
        // survive a change made from another row.
        dialog.view(1)->setDividerPosition(0.3);
        QTest::mouseClick(dialog.toggle(row), Qt::LeftButton);
        QCOMPARE(m_state->compareIndex().value(), compareIndex);
        const QUrl chosen = CloudDiskImageSource::urlFor(m_state->entry(row));
        for (int other = 0; other < dialog.entryCount(); ++other) {
            QCOMPARE(dialog.view(other)->after(), chosen);
            QCOMPARE(dialog.toggle(other)->text(), other == row ? u"已选择"_s : u"设为对比"_s);
            QCOMPARE(dialog.toggle(other)->isChecked(), other == row);
        }
        QCOMPARE(dialog.view(1)->dividerPosition(), 0.3);
        // Clicking the chosen entry again leaves it chosen.
        QTest::mouseClick(dialog.toggle(row), Qt::LeftButton);
        QVERIFY(dialog.toggle(row)->isChecked());
        QCOMPARE(dialog.toggle(row)->text(), u"已选择"_s);
    }

    void emptyHistoryListsNothing() {
        // With no earlier versions even the current one is not listed, so the count is 0 and not
        // 1.
        m_state->setVersions(m_current, {});
        RefinedHistoryDialog dialog(m_window.get(), *m_cache, *m_state, 2);
        QCOMPARE(dialog.entryCount(), 0);
        QCOMPARE(dialog.findChild<QLabel *>(u"historyTitle"_s)->text(), u"单图重修次数不超过2次"_s);
    }

    void closeIconClosesTheDialog() {
        auto *dialog = new RefinedHistoryDialog(m_window.get(), *m_cache, *m_state, 3);
        auto running = OverlayDialog::run(dialog);
        QTRY_VERIFY(dialog->isVisible());
        // The dialog deletes itself some time after the task is ready, which is why the two
        // conditions are waited for separately.
        QPointer<RefinedHistoryDialog> alive(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"historyClose"_s), Qt::LeftButton);
        QTRY_VERIFY(running.isReady());
        QTRY_VERIFY(alive.isNull());
    }

    // Only the views in sight fetch pictures: the list's top entry, not the ones below it.
    void onlyViewsInSightLoadPictures() {
        auto *dialog = new RefinedHistoryDialog(m_window.get(), *m_cache, *m_state, 3);
        auto running = OverlayDialog::run(dialog);
        QSignalSpy loaded(dialog->view(0), &BeforeAfter::loaded);
        // Waits for a signal emitted from here on, so the test relies on the load finishing later
        // in the event loop and not inside run.
        QVERIFY(loaded.wait(5000));
        QVERIFY(dialog->view(0)->isLoaded());
        // Only the first version can prove this: the earlier one is also the "after" picture of
        // the top row, so it is fetched in any case.
        QVERIFY(!m_pictures->asked.contains(CloudDiskImageSource::urlFor(m_first)));
        dialog->finishWith(std::nullopt);
        QTRY_VERIFY(running.isReady());
    }
};

TW_TEST_WIDGETS_MAIN(RefinedHistoryDialogTest)
#include "tst_refinedHistoryDialog.moc"
