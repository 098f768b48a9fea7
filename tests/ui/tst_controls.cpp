/*
 * Drives the controls with synthetic mouse, keyboard, input method and context menu events, then
 * checks their state, emitted signals, geometry and painted pixels. Before each test row init()
 * builds a fresh visible window, which parents the controls under test, and cleanup() destroys it,
 * so rows share no widgets. Table-driven tests pair a _data() slot that fills the rows with a slot
 * of the same name that fetches the columns. Signal spies separate what the user did from what
 * code set, since several controls must report only the former. Values that settle after the event
 * loop has run are polled with the QTRY_ macros, while plain checks demand an immediate result.
 */
#include "controls/autoUnfocusTextField.h"
#include "controls/customContextMenuArea.h"
#include "controls/customHorizontalRadio.h"
#include "controls/customTabView.h"
#include "controls/dashBorder.h"
#include "controls/sortMenus.h"
#include "controls/theme.h"

#include "testEnvironment.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::Literals::StringLiterals;

// Qt Test finds the tests through the meta-object and runs the private slots in declaration order,
// so a helper must stay outside that section or it would run as a test.
class ControlsTest : public QObject {
    Q_OBJECT

private:
    // Owns the controls that the tests create with plain new: deleting the window deletes its
    // children.
    std::unique_ptr<QWidget> m_window;

    // Returns a shown view owned by m_window, with tabs of 80 to 240 pixels. The 400 ms animation
    // means callers should poll for geometry or set the duration to 0 first.
    CustomTabView *makeTabView(int tabs, int width) {
        auto *view = new CustomTabView(m_window.get());
        view->setTabWidthRange(80, 240);
        view->setAnimationDuration(400);
        for (int i = 0; i < tabs; ++i) {
            auto *body = new QLabel(u"page %1"_s.arg(i));
            body->setObjectName(u"body%1"_s.arg(i));
            view->addTab(u"标签%1"_s.arg(i), body);
        }
        // The window has no layout here, so the size must be set by hand; the requested width is
        // what decides how much room the tabs share.
        view->setGeometry(0, 0, width, 300);
        // A child added to a window that is already visible stays hidden until it is shown
        // explicitly.
        view->show();
        return view;
    }

private slots:
    // Runs once before the first test, so the colour and font checks see the themed application.
    void initTestCase() { Theme::apply(*qApp); }

