// `quorvane --edit-image FILE` against the real host window and plug-ins: the editor opens over
// the window without any store or service, "完成" writes the export beside the picture, and the
// window (so the program) closes once the editor has.
#include "controls/dialogs/confirmDialog.h"
#include "controls/image_editor/customImageEditor.h"
#include "hostapi/pluginRegistry.h"
#include "hostapi/windowFrame.h"
#include "main.h"
#include "mainWindow.h"
#include "pluginRegistration.h"
#include "utils/windowShape.h"

#include "testEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

ConfirmDialog *visibleConfirmation() {
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<ConfirmDialog *>(top); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// A grey picture in a folder of its own, and the host program's window and plug-ins with the
// module's start-up given "--edit-image" and the picture.
struct LaunchUnderTest {
    explicit LaunchUnderTest(const QString &name) {
        QImage picture(900, 600, QImage::Format_RGB32);
        picture.fill(Qt::lightGray);
        file = folder.filePath(name);
        if (!picture.save(file))
            qFatal("cannot write the test picture");
        frame = host::registerPlugins(plugins, &window, QString());
        app = std::make_unique<AppMain>(HostHandles{frame, &plugins, QString(), {u"--edit-image"_s, file}});
    }
    ~LaunchUnderTest() { app.reset(); }

    QTemporaryDir folder;
    QString file;
    host::MainWindow window;
    hostapi::PluginRegistry plugins;
    hostapi::WindowFrame *frame = nullptr;
    QSignalSpy closed{&window, &host::MainWindow::closed};
    std::unique_ptr<AppMain> app;
};

} // namespace

class EditImageLaunchTest : public QObject {
    Q_OBJECT

private slots:
    void editsALocalPictureAndWritesTheExportBesideIt() {
        LaunchUnderTest launch(u"look.jpg"_s);
        QVERIFY(QCoro::waitFor(launch.app->main()));

        QTRY_VERIFY(launch.window.isVisible());
        QCOMPARE(launch.frame->size(), WindowShape::shapeOf(WindowShape::Kind::Main).size);
        CustomImageEditor *editor = nullptr;
        QTRY_VERIFY((editor = launch.window.findChild<CustomImageEditor *>()) && editor->isPictureReady());
        QCOMPARE(editor->originImage(), launch.file);
        const QString exported = launch.folder.filePath(u"look-edited.png"_s);
        QCOMPARE(editor->savePath(), exported);
        // Nothing of the client's own data was opened or written.
        QVERIFY(!QFile::exists(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                               u"/preferences.sqlite"_s));

        QTest::mouseClick(editor->findChild<QAbstractButton *>(u"toolBrush"_s), Qt::LeftButton);
        QTest::mouseClick(editor->window()->windowHandle(), Qt::LeftButton, {},
                          editor->mapTo(editor->window(), QPoint(300, 200)));
        QTest::mouseClick(editor->findChild<QAbstractButton *>(u"editorDone"_s), Qt::LeftButton);
        ConfirmDialog *question = nullptr;
        QTRY_VERIFY((question = visibleConfirmation()));
        QTest::mouseClick(question->confirmButton(), Qt::LeftButton);

        QTRY_COMPARE(launch.closed.count(), 1);
        const QImage written(exported, "PNG");
        QVERIFY(!written.isNull());
        QCOMPARE(written.width(), launch.frame->size().width());
        QCOMPARE(written.pixelColor(300, 200), QColor(Qt::red));
    }

    void theBackArrowEndsWithoutAFile() {
        LaunchUnderTest launch(u"keep.png"_s);
        QVERIFY(QCoro::waitFor(launch.app->main()));
        CustomImageEditor *editor = nullptr;
        QTRY_VERIFY((editor = launch.window.findChild<CustomImageEditor *>()) && editor->isVisible());
        QTest::mouseClick(editor->findChild<QAbstractButton *>(u"editorBack"_s), Qt::LeftButton);
        QTRY_COMPARE(launch.closed.count(), 1);
        QVERIFY(!QFile::exists(launch.folder.filePath(u"keep-edited.png"_s)));
    }
};

TW_TEST_WIDGETS_MAIN(EditImageLaunchTest)
#include "tst_editImageLaunch.moc"
