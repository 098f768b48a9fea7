/*
 * Runs the picked-images dialog over real processing of small temporary files and checks its
 * message, mark, buttons and closing answer. A test builds the processing, then a dialog bound to
 * it, opens the dialog with OverlayDialog::run and only then starts the work, so the dialog
 * follows the run from its initial state. Clicks on the dialog settle the closing task, and
 * awaiting that task yields true for start and false for cancel. The window is rebuilt for each
 * test, while the temporary folder, the events and the preview list live as long as the test
 * object.
 */
#include "controls/dialogs/pickedImagesDialog.h"
#include "controls/dialogs/toast.h"
#include "controls/theme.h"
#include "provider/common/appEvents.h"
#include "services/upload/pickedImagesProcessing.h"

#include "testEnvironment.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

class PickedImagesDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    QTemporaryDir m_dir;
    AppEvents m_events;
    ObservableList<BGUploadDataModel> m_preview;

    // The file has 1000 bytes but no image data is written. A failure ends the program through
    // qFatal, because QVERIFY returns without a value and cannot be used in a function returning
    // QString.
    QString file(const QString &name) {
        const QString path = m_dir.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || !out.resize(1000))
            qFatal("cannot create %s", qPrintable(path));
        return path;
    }
    std::unique_ptr<PickedImagesProcessing> processing(const QStringList &files) {
        return std::make_unique<PickedImagesProcessing>(
            files, PickedImagesProcessing::Order{12, u"token"_s, u"buyer"_s, false}, m_preview);
    }
    // Looks at the hidden flags between the widget and its window, so the answer does not depend
    // on the window itself being on screen.
    static bool shown(QWidget *widget) { return widget->isVisibleTo(widget->window()); }

private slots:
    void initTestCase() { Theme::apply(*qApp); }
    void init() {
        // The list is shared by the tests, so previews left by an earlier run must go before
        // cancelDropsEverythingAndCloses can expect it to be empty.
        m_preview.set({});
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 560);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QApplication::setActiveWindow(m_window.get());
    }
    void cleanup() { m_window.reset(); }

    void followsTheProcessingThroughItsStates() {
        auto work = processing({file(u"a.jpg"_s), file(u"c.jpg"_s), file(u"b.bmp"_s)});
        auto *dialog = new PickedImagesDialog(m_window.get(), m_events, *work);
        std::optional<bool> answer;
        auto closing = OverlayDialog::run(dialog);
        QVERIFY(!dialog->barrierDismissible());

        // Before the first file: the spinner and the waiting text, only "取消".
        QCOMPARE(dialog->messageLabel()->text(), u"上传任务处理中，请稍候..."_s);
        QCOMPARE(dialog->mark()->kind(), ProcessingMark::Kind::Spinner);
        QVERIFY(shown(dialog->cancelButton()));
        QVERIFY(!shown(dialog->startButton()));

        auto running = work->run();
        // Turns the event loop until one file is done. The checks below do not turn it again, so
        // they see the state at 1 of 3.
        QTRY_COMPARE(work->count(), 1);
        QCOMPARE(dialog->messageLabel()->text(), u"已处理 1 / 3 个文件"_s);
        QVERIFY(shown(dialog->progressBar()));
        // One of three files must fill exactly a third of the bar. Multiplying avoids a rounded
        // division: a maximum of 3 with value 1 passes, while 33 of 100 would not, since 99 is not
        // 100.
        QCOMPARE(dialog->progressBar()->value() * 3, dialog->progressBar()->maximum());
        QVERIFY(shown(dialog->cancelButton()));

        QCoro::waitFor(running);
        QCOMPARE(dialog->messageLabel()->text(), u"处理完成，共 3 个文件，已准备好上传！"_s);
        QCOMPARE(dialog->mark()->kind(), ProcessingMark::Kind::Done);
        QVERIFY(!shown(dialog->progressBar()));
        QVERIFY(!shown(dialog->cancelButton()));
        QVERIFY(shown(dialog->startButton()));

        // A click beside the card does nothing.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(dialog->isVisible());

        QSignalSpy routes(&m_events, &AppEvents::routeRequested);
        QTest::mouseClick(dialog->startButton(), Qt::LeftButton);
        answer = QCoro::waitFor(closing);
        QCOMPARE(answer, true);
        // The message counts 3 processed files but only 2 results remain, so the two numbers are
        // not interchangeable. Of the three inputs, b.bmp is the one that is not a .jpg.
        QCOMPARE(work->results().size(), 2);

        // "开始上传" leaves the upload notice, whose link opens the in-progress transfer list.
        const QList<Toast *> toasts = Toast::activeToasts(m_window.get());
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first()->text(), u"已添加至上传列表"_s);
        QVERIFY(toasts.first()->actionButton());
        QTest::mouseClick(toasts.first()->actionButton(), Qt::LeftButton);
        QCOMPARE(routes.count(), 1);
        QCOMPARE(routes.first().at(0).toString(), u"transferList"_s);
        QVERIFY(routes.first().at(1).value<AppEvents::Query>().isEmpty());
    }

    void cancelDropsEverythingAndCloses() {
        auto work = processing({file(u"a.jpg"_s), file(u"b.jpg"_s), file(u"c.jpg"_s)});
        auto *dialog = new PickedImagesDialog(m_window.get(), m_events, *work);
        auto closing = OverlayDialog::run(dialog);
        auto running = work->run();
        // Cancelling after the first of three files means there is partial work to drop, not just
        // an unstarted run.
        QTRY_COMPARE(work->count(), 1);
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QCOMPARE(QCoro::waitFor(closing), false);
        // The dialog may close before the run has wound down. Waiting here lets the run end before
        // its results are checked and before `work` leaves scope.
        QCoro::waitFor(running);
        QVERIFY(work->results().isEmpty());
        QVERIFY(m_preview.value().isEmpty());
        QVERIFY(Toast::activeToasts(m_window.get()).isEmpty());
    }

    void failureShowsTheErrorMarkAndOnlyCancel() {
        // The second path is never created on disk. One unreadable file is enough to fail the
        // whole run, although a.jpg exists.
        auto work = processing({file(u"a.jpg"_s), m_dir.filePath(u"missing.jpg"_s)});
        auto *dialog = new PickedImagesDialog(m_window.get(), m_events, *work);
        auto closing = OverlayDialog::run(dialog);
        QCoro::waitFor(work->run());
        QCOMPARE(dialog->messageLabel()->text(), u"处理失败，请重试！"_s);
        QCOMPARE(dialog->mark()->kind(), ProcessingMark::Kind::Failed);
        QVERIFY(shown(dialog->cancelButton()));
        QVERIFY(!shown(dialog->startButton()));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QCOMPARE(QCoro::waitFor(closing), false);
    }
};

TW_TEST_WIDGETS_MAIN(PickedImagesDialogTest)
#include "tst_pickedImagesDialog.moc"
