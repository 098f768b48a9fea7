/*
 * Drives the update dialogs through DialogVersionUpdateUi as a caller would: open, report
 * progress, close, ask for confirmation, show an error. The widgets are then read back from the
 * dialog or found beneath a parent window that is new for each test. Dialogs appear and vanish
 * through the event loop, so those checks retry instead of looking once. Closing the progress
 * dialog and ending the download are independent, and the interface must accept reports after the
 * dialog is gone.
 */
#include "controls/dialogs/confirmDialog.h"
#include "controls/dialogs/toast.h"
#include "controls/versionUpdateDialogs.h"

#include "testEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

class VersionDialogsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;

private slots:
    void init() {
        // A fresh parent for each test and data row keeps leftover dialogs and toasts out of the
        // next one. It has to be shown, since a child widget does not count as visible under a
        // hidden parent.
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 600);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup() { m_window.reset(); }

    void progressTextHasOneDecimal_data() {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("text");
        // A total of zero must give 0.0% and not a division by zero.
        QTest::newRow("start") << qint64(0) << qint64(0) << u"下载进度：0.0%"_s;
        QTest::newRow("an eighth") << qint64(1) << qint64(8) << u"下载进度：12.5%"_s;
        QTest::newRow("a third") << qint64(1) << qint64(3) << u"下载进度：33.3%"_s;
        QTest::newRow("complete") << qint64(4096) << qint64(4096) << u"下载进度：100.0%"_s;
        // A negative total means the length is unknown, so the amount is shown instead: 1572864 /
        // (1024 * 1024) = 1.5.
        QTest::newRow("no length announced") << qint64(1572864) << qint64(-1) << u"下载进度：已下载 1.5 MB"_s;
    }
    void progressTextHasOneDecimal() {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(QString, text);
        QCOMPARE(DownloadProgressDialog::progressText(received, total), text);
    }

    void progressDialogFollowsTheDownloadAndCancelOnlyCloses() {
        DialogVersionUpdateUi ui(m_window.get());
        ui.openProgress();
        // QPointer turns null when the dialog is deleted, so the later checks on it prove
        // destruction and not merely hiding.
        QPointer<DownloadProgressDialog> dialog = ui.progressDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
        QVERIFY(
            std::any_of(labels.cbegin(), labels.cend(), [](QLabel *l) { return l->text() == u"下载更新"; }));
        QCOMPARE(dialog->cancelButton()->text(), u"取消"_s);

        ui.updateProgress(250, 1000);
        QCOMPARE(dialog->progressLabel()->text(), u"下载进度：25.0%"_s);
        QCOMPARE(dialog->bar()->value(), 250);
        ui.updateProgress(10, -1);
        QCOMPARE(dialog->bar()->maximum(), 0); // a busy bar without a length

        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        // The download goes on: later reports and the final close meet no dialog and do no harm.
        ui.updateProgress(1000, 1000);
        ui.closeProgress();
        QVERIFY(!ui.progressDialog());
    }

    void closeProgressClosesAnOpenDialog() {
        DialogVersionUpdateUi ui(m_window.get());
        ui.openProgress();
        QPointer<DownloadProgressDialog> dialog = ui.progressDialog();
        QTRY_VERIFY(dialog && dialog->isVisible());
        ui.closeProgress();
        QTRY_VERIFY(!dialog);
    }

    void aForcedOfferHasNoCancel() {
        DialogVersionUpdateUi ui(m_window.get());
        // The task is kept while the dialog is open; awaiting it here would block before the
        // button could be clicked.
        auto answer = ui.confirm(u"检测到新版本"_s, true);
        ConfirmDialog *dialog = nullptr;
        // The assignment is intended: the search is repeated until the dialog exists, and the last
        // result is kept.
        QTRY_VERIFY((dialog = m_window->findChild<ConfirmDialog *>()));
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY(!dialog->cancelButton()->isVisible());
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QCOMPARE(QCoro::waitFor(std::move(answer)), std::optional<bool>(true));
    }

    void errorsAreShownAsToasts() {
        DialogVersionUpdateUi ui(m_window.get());
        ui.showErrorToast(u"下载失败，请重试！"_s);
        const QList<Toast *> toasts = Toast::activeToasts(m_window.get());
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first()->text(), u"下载失败，请重试！"_s);
    }
};

TW_TEST_WIDGETS_MAIN(VersionDialogsTest)
#include "tst_versionDialogs.moc"
