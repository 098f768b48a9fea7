#include "composition/appComposition.h"
#include "pages/file/filePage.h"
#include "provider/common/appEvents.h"
#include "provider/file/filePageState.h"

#include "testEnvironment.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

class FilePageTest : public QObject {
    Q_OBJECT

private slots:
    void showsFixedCountAndEmptyList() {
        AppEvents events;
        const std::unique_ptr<FilePage> owner(createFilePage(events));
        FilePage &page = *owner;
        page.show();
        QCOMPARE(page.findChild<QLabel *>(u"fileCount"_s)->text(), u"共10项"_s);
        QCOMPARE(page.findChild<QListWidget *>(u"fileList"_s)->count(), 0);
        QVERIFY(page.state().breadcrumbs().isEmpty());
        QCOMPARE(page.findChild<QToolButton *>(u"fileSort"_s)->text(), u"按照修改时间降序"_s);
    }

    void sortLabels_data() {
        QTest::addColumn<QString>("fieldText");
        QTest::addColumn<QString>("typeText");
        QTest::addColumn<QString>("label");
        QTest::newRow("title asc") << u"资源名称"_s << u"升序"_s << u"按照名称升序"_s;
        QTest::newRow("title desc") << u"资源名称"_s << u"降序"_s << u"按照名称降序"_s;
        QTest::newRow("time asc") << u"修改时间"_s << u"升序"_s << u"按照修改时间升序"_s;
        QTest::newRow("time desc") << u"修改时间"_s << u"降序"_s << u"按照修改时间降序"_s;
        QTest::newRow("size asc") << u"文档大小"_s << u"升序"_s << u"按照文档大小升序"_s;
        QTest::newRow("size desc") << u"文档大小"_s << u"降序"_s << u"按照文档大小降序"_s;
    }
    // Choosing in the menu sets the value, relabels the button and moves the check marks.
    void sortLabels() {
        QFETCH(QString, fieldText);
        QFETCH(QString, typeText);
        QFETCH(QString, label);
        AppEvents events;
        const std::unique_ptr<FilePage> owner(createFilePage(events));
        FilePage &page = *owner;
        QMenu *menu = page.sortMenu();
        const auto action = [menu](const QString &text) {
            for (QAction *candidate : menu->actions())
                if (candidate->text() == text)
                    return candidate;
            return static_cast<QAction *>(nullptr);
        };
        QVERIFY(action(fieldText) && action(typeText));
        action(fieldText)->trigger();
        action(typeText)->trigger();
        QCOMPARE(page.findChild<QToolButton *>(u"fileSort"_s)->text(), label);
        int checked = 0;
        for (QAction *candidate : menu->actions())
            checked += candidate->isChecked() ? 1 : 0;
        QCOMPARE(checked, 2);
        QVERIFY(action(fieldText)->isChecked());
        QVERIFY(action(typeText)->isChecked());
    }

    void viewSwitchFlips() {
        AppEvents events;
        const std::unique_ptr<FilePage> owner(createFilePage(events));
        FilePage &page = *owner;
        QVERIFY(!page.state().isGridView());
        page.findChild<QToolButton *>(u"fileView"_s)->click();
        QVERIFY(page.state().isGridView());
        QCOMPARE(page.findChild<QListWidget *>(u"fileList"_s)->viewMode(), QListView::IconMode);
        page.findChild<QToolButton *>(u"fileView"_s)->click();
        QVERIFY(!page.state().isGridView());
    }

    void addMenuHasHeadingsAndEntries() {
        AppEvents events;
        const std::unique_ptr<FilePage> owner(createFilePage(events));
        FilePage &page = *owner;
        QMenu *menu = page.buildAddMenu();
        QStringList texts;
        QList<bool> enabled;
        for (QAction *action : menu->actions()) {
            texts << action->text();
            enabled << action->isEnabled();
        }
        QCOMPARE(texts, (QStringList{u"添加文件"_s, u"上传文件"_s, u"添加到相博"_s, u"上传照片视频"_s,
                                     u"照片文件夹"_s}));
        QCOMPARE(enabled, (QList<bool>{false, true, false, true, true}));
        delete menu;
    }
};

TW_TEST_WIDGETS_MAIN(FilePageTest)
#include "tst_filePage.moc"
