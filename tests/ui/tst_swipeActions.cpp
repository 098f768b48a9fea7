// Swiping rows of a painted list with the mouse: a drag to the left reveals the row's actions, a
// click on one runs it, only one row is open, and scrolling, a short drag or a vertical one leave
// every row closed.
#include "chatkit/widgets/swipeActions.h"

#include "testEnvironment.h"

#include <QApplication>
#include <QListView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>

using namespace Qt::StringLiterals;
using chatkit::SwipeActions;

namespace {

// The pane widths in the table of paneWidths hold for this row width only.
constexpr int rowWidth = 300;

// A mouse move has no button of its own, but during a drag the left one has to be among those held
// down. sendEvent delivers at once, so its effect can be checked right after the call.
void moveTo(QWidget *viewport, QPoint pos) {
    QMouseEvent move(QEvent::MouseMove, pos, viewport->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

// A press at `from`, moves in steps of 10 pixels to `to`, a release there.
void drag(QWidget *viewport, QPoint from, QPoint to) {
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // The longer axis decides: 200 pixels to the left make 20 steps, and (-30, 60) makes 6 steps
    // of (-5, 10). A drag shorter than 10 pixels still gets one move.
    const int steps = std::max(1, std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y())) / 10);
    for (int step = 1; step <= steps; ++step)
        moveTo(viewport, from + (to - from) * step / steps);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
}

struct SwipeList {
    QStringListModel model;
    QListView view;
    // Declared last, so it is destroyed before the view it was built on.
    std::unique_ptr<SwipeActions> swipe;
    SwipeList() {
        QStringList rows;
        // Forty rows are more than the 400 pixels of the view can show, which the scrolling test
        // needs.
        for (int i = 0; i < 40; ++i)
            rows << u"会话 %1"_s.arg(i);
        model.setStringList(rows);
        view.setModel(&model);
        view.setUniformItemSizes(true);
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        // The fixed viewport width keeps the rows at 300 pixels whatever the scroll bar takes; the
        // view is 40 pixels wider to leave room for it.
        view.viewport()->setFixedWidth(rowWidth);
        view.resize(rowWidth + 40, 400);
        // Rows with an even number have three actions, odd ones two.
        swipe = std::make_unique<SwipeActions>(view, [](int row) {
            QList<SwipeActions::Action> actions{{u"清除聊天"_s, Qt::red}, {u"置顶"_s, Qt::yellow}};
            if (row % 2 == 0)
                actions.append({u"删除"_s, Qt::red});
            return actions;
        });
        view.show();
    }
    // The rectangle is in viewport coordinates and changes with scrolling, so it has to be asked
    // for again after each scroll.
    QRect row(int r) const { return view.visualRect(model.index(r, 0)); }
    QWidget *viewport() const { return view.viewport(); }
};

} // namespace

class SwipeActionsTest : public QObject {
    Q_OBJECT
private slots:
    void paneWidths_data() {
        QTest::addColumn<int>("actions");
        QTest::addColumn<int>("width");
        QTest::newRow("three") << 3 << 231;
        QTest::newRow("two") << 2 << 150;
        QTest::newRow("none") << 0 << 0;
    }
    void paneWidths() {
        QFETCH(int, actions);
        QFETCH(int, width);
        QCOMPARE(SwipeActions::paneWidth(rowWidth, actions), width);
    }