    void init() {
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 500);
        m_window->show();
        // Child widgets count as visible only when their window is, so nothing may be tested
        // before this. A failure here skips the test function.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // hasFocus() is true only in the active window; the text field test depends on this.
        QApplication::setActiveWindow(m_window.get());
    }
    // Runs after the test function has returned, so local objects such as a QMenu are gone before
    // the widgets are destroyed.
    void cleanup() { m_window.reset(); }

    void tabWidthsAreEqualAndBounded_data() {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("viewWidth");
        QTest::addColumn<int>("expectedWidth");
        QTest::addColumn<bool>("scrollButtons");
        // The expected width is the view width divided by the tabs, held within 80 to 240: 900 / 3
        // = 300 becomes 240, 800 / 5 = 160 stays, 800 / 10 = 80 just fits. With 12 tabs the share
        // of 66 is raised to 80, and 960 pixels no longer fit in 800, so scroll buttons appear.
        QTest::newRow("few tabs stop at the maximum") << 3 << 900 << 240 << false;
        QTest::newRow("share the room") << 5 << 800 << 160 << false;
        QTest::newRow("exactly the minimum fits") << 10 << 800 << 80 << false;
        QTest::newRow("too many scroll at the minimum") << 12 << 800 << 80 << true;
    }
    void tabWidthsAreEqualAndBounded() {
        QFETCH(int, tabs);
        QFETCH(int, viewWidth);
        QFETCH(int, expectedWidth);
        QFETCH(bool, scrollButtons);
        CustomTabView *view = makeTabView(tabs, viewWidth);
        QTRY_COMPARE(view->scrollButtonsVisible(), scrollButtons);
        // Polling outlasts the 400 ms animation. Once the common width has settled, the single
        // tabs can be compared without waiting.
        QTRY_COMPARE(view->tabWidth(), expectedWidth);
        for (int i = 0; i < tabs; ++i)
            QCOMPARE(view->tabRect(i).width(), expectedWidth);
        QCOMPARE(view->strip()->height(), CustomTabView::stripHeight);
        // The light line right below the strip.
        const QImage image = view->grab().toImage();
        // Rows 0 to stripHeight - 1 belong to the strip, so row stripHeight is the first one below
        // it. Alpha is compared as well.
        QCOMPARE(image.pixelColor(viewWidth / 2, CustomTabView::stripHeight).rgba(),
                 CustomTabView::lineColor);
    }

    void scrollButtonsBringHiddenTabsIntoView() {
        CustomTabView *view = makeTabView(14, 600);
        // Without animation each click takes effect at once, so the positions below can be read
        // directly.
        view->setAnimationDuration(0);
        // 14 tabs need at least 14 * 80 = 1120 pixels, far more than the 600 available.
        QTRY_VERIFY(view->scrollButtonsVisible());
        auto *right = view->findChild<QToolButton *>(u"scrollRightButton"_s);
        auto *left = view->findChild<QToolButton *>(u"scrollLeftButton"_s);
        QVERIFY(!left->isEnabled());
        QVERIFY(right->isEnabled());
        const int lastRight = view->tabRect(13).right();
        QVERIFY(lastRight > view->strip()->width());
        // The count is an upper bound, not the exact number of steps: once the end is reached the
        // button is disabled and further clicks do nothing.
        for (int i = 0; i < 20; ++i)
            QTest::mouseClick(right, Qt::LeftButton);
        // QRect::right() is the last pixel inside the rectangle, hence the - 1. Equality also
        // proves that scrolling stops at the end instead of leaving an empty gap.
        QCOMPARE(view->tabRect(13).right(), view->strip()->width() - 1);
        QVERIFY(!right->isEnabled());
        QVERIFY(left->isEnabled());
        // Selecting a tab from code scrolls it back into view.
        view->setCurrentIndex(1);
        // Tab 1 was hidden to the left, so the view scrolls just far enough to put its left edge
        // at the start of the strip.
        QCOMPARE(view->tabRect(1).left(), 0);
    }

    void clickSelectsTabAndReportsIt() {
        CustomTabView *view = makeTabView(3, 900);
        QSignalSpy selected(view, &CustomTabView::tabSelected);
        QSignalSpy changed(view, &CustomTabView::currentChanged);
        // tabRect() is in strip coordinates, so the click must go to the strip and not to the
        // view.
        QTest::mouseClick(view->strip(), Qt::LeftButton, {}, view->tabRect(2).center());
        QCOMPARE(view->currentIndex(), 2);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.first().first().toInt(), 2);
        QVERIFY(view->tabBody(2)->isVisible());
        QVERIFY(!view->tabBody(0)->isVisible());
        // Clicking the current tab again is no new selection.
        QTest::mouseClick(view->strip(), Qt::LeftButton, {}, view->tabRect(2).center());
        QCOMPARE(selected.count(), 1);
        // Code changes the tab without reporting a user selection.
        view->setCurrentIndex(1);
        QCOMPARE(selected.count(), 1);
        // One change came from the first click and one from setCurrentIndex(1); the repeated click
        // added none.
        QCOMPARE(changed.count(), 2);
        // The run of four spaces must come back unchanged, not collapsed into one.
        view->setTabTitle(1, u"已选    3张"_s);
        QCOMPARE(view->tabTitle(1), u"已选    3张"_s);
    }

    void controlNumberSelectsTab_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expectedIndex");
        QTest::addColumn<int>("selections");
        QTest::newRow("ctrl+1") << int(Qt::Key_1) << 0 << 0; // already current
        QTest::newRow("ctrl+2") << int(Qt::Key_2) << 1 << 1;
        QTest::newRow("ctrl+4") << int(Qt::Key_4) << 3 << 1;
        // Ctrl+N means index N - 1, so this asks for index 8 of 4 tabs: the current tab stays and
        // nothing is reported.
        QTest::newRow("ctrl+9 beyond the tabs") << int(Qt::Key_9) << 0 << 0;
    }
    void controlNumberSelectsTab() {
        QFETCH(int, key);
        QFETCH(int, expectedIndex);
        QFETCH(int, selections);
        CustomTabView *view = makeTabView(4, 900);
        // Focus sits in a sibling of the view, so the test passes only if the shortcut works
        // across the window and not just inside the view.
        auto *focusHolder = new QLineEdit(m_window.get());
        focusHolder->move(0, 400);
        focusHolder->show();
        focusHolder->setFocus();
        QSignalSpy selected(view, &CustomTabView::tabSelected);
        QTest::keyClick(focusHolder, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(view->currentIndex(), expectedIndex);
        QCOMPARE(selected.count(), selections);
    }

    void trailingControlsSitRightOfTheTabs() {
        CustomTabView *view = makeTabView(3, 900);
        auto *upload = new QPushButton(u"上传"_s);
        view->addTrailingWidget(upload);
        QTRY_VERIFY(upload->isVisible());
        // mapTo() requires the view to be an ancestor, so addTrailingWidget() must have taken the
        // parentless button into its own widget tree.
        const QPoint uploadLeft = upload->mapTo(view, QPoint(0, 0));
        QVERIFY(uploadLeft.x() >= view->strip()->geometry().right());
        QVERIFY(uploadLeft.y() < CustomTabView::stripHeight);
        // The button's room has to come from somewhere: either the tabs drop below their 240
        // maximum or the strip gets less than the full 900.
        QVERIFY(view->tabWidth() < 240 || view->strip()->width() < 900);
    }

    void contextMenuOpensAtPointer_data() {
        QTest::addColumn<bool>("longPress");
        QTest::newRow("right click") << false;
        QTest::newRow("long press") << true;
    }
    void contextMenuOpensAtPointer() {
        QFETCH(bool, longPress);
        QMenu menu;
        menu.addAction(u"下载"_s);
        auto *inner = new QLabel(u"图片"_s);
        inner->setMinimumSize(200, 120);
        auto *area = new CustomContextMenuArea(inner, &menu, m_window.get());
        area->setLongPressMs(300);
        area->move(50, 50);
        area->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QSignalSpy requested(area, &CustomContextMenuArea::menuRequested);
        const QPoint local(30, 40);
        if (longPress) {
            QTest::mousePress(inner, Qt::LeftButton, {}, local);
            // Half of the 300 ms limit: a request now would be too early. The button stays down
            // until the request has arrived, so it is the holding that triggers it, not the
            // release.
            QTest::qWait(150);
            QCOMPARE(requested.count(), 0);
            QTRY_COMPARE(requested.count(), 1);
            QTest::mouseRelease(inner, Qt::LeftButton, {}, local);
        } else {
            // The event goes to the inner label, where a real right click would land, and the area
            // has to pick it up from there.
            QContextMenuEvent event(QContextMenuEvent::Mouse, local, inner->mapToGlobal(local));
            QApplication::sendEvent(inner, &event);
            // Read straight after sendEvent(), so the menu must open without blocking; a nested
            // exec() would not return until the menu closed.
            QCOMPARE(requested.count(), 1);
        }
        QCOMPARE(requested.first().first().toPoint(), inner->mapToGlobal(local));
        QTRY_VERIFY(menu.isVisible());
        // Qt shifts a popup that would leave the screen, so equality also needs the menu to fit at
        // this point.
        QCOMPARE(menu.pos(), inner->mapToGlobal(local));
        menu.hide();
    }

    void shortPressOrDragIsNoLongPress() {
        QMenu menu;
        menu.addAction(u"删除"_s);
        auto *inner = new QLabel(u"图片"_s);
        inner->setMinimumSize(200, 120);
        auto *area = new CustomContextMenuArea(inner, &menu, m_window.get());
        area->setLongPressMs(200);
        area->show();
        QSignalSpy requested(area, &CustomContextMenuArea::menuRequested);
        QTest::mousePress(inner, Qt::LeftButton, {}, QPoint(10, 10));
        // The last argument delays the release by 50 ms, well under the 200 ms limit.
        QTest::mouseRelease(inner, Qt::LeftButton, {}, QPoint(10, 10), 50);
        QTest::mousePress(inner, Qt::LeftButton, {}, QPoint(10, 10));
        // The second press stays down but moves 50 pixels, which must cancel it as a drag.
        QTest::mouseMove(inner, QPoint(60, 10));
        // Longer than the 200 ms limit, so a timer left running by either press would fire here
        // and be counted.
        QTest::qWait(350);
        QTest::mouseRelease(inner, Qt::LeftButton, {}, QPoint(60, 10));
        QCOMPARE(requested.count(), 0);
        QVERIFY(!menu.isVisible());
    }

    void horizontalRadioChoosesByRadioOrLabel_data() {
        QTest::addColumn<int>("clicked");
        QTest::addColumn<bool>("onLabel");
        QTest::newRow("营业时间 radio") << 1 << false;
        QTest::newRow("营业时间 label") << 1 << true;
        QTest::newRow("不营业时间 label") << 0 << true;
    }
    void horizontalRadioChoosesByRadioOrLabel() {
        QFETCH(int, clicked);
        QFETCH(bool, onLabel);
        // Starts on the other choice, so the click is a real change: for clicked 0 the radio
        // begins at 1.
        auto *radio = new CustomHorizontalRadio(clicked == 0 ? 1 : 0, m_window.get());
        radio->show();
        QCOMPARE(radio->radio(0)->text(), u"不营业时间"_s);
        QCOMPARE(radio->radio(1)->text(), u"营业时间"_s);
        QSignalSpy selected(radio, &CustomHorizontalRadio::valueSelected);
        QRadioButton *button = radio->radio(clicked);
        // The indicator sits at the left, the label to its right.
        const QPoint where =
            onLabel ? QPoint(button->width() - 8, button->height() / 2) : QPoint(8, button->height() / 2);
        QTest::mouseClick(button, Qt::LeftButton, {}, where);
        QCOMPARE(radio->value(), clicked);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.first().first().toInt(), clicked);
        // Setting the value from code moves the choice but must not count as a user selection, so
        // the spy stays at 1.
        radio->setValue(1 - clicked);
        QCOMPARE(radio->value(), 1 - clicked);
        QCOMPARE(selected.count(), 1);
    }

    void chosenRadioIsDrawnInAccent() {
        auto *radio = new CustomHorizontalRadio(1, m_window.get());
        radio->move(100, 100);
        radio->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTest::mouseMove(m_window.get(), QPoint(800, 450)); // no hover highlight
        auto countAccent = [](QWidget *w) {
            const QImage image = w->grab().toImage();
            int accentPixels = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    // Each channel may be off by up to 23 to allow for smoothed edges: red 0x7E is
                    // 126, so 103 to 149 is accepted.
                    const QColor c = image.pixelColor(x, y);
                    if (qAbs(c.red() - 0x7E) < 24 && qAbs(c.green() - 0x91) < 24 &&
                        qAbs(c.blue() - 0xFA) < 24)
                        ++accentPixels;
                }
            return accentPixels;
        };
        QVERIFY(countAccent(radio->radio(1)) > 20);
        QCOMPARE(countAccent(radio->radio(0)), 0);
        // Only the order of the weights is checked, so the theme may change the actual values.
        QVERIFY(radio->radio(1)->font().weight() > radio->radio(0)->font().weight());
        radio->setValue(0);
        QVERIFY(radio->radio(0)->font().weight() > radio->radio(1)->font().weight());
    }

    void textFieldReportsChangesAndGivesUpFocus() {
        auto *field = new AutoUnfocusTextField(u"日程名称"_s, m_window.get());
        auto *elsewhere = new QLabel(u"空白处"_s, m_window.get());
        field->setGeometry(10, 10, 300, 60);
        elsewhere->setGeometry(10, 200, 300, 60);
        field->show();
        elsewhere->show();
        QCOMPARE(field->label()->text(), u"日程名称"_s);
        QSignalSpy changed(field, &AutoUnfocusTextField::textChanged);
        QSignalSpy submitted(field, &AutoUnfocusTextField::submitted);

        field->lineEdit()->setFocus();
        QTRY_VERIFY(field->lineEdit()->hasFocus());
        // Key clicks cannot produce these characters, so they arrive as an input method commit,
        // the way a real input method delivers them.
        QInputMethodEvent typed;
        typed.setCommitString(u"拍摄"_s);
        QApplication::sendEvent(field->lineEdit(), &typed);
        QTest::keyClick(field->lineEdit(), Qt::Key_A);
        // The two committed characters count as one change and the key as the second.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().first().toString(), u"拍摄a"_s);
        QTest::mouseClick(field->lineEdit(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(field->lineEdit()->hasFocus());
        // A plain label takes no focus when clicked, so the field itself must notice the click
        // outside and let go.
        QTest::mouseClick(elsewhere, Qt::LeftButton);
        QVERIFY(!field->lineEdit()->hasFocus());

        field->lineEdit()->setFocus();
        QTRY_VERIFY(field->lineEdit()->hasFocus());
        QTest::keyClick(field->lineEdit(), Qt::Key_Return);
        QVERIFY(!field->lineEdit()->hasFocus());
        // The spy has been watching from the start, so a count of 1 also shows that losing focus
        // to the outside click submitted nothing.
        QCOMPARE(submitted.count(), 1);
        QCOMPARE(submitted.first().first().toString(), u"拍摄a"_s);
    }

    void sortMenusReportChoicesAndShowTheSort_data() {
        QTest::addColumn<bool>("atPointer");
        QTest::newRow("menus below their buttons") << false;
        QTest::newRow("menus at the pointer") << true;
    }
    void sortMenusReportChoicesAndShowTheSort() {
        QFETCH(bool, atPointer);
        auto *row = new QHBoxLayout(m_window.get());
        QStringList added;
        // SortMenus gets its buttons through this callback, which leaves their place in the layout
        // to the owner. The names are recorded to check the order of creation.
        const auto addButton = [&](const QString &name) {
            added << name;
            auto *button = new QToolButton(m_window.get());
            button->setObjectName(name);
            row->addWidget(button);
            return button;
        };
        const SortMenus::Placement placement =
            atPointer ? SortMenus::Placement::AtPointer : SortMenus::Placement::BelowButton;
        // Each pair holds the key that is reported and the text for the user.
        SortMenus sort(addButton, {{u"updatetime"_s, u"修改时间"_s}, {u"price"_s, u"价格"_s}},
                       {placement, false}, m_window.get());
        QCOMPARE(added, (QStringList{u"sortDirectionButton"_s, u"sortFieldButton"_s}));
        auto *fieldMenu = m_window->findChild<QMenu *>(u"sortFieldMenu"_s);
        auto *directionMenu = m_window->findChild<QMenu *>(u"sortDirectionMenu"_s);
        QVERIFY(fieldMenu && directionMenu);
        // Below the button, the menu is attached to the button and Qt opens it. At the pointer, no
        // menu is attached, so a click has to open it, as checked next.
        QCOMPARE(sort.fieldButton()->menu(), atPointer ? nullptr : fieldMenu);
        QCOMPARE(sort.directionButton()->menu(), atPointer ? nullptr : directionMenu);
        if (atPointer) {
            sort.fieldButton()->click();
            QTRY_VERIFY(fieldMenu->isVisible());
            fieldMenu->hide();
        }

        sort.show(u"asc"_s, u"price"_s, u"按照价格升序"_s);
        QCOMPARE(sort.fieldButton()->text(), u"按照价格升序"_s);
        QCOMPARE(sort.directionButton()->toolTip(), u"升序"_s);
        QVERIFY(!sort.directionButton()->icon().isNull());
        const QList<QAction *> fields = fieldMenu->actions();
        QCOMPARE(fields.size(), 3); // the two fields and a closing separator
        QVERIFY(!fields[0]->isChecked());
        QVERIFY(fields[1]->isChecked());
        // The first direction action is ascending and the second, triggered below, is descending.
        QVERIFY(directionMenu->actions()[0]->isChecked());

        // A choice is only reported: the owner's state decides what show() puts up next.
        QSignalSpy types(&sort, &SortMenus::sortTypeChosen);
        QSignalSpy chosenFields(&sort, &SortMenus::sortFieldChosen);
        directionMenu->actions()[1]->trigger();
        fields[0]->trigger();
        QCOMPARE(types.count(), 1);
        QCOMPARE(types.first().first().toString(), u"desc"_s);
        QCOMPARE(chosenFields.count(), 1);
        QCOMPARE(chosenFields.first().first().toString(), u"updatetime"_s);
        // The text is still the one passed to show(), although another field has just been picked.
        QCOMPARE(sort.fieldButton()->text(), u"按照价格升序"_s);
    }

    void dashBorderDrawsDashesAroundItsChild() {
        auto *child = new QWidget;
        child->setFixedSize(100, 60);
        auto *border = new DashBorder(child, m_window.get());
        border->setColor(Qt::red);
        border->setStrokeWidth(2);
        border->setDashPattern(6, 4);
        // Square corners keep the top edge straight over its full length, which the pixel scan
        // relies on.
        border->setRadius(0);
        border->setPadding(4);
        border->adjustSize();
        border->show();
        // The inset is stroke plus padding, 2 + 4 = 6 on each side, so the 100 by 60 child gives
        // 112 by 72.
        QCOMPARE(child->geometry().topLeft(), QPoint(6, 6));
        QCOMPARE(border->size(), QSize(112, 72));
        QImage image(border->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // Passing only DrawChildren leaves out the window background, so gaps and the area under
        // the child keep the transparent fill.
        border->render(&image, {}, {}, QWidget::DrawChildren);
        // Along the top edge red dashes alternate with gaps.
        int red = 0, gaps = 0;
        // Scans 90 pixels clear of the corners. A 6 to 4 pattern gives about 54 red and 36 empty;
        // the lower limits leave room for half-covered pixels at dash ends, which count as
        // neither.
        for (int x = 10; x < 100; ++x) {
            const QColor c = image.pixelColor(x, 0);
            if (c.red() > 200 && c.alpha() > 200)
                ++red;
            else if (c.alpha() < 50)
                ++gaps;
        }
        QVERIFY2(red > 40 && gaps > 25, qPrintable(u"red %1 gaps %2"_s.arg(red).arg(gaps)));
        QCOMPARE(image.pixelColor(56, 36).alpha(), 0); // nothing drawn over the child
    }
};

// Q_OBJECT in a source file needs its generated code included in the same file, after the full
// class, which is why the moc include comes last.
TW_TEST_WIDGETS_MAIN(ControlsTest)
#include "tst_controls.moc"
