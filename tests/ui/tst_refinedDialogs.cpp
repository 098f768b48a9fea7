/*
 * Runs two overlay dialogs over a throwaway parent window and checks what ends them. The tests
 * start a dialog with OverlayDialog::run, keep the task it returns and wait for the dialog to be
 * visible before sending input. That task becoming ready is the sign that the dialog has finished.
 */
#include "pages/orderPages/refinedDialogs.h"

#include "testEnvironment.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

class RefinedDialogsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QWidget> m_window;

private slots:
    void init() {
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 600);
        m_window->show();
    }
    void cleanup() { m_window.reset(); }

    // Neither Esc nor a click beside it closes the sync dialog; only its owner does.
    void syncDialogCannotBeDismissed() {
        auto *dialog = new SyncProgressDialog(m_window.get(), u"图片同步中..."_s);
        // Turns null if the dialog is deleted, so the check after the key and the click fails
        // instead of reading freed memory.
        QPointer<SyncProgressDialog> alive(dialog);
        auto running = OverlayDialog::run(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->message()->text(), u"图片同步中..."_s);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        // Lets a queued close run first, so a dismissal that is not immediate is still caught
        // below.
        QCoreApplication::processEvents();
        QVERIFY(alive && dialog->isVisible());
        QVERIFY(!running.isReady());
        dialog->finishWith(std::nullopt);
        QTRY_VERIFY(running.isReady());
    }

    void titledAlertClosesWithItsButton() {
        auto *dialog = new TitledAlertDialog(m_window.get(), u"同步失败"_s, u"请检查网络连接"_s, u"确定"_s);
        auto running = OverlayDialog::run(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QLabel *>(u"dialogTitle"_s)->text(), u"同步失败"_s);
        QCOMPARE(dialog->findChild<QLabel *>(u"dialogText"_s)->text(), u"请检查网络连接"_s);
        auto *button = dialog->findChild<QPushButton *>(u"dialogButton"_s);
        QCOMPARE(button->text(), u"确定"_s);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(running.isReady());
    }
};

TW_TEST_WIDGETS_MAIN(RefinedDialogsTest)
#include "tst_refinedDialogs.moc"