    void aDragRevealsTheActionsAndAClickRunsOne_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("action");
        QTest::newRow("first of three") << 2 << 0;
        QTest::newRow("last of three") << 2 << 2;
        QTest::newRow("second of two") << 3 << 1;
    }
    void aDragRevealsTheActionsAndAClickRunsOne() {
        QFETCH(int, row);
        QFETCH(int, action);
        SwipeList list;
        QSignalSpy triggered(list.swipe.get(), &SwipeActions::actionTriggered);
        QSignalSpy clicked(&list.view, &QAbstractItemView::clicked);
        const QRect rect = list.row(row);
        // The drag covers 200 pixels, more than half of either pane (231 or 150), so the row stays
        // open on release.
        drag(list.viewport(), rect.center() + QPoint(100, 0), rect.center() + QPoint(-100, 0));
        QVERIFY(list.swipe->isOpen());
        QCOMPARE(list.swipe->openRow(), row);
        const int pane = SwipeActions::paneWidth(rect.width(), row % 2 == 0 ? 3 : 2);
        QCOMPARE(list.swipe->offset(row), pane);
        QVERIFY(clicked.isEmpty()); // a swipe is no tap on the row

        const int count = row % 2 == 0 ? 3 : 2;
        // QRect::right() is the last pixel inside the rectangle, hence the 1. For a row from 0 to
        // 299 with three actions the pane starts at 300 - 231 = 69.
        const int left = rect.right() + 1 - pane;
        // The middle of the button. Action 2 of three lies at 69 + 154 + 38 = 261, within its 77
        // pixels from 223 to 299; action 1 of two lies at 150 + 75 + 37 = 262.
        const QPoint onAction(left + pane * action / count + pane / count / 2, rect.center().y());
        QCOMPARE(list.swipe->actionAt(onAction), action);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, onAction);
        QCOMPARE(triggered.size(), 1);
        QCOMPARE(triggered.first().at(0).toInt(), row);
        QCOMPARE(triggered.first().at(1).toInt(), action);
        // Running an action closes the row, and the click is not passed on to the list as a tap.
        QVERIFY(!list.swipe->isOpen());
        QVERIFY(clicked.isEmpty());
    }

    void gesturesThatOpenNothing_data() {
        QTest::addColumn<QPoint>("by");
        QTest::newRow("too short") << QPoint(-6, 0);
        // Row 2 has three actions and a pane of 231 pixels, so 100 falls short of the half, about
        // 115.
        QTest::newRow("less than half the pane") << QPoint(-100, 0);
        QTest::newRow("to the right") << QPoint(150, 0);
        QTest::newRow("mostly vertical") << QPoint(-30, 60);
    }
    void gesturesThatOpenNothing() {
        QFETCH(QPoint, by);
        SwipeList list;
        const QPoint from = list.row(2).center();
        drag(list.viewport(), from, from + by);
        QVERIFY(!list.swipe->isOpen());
        // The row has to be back at its place; being closed but still shifted would not do.
        QCOMPARE(list.swipe->offset(2), 0);
    }

    void onlyOneRowIsOpen() {
        SwipeList list;
        QSignalSpy triggered(list.swipe.get(), &SwipeActions::actionTriggered);
        QSignalSpy clicked(&list.view, &QAbstractItemView::clicked);
        drag(list.viewport(), list.row(0).center() + QPoint(100, 0), list.row(0).center() - QPoint(100, 0));
        QCOMPARE(list.swipe->openRow(), 0);
        // Row 0 is still open when this drag begins, and opening row 4 has to close it without a
        // tap in between.
        drag(list.viewport(), list.row(4).center() + QPoint(100, 0), list.row(4).center() - QPoint(100, 0));
        QCOMPARE(list.swipe->openRow(), 4);
        QCOMPARE(list.swipe->offset(0), 0);

        // A tap on another row only closes the open one; the next tap is the row's own again.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.row(6).center());
        QVERIFY(!list.swipe->isOpen());
        QVERIFY(clicked.isEmpty());
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.row(6).center());
        QCOMPARE(clicked.size(), 1);
        QVERIFY(triggered.isEmpty());

        // Dragging an open row back to the right closes it.
        const QPoint on = list.row(2).center();
        drag(list.viewport(), on + QPoint(100, 0), on - QPoint(100, 0));
        QCOMPARE(list.swipe->openRow(), 2);
        // The drag starts at x = 20, left of the open pane that begins at 69, and its 120 pixels
        // are more than half the pane. It ends where the pane lay, yet must not run an action.
        drag(list.viewport(), QPoint(20, on.y()), QPoint(140, on.y()));
        QVERIFY(!list.swipe->isOpen());
        QVERIFY(triggered.isEmpty());
    }

    void scrollingOrChangedRowsCloseIt() {
        SwipeList list;
        // The positions are read at each call, so the gesture still hits row 1 after rows have
        // moved.
        const auto open = [&list] {
            drag(list.viewport(), list.row(1).center() + QPoint(100, 0),
                 list.row(1).center() - QPoint(100, 0));
            QVERIFY(list.swipe->isOpen());
        };
        open();
        // An angle delta of -120 is one notch of a common mouse wheel, towards the end of the
        // list.
        QWheelEvent wheel(QPointF(50, 50), list.viewport()->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list.viewport(), &wheel);
        QVERIFY(list.view.verticalScrollBar()->value() > 0);
        QVERIFY(!list.swipe->isOpen());

        // Back to the top, so that row 1 is fully in view again for the next drag.
        list.view.verticalScrollBar()->setValue(0);
        open();
        // Inserting at the top moves the open row from 1 to 2. The open state is tied to a row
        // number and has to be dropped, or the actions would show on the wrong row.
        list.model.insertRows(0, 1);
        QVERIFY(!list.swipe->isOpen());
        QCOMPARE(list.swipe->offset(1), 0);
    }
};

TW_TEST_WIDGETS_MAIN(SwipeActionsTest)
#include "tst_swipeActions.moc"
