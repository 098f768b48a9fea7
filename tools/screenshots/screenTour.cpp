// Takes the pictures in docs/screens/. It starts the client exactly as quorvane does — the
// host's window and plug-ins, then the module build/out/data/app.so — in this process, walks it
// through its screens against a running sandbox the way a user would (typing, clicking) and saves
// what the (virtual) screen shows over the window, popups included. scripts/screenshots starts the
// sandbox and the virtual screen and runs it.
//
// Only the widgets' object names and the user's actions are used, never the module's classes:
// the pictures show the shipped module, not a test build of the pages.
//
// Adding a screen: append a Shot to `tour()` — what to do from the previous screen, and when the
// new one is complete.

#include "engineWarmUp.h"
#include "hostapi/moduleEntry.h"
#include "mainWindow.h"
#include "moduleLoader.h"
#include "pluginRegistration.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QContextMenuEvent>
#include <QDir>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Account {
    QString phone;
    QString password;
};

// Finds, waits for and acts on the client's widgets by object name.
class Client {
public:
    // A visible widget with this object name, or nullptr.
    template <typename Widget = QWidget> Widget *find(const QString &objectName) const {
        const QWidgetList widgets = QApplication::allWidgets();
        for (QWidget *widget : widgets) {
            if (widget->objectName() == objectName && widget->isVisible())
                if (auto *typed = qobject_cast<Widget *>(widget))
                    return typed;
        }
        return nullptr;
    }

    // A widget with this object name that shows at least partly (not scrolled out of its
    // parents' sight), or nullptr.
    QWidget *findInSight(const QString &objectName) const {
        const QWidgetList widgets = QApplication::allWidgets();
        for (QWidget *widget : widgets) {
            if (widget->objectName() == objectName && widget->isVisible() &&
                !widget->visibleRegion().isEmpty())
                return widget;
        }
        return nullptr;
    }

    bool waitFor(const std::function<bool()> &condition, int timeoutMs = 30'000) const {
        return QTest::qWaitFor(condition, timeoutMs);
    }

    bool type(const QString &field, const QString &text) const {
        auto *edit = find<QLineEdit>(field);
        if (!edit)
            return false;
        edit->setFocus();
        QTest::keyClicks(edit, text);
        return edit->text() == text;
    }

    bool click(const QString &button) const {
        auto *target = find<QAbstractButton>(button);
        if (!target || !target->isEnabled())
            return false;
        QTest::mouseClick(target, Qt::LeftButton);
        return true;
    }

    // Escape, as a user closes a popup.
    bool pressEscape(const QString &popup) const {
        QWidget *target = find(popup);
        if (!target)
            return false;
        QTest::keyClick(target, Qt::Key_Escape);
        return waitFor([this, popup] { return find(popup) == nullptr; });
    }

    // The right-button press a user makes on the item in `row` of a list or grid.
    bool contextClick(const QString &view, int row) const {
        auto *items = find<QAbstractItemView>(view);
        if (!items || !items->model() || items->model()->rowCount() <= row)
            return false;
        const QPoint position = items->visualRect(items->model()->index(row, 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, position, items->viewport()->mapToGlobal(position));
        QApplication::sendEvent(items->viewport(), &event);
        return true;
    }

    // Picks item `index` of a drop-down with the keyboard, as a user without the mouse would.
    bool choose(const QString &comboBox, int index) const {
        auto *combo = find<QComboBox>(comboBox);
        if (!combo || index >= combo->count())
            return false;
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Home);
        for (int step = 0; step < index; ++step)
            QTest::keyClick(combo, Qt::Key_Down);
        return combo->currentIndex() == index;
    }

    bool pressKey(const QString &widget, Qt::Key key, int times = 1) const {
        QWidget *target = find(widget);
        if (!target)
            return false;
        for (int press = 0; press < times; ++press)
            QTest::keyClick(target, key);
        return true;
    }

    // The left-button click a user makes on the item in `row` of a list or grid.
    bool activate(const QString &view, int row) const {
        auto *items = find<QAbstractItemView>(view);
        if (!items || !items->model() || items->model()->rowCount() <= row)
            return false;
        items->scrollTo(items->model()->index(row, 0));
        QCoreApplication::processEvents();
        const QPoint position = items->visualRect(items->model()->index(row, 0)).center();
        QTest::mouseClick(items->viewport(), Qt::LeftButton, {}, position);
        return true;
    }

    // The same click on the item shown as `text`, wherever the list has put it.
    bool activateNamed(const QString &view, const QString &text) const {
        auto *items = find<QAbstractItemView>(view);
        if (!items || !items->model())
            return false;
        const QModelIndexList found =
            items->model()->match(items->model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
        return !found.isEmpty() && activate(view, found.first().row());
    }

    // Scrolls `view` so that the item `fromEnd` rows before its last stands at the top, as a user
    // scrolls back a little.
    bool showAtTop(const QString &view, int fromEnd) const {
        auto *items = find<QAbstractItemView>(view);
        const int count = items && items->model() ? items->model()->rowCount() : 0;
        if (count <= fromEnd)
            return false;
        items->scrollTo(items->model()->index(count - 1 - fromEnd, 0), QAbstractItemView::PositionAtTop);
        return true;
    }

    // A click at the point `where` gives for the rectangle of the item in `row`.
    bool clickItem(const QString &view, int row, const std::function<QPoint(const QRect &)> &where) const {
        auto *items = find<QAbstractItemView>(view);
        if (!items || !items->model() || items->model()->rowCount() <= row)
            return false;
        QTest::mouseClick(items->viewport(), Qt::LeftButton, {},
                          where(items->visualRect(items->model()->index(row, 0))));
        return true;
    }

    // A press, moves and a release of the left button through the window, as a hand drawing on
    // `widget` from `from` to `to` (widget coordinates) would make them.
    bool drag(const QString &widget, QPointF from, QPointF to, int steps = 12) const {
        return drag(find(widget), from, to, steps);
    }
    bool drag(QWidget *target, QPointF from, QPointF to, int steps = 12) const {
        if (!target)
            return false;
        if (auto *area = qobject_cast<QAbstractScrollArea *>(target))
            target = area->viewport();
        QWindow *window = target->window()->windowHandle();
        const auto at = [target](QPointF point) { return target->mapTo(target->window(), point.toPoint()); };
        QTest::mousePress(window, Qt::LeftButton, {}, at(from));
        QPointF last = from;
        for (int step = 1; step <= steps; ++step) {
            // A gentle wave, the way a hand draws.
            last = from + (to - from) * step / steps + QPointF(0, 12 * std::sin(step * 0.6));
            QTest::mouseMove(window, at(last));
        }
        QTest::mouseRelease(window, Qt::LeftButton, {}, at(last));
        return true;
    }

    // Text the way an input method commits it (Chinese cannot be typed key by key).
    bool commitText(const QString &field, const QString &text) const {
        QWidget *target = find(field);
        if (!target)
            return false;
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(target, &commit);
        return true;
    }

    // The row of a list or grid whose shown name starts with `name`; -1 when there is none.
    int rowNamed(const QString &view, const QString &name) const {
        const auto *items = find<QAbstractItemView>(view);
        for (int row = 0; items && items->model() && row < items->model()->rowCount(); ++row) {
            if (items->model()->index(row, 0).data().toString().startsWith(name))
                return row;
        }
        return -1;
    }

    // A click on the entry of an open menu whose text starts with `text`.
    bool chooseFromMenu(const QString &menu, const QString &text) const {
        auto *open = find<QMenu>(menu);
        if (!open)
            return false;
        for (QAction *action : open->actions()) {
            if (action->text().startsWith(text)) {
                QTest::mouseClick(open, Qt::LeftButton, {}, open->actionGeometry(action).center());
                return true;
            }
        }
        return false;
    }

    // A click on tab `index` of a strip of `count` tabs of equal width.
    bool clickTab(const QString &strip, int index, int count) const {
        QWidget *tabs = find(strip);
        if (!tabs)
            return false;
        const int width = tabs->width() / count;
        QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(width * index + width / 2, tabs->height() / 2));
        return true;
    }

    int rows(const QString &view) const {
        const auto *items = find<QAbstractItemView>(view);
        return items && items->model() ? items->model()->rowCount() : 0;
    }
};

struct Shot {
    QString name;                                 // docs/screens/<name>.png
    std::function<bool(const Client &)> act;      // from the previous screen to this one
    std::function<bool(const Client &)> complete; // the screen shows what it should
};

// Positions in the calendar page's view drop-down.
constexpr int calendarWeekView = 2;
constexpr int calendarMonthView = 3;
constexpr int calendarTimelineDayView = 4;

std::vector<Shot> tour(const Account &account) {
    return {
        {u"sign-in"_s, [](const Client &) { return true; },
         [](const Client &c) { return c.find(u"phoneField"_s) && c.find(u"loginButton"_s); }},
        {u"order-list"_s,
         [account](const Client &c) {
             // The page opens on sign-in by code; the link beside it switches to the password.
             if (!c.find(u"passwordField"_s) && !(c.click(u"leftLink"_s) && c.waitFor([&c] {
                     return c.find(u"passwordField"_s) != nullptr;
                 })))
                 return false;
             return c.type(u"phoneField"_s, account.phone) && c.type(u"passwordField"_s, account.password) &&
                    c.click(u"loginButton"_s);
         },
         [](const Client &c) { return c.rows(u"orderGrid"_s) > 0; }},
        {u"order-details"_s, [](const Client &c) { return c.contextClick(u"orderGrid"_s, 0); },
         [](const Client &c) { return c.find(u"orderDetailsPanel"_s) != nullptr; }},
        {u"profile-menu"_s,
         [](const Client &c) {
             if (!c.pressEscape(u"orderDetailsPanel"_s))
                 return false;
             return c.click(u"profileMenuButton"_s);
         },
         [](const Client &c) { return c.find(u"profileMenu"_s) != nullptr; }},
        // The calendar in the weeks of the demo orders (May 2025): the month view turns a month a
        // page, then the week view shows the week of the same day.
        {u"calendar-week"_s,
         [](const Client &c) {
             if (!c.pressEscape(u"profileMenu"_s) || !c.click(u"navEntry11"_s) ||
                 !c.waitFor([&c] { return c.find(u"calendarView"_s) && !c.find(u"calendarLoading"_s); }))
                 return false;
             const QDate today = QDate::currentDate();
             const int monthsBack = (today.year() - 2025) * 12 + today.month() - 5;
             return c.choose(u"calendarViewChooser"_s, calendarMonthView) &&
                    c.pressKey(u"calendarView"_s, Qt::Key_PageUp, monthsBack) &&
                    c.choose(u"calendarViewChooser"_s, calendarWeekView);
         },
         [](const Client &c) { return c.find(u"calendarView"_s) != nullptr; }},
        {u"calendar-month"_s,
         [](const Client &c) { return c.choose(u"calendarViewChooser"_s, calendarMonthView); },
         [](const Client &c) { return c.find(u"calendarView"_s) != nullptr; }},
        {u"calendar-timeline"_s,
         [](const Client &c) {
             // 2025-05-09: a shoot and three of the studio's own schedules, one row per person. The
             // month pages kept today's day of the month.
             const int daysBack = QDate::currentDate().day() - 9;
             return c.choose(u"calendarViewChooser"_s, calendarTimelineDayView) &&
                    c.pressKey(u"calendarView"_s, daysBack > 0 ? Qt::Key_PageUp : Qt::Key_PageDown,
                               std::abs(daysBack));
         },
         [](const Client &c) { return c.find(u"calendarView"_s) != nullptr; }},
        // The chat: the conversations, the chat with the buyer (every custom kind, a revoked
        // message, a reaction), the contacts filed by pinyin, the groups.
        {u"chat-conversations"_s, [](const Client &c) { return c.click(u"navEntry0"_s); },
         [](const Client &c) { return c.rows(u"conversationList"_s) > 2; }},
        // The chat with the buyer, wherever its latest activity has put it in the list.
        {u"chat-history"_s,
         [](const Client &c) { return c.activateNamed(u"conversationList"_s, u"陈小雨"_s); },
         [](const Client &c) { return c.rows(u"messageHistory"_s) > 5; }},
        // The same chat scrolled back to the picture, the file and the place the seller sent.
        {u"chat-media"_s, [](const Client &c) { return c.showAtTop(u"messageHistory"_s, 4); },
         [](const Client &c) { return c.rows(u"messageHistory"_s) > 5; }},
        {u"chat-contacts"_s, [](const Client &c) { return c.click(u"navEntry2"_s); },
         [](const Client &c) { return c.rows(u"contactList"_s) > 4; }},
        {u"chat-groups"_s, [](const Client &c) { return c.activate(u"contactList"_s, 0); },
         [](const Client &c) { return c.rows(u"groupList"_s) > 0; }},
        // The first order's picture workspace: the list, the grid, a picture's menu and the viewer.
        {u"workspace-list"_s,
         [](const Client &c) {
             return c.click(u"navEntry4"_s) && c.waitFor([&c] { return c.rows(u"orderGrid"_s) > 0; }) &&
                    c.activate(u"orderGrid"_s, 0);
         },
         [](const Client &c) { return c.rows(u"originalsList"_s) > 0; }},
        {u"workspace-grid"_s, [](const Client &c) { return c.click(u"viewSwitch"_s); },
         [](const Client &c) { return c.rows(u"originalsGrid"_s) > 0 && c.find(u"originalsGrid"_s); }},
        {u"workspace-menu"_s, [](const Client &c) { return c.contextClick(u"originalsGrid"_s, 1); },
         [](const Client &c) { return c.find(u"pictureMenu"_s) != nullptr; }},
        {u"workspace-viewer"_s,
         [](const Client &c) { return c.pressEscape(u"pictureMenu"_s) && c.activate(u"originalsGrid"_s, 1); },
         [](const Client &c) { return c.find(u"pictureViewer"_s) != nullptr; }},
        // The retouched pictures, and the history of the one reworked and re-uploaded with the
        // divider at about a third: the current version left of it, an earlier one right.
        {u"workspace-refined"_s,
         [](const Client &c) { return c.pressEscape(u"pictureViewer"_s) && c.clickTab(u"tabStrip"_s, 2, 3); },
         [](const Client &c) { return c.rows(u"refinedGrid"_s) > 0; }},
        {u"workspace-history"_s,
         [](const Client &c) {
             const int row = c.rowNamed(u"refinedGrid"_s, u"IMG_0261_edit_reload"_s);
             if (row < 0 || !c.contextClick(u"refinedGrid"_s, row) ||
                 !c.waitFor([&c] { return c.find(u"pictureMenu"_s) != nullptr; }) ||
                 !c.chooseFromMenu(u"pictureMenu"_s, u"历史记录"_s) ||
                 !c.waitFor([&c] { return c.find(u"beforeAfterSlider"_s) != nullptr; }))
                 return false;
             // The first entry compares the current version ("before") with the first one.
             QTest::qWait(800);
             QWidget *slider = c.findInSight(u"beforeAfterSlider"_s);
             if (!slider)
                 return false;
             const qreal middle = slider->height() / 2.0;
             return c.drag(slider, {slider->width() - 15.0, middle}, {slider->width() / 3.0, middle});
         },
         [](const Client &c) { return c.find(u"refinedHistoryDialog"_s) != nullptr; }},
        // The seller's published posts, one post's figures, and the post in the editor.
        {u"content-list"_s,
         [](const Client &c) {
             return c.click(u"historyClose"_s) &&
                    c.waitFor([&c] { return c.find(u"refinedHistoryDialog"_s) == nullptr; }) &&
                    c.click(u"navEntry7"_s);
         },
         [](const Client &c) { return c.rows(u"contentGrid"_s) > 0; }},
        {u"content-card"_s, [](const Client &c) { return c.contextClick(u"contentGrid"_s, 0); },
         [](const Client &c) { return c.find(u"orderDetailsPanel"_s) != nullptr; }},
        {u"content-editor"_s,
         [](const Client &c) {
             return c.pressEscape(u"orderDetailsPanel"_s) && c.activate(u"contentGrid"_s, 0);
         },
         [](const Client &c) {
             const auto *title = c.find<QLineEdit>(u"titleField"_s);
             return title && !title->text().isEmpty() && c.rows(u"pictureGrid"_s) > 0;
         }},
        // An order's shooting script: from the order's details, the history sheet with three
        // earlier shots ticked, the script after importing them, and a shot's edit sheet.
        {u"script-history"_s,
         [](const Client &c) {
             // The content editor's notice fades first.
             QTest::qWait(3500);
             if (!c.click(u"navEntry4"_s) || !c.waitFor([&c] { return c.rows(u"orderGrid"_s) > 0; }) ||
                 !c.contextClick(u"orderGrid"_s, 0) ||
                 !c.waitFor([&c] { return c.find(u"scriptEntryButton"_s); }) ||
                 !c.click(u"scriptEntryButton"_s) || !c.waitFor([&c] { return c.find(u"importButton"_s); }) ||
                 !c.click(u"importButton"_s) || !c.waitFor([&c] { return c.rows(u"historyGrid"_s) >= 3; }))
                 return false;
             return c.activate(u"historyGrid"_s, 0) && c.activate(u"historyGrid"_s, 2) &&
                    c.activate(u"historyGrid"_s, 3);
         },
         [](const Client &c) { return c.find(u"historyGrid"_s) != nullptr; }},
        {u"script-editor"_s, [](const Client &c) { return c.click(u"historyImportButton"_s); },
         [](const Client &c) { return !c.find(u"historySheet"_s) && c.rows(u"scriptGrid"_s) >= 3; }},
        {u"script-edit-sheet"_s,
         [](const Client &c) {
             // The edit icon in the card's top right corner.
             return c.clickItem(u"scriptGrid"_s, 0,
                                [](const QRect &cell) { return cell.topRight() + QPoint(-30, 34); });
         },
         [](const Client &c) { return c.find(u"scriptEditSheet"_s) != nullptr; }},
    };
}

// The demo buyer's side: the first order in progress whose workspace holds pictures.
std::vector<Shot> buyerTour(const Account &account) {
    std::vector<Shot> shots = tour(account);
    shots.resize(2); // the sign-in and the order list
    shots.push_back(
        {u"workspace-buyer"_s,
         [](const Client &c) {
             // The buyer's menu has fewer entries than the seller's: "进行中" by its text.
             QString inProgress;
             for (int entry = 0; entry < 20 && inProgress.isEmpty(); ++entry) {
                 const auto *button = c.find<QAbstractButton>(u"navEntry%1"_s.arg(entry));
                 if (button && button->text() == u"进行中"_s)
                     inProgress = button->objectName();
             }
             if (!c.click(inProgress) || !c.waitFor([&c] { return c.rows(u"orderGrid"_s) > 0; }))
                 return false;
             for (int row = 0; row < c.rows(u"orderGrid"_s); ++row) {
                 if (!c.activate(u"orderGrid"_s, row))
                     return false;
                 // Orders of goods without pictures open no workspace.
                 if (!c.waitFor([&c] { return c.find(u"manageImagePage"_s) != nullptr; }, 3000))
                     continue;
                 if (c.waitFor([&c] { return c.rows(u"originalsList"_s) > 0; }, 6000))
                     return true;
                 if (!c.click(u"backButton"_s) || !c.waitFor([&c] { return c.rows(u"orderGrid"_s) > 0; }))
                     return false;
             }
             return false;
         },
         [](const Client &c) { return c.rows(u"originalsList"_s) > 0 || c.rows(u"originalsGrid"_s) > 0; }});
    // A rework request: the buyer's order with retouched pictures, a stroke on the first one in
    // the editor, and the blocking dialog while the marked-up picture goes up (scripts/screenshots
    // holds that upload back for a few seconds).
    shots.push_back(
        {u"workspace-rework"_s,
         [](const Client &c) {
             if (!c.click(u"backButton"_s) || !c.waitFor([&c] { return c.rows(u"orderGrid"_s) > 0; }))
                 return false;
             bool found = false;
             for (int row = 0; row < c.rows(u"orderGrid"_s) && !found; ++row) {
                 if (!c.activate(u"orderGrid"_s, row))
                     return false;
                 if (!c.waitFor([&c] { return c.find(u"manageImagePage"_s) != nullptr; }, 3000))
                     continue;
                 found = c.waitFor(
                     [&c] {
                         return c.find(u"tabStrip"_s) && c.clickTab(u"tabStrip"_s, 2, 3) &&
                                c.rows(u"refinedList"_s) > 0;
                     },
                     6000);
                 if (!found &&
                     (!c.click(u"backButton"_s) || !c.waitFor([&c] { return c.rows(u"orderGrid"_s) > 0; })))
                     return false;
             }
             if (!found || !c.contextClick(u"refinedList"_s, 0) ||
                 !c.waitFor([&c] { return c.find(u"pictureMenu"_s) != nullptr; }) ||
                 !c.chooseFromMenu(u"pictureMenu"_s, u"申请重修"_s) ||
                 !c.waitFor([&c] { return c.find(u"editorCanvas"_s) != nullptr; }))
                 return false;
             // The picture is decoded and measured after the editor's first frame.
             QTest::qWait(800);
             return c.click(u"toolBrush"_s) && c.drag(u"editorCanvas"_s, {220, 200}, {520, 240}) &&
                    c.click(u"editorDone"_s) &&
                    c.waitFor([&c] { return c.find(u"confirmButton"_s) != nullptr; }) &&
                    c.click(u"confirmButton"_s);
         },
         [](const Client &c) { return c.find(u"syncProgressDialog"_s) != nullptr; }});
    return shots;
}

// The image editor of `quorvane --edit-image`: two strokes in two colours and a note, then the
// note page with a note being written.
std::vector<Shot> editorTour() {
    return {
        {u"image-editor"_s,
         [](const Client &c) {
             if (!c.waitFor([&c] { return c.find(u"editorCanvas"_s) != nullptr; }))
                 return false;
             // The picture is decoded and measured after the editor's first frame.
             QTest::qWait(800);
             if (!c.click(u"toolBrush"_s) || !c.drag(u"editorCanvas"_s, {180, 170}, {460, 210}) ||
                 !c.click(u"paletteColor3"_s) || !c.drag(u"editorCanvas"_s, {560, 300}, {820, 260}) ||
                 !c.click(u"toolText"_s) || !c.waitFor([&c] {
                     auto *field = c.find(u"noteField"_s);
                     return field && field->hasFocus();
                 }) ||
                 !c.commitText(u"noteField"_s, u"天空再蓝一点"_s) || !c.click(u"noteDone"_s) ||
                 !c.waitFor([&c] { return c.find(u"textNotePage"_s) == nullptr; }))
                 return false;
             // Leaving the note tool and taking the brush again shows the palette row.
             return c.click(u"toolText"_s) && c.click(u"toolBrush"_s);
         },
         [](const Client &c) { return c.find(u"paletteColor0"_s) != nullptr; }},
        {u"image-editor-note"_s,
         [](const Client &c) {
             return c.click(u"toolText"_s) && c.waitFor([&c] {
                 auto *field = c.find(u"noteField"_s);
                 return field && field->hasFocus();
             }) && c.commitText(u"noteField"_s, u"人物肤色提亮，背景保持不变"_s);
         },
         [](const Client &c) { return c.find(u"textNotePage"_s) != nullptr; }},
    };
}

// A picture to mark up: a sky, a sun and hills, drawn here so that the tour needs no file.
bool writeDemoPicture(const QString &path) {
    QImage picture(2400, 1600, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 1100);
    sky.setColorAt(0, QColor(0x6F, 0xA8, 0xDC));
    sky.setColorAt(1, QColor(0xF6, 0xD7, 0xA7));
    painter.fillRect(picture.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFF, 0xE0, 0x8A));
    painter.drawEllipse(QPointF(1750, 420), 170, 170);
    const auto hill = [&painter](QColor color, qreal top, qreal phase) {
        QPainterPath path(QPointF(0, 1600));
        for (int x = 0; x <= 2400; x += 40)
            path.lineTo(x, top + 90 * std::sin(x / 380.0 + phase));
        path.lineTo(2400, 1600);
        painter.setBrush(color);
        painter.drawPath(path);
    };
    hill(QColor(0x7D, 0xA0, 0x6B), 1000, 0.3);
    hill(QColor(0x4F, 0x7A, 0x4A), 1180, 2.1);
    hill(QColor(0x35, 0x5C, 0x3A), 1380, 4.0);
    painter.end();
    return picture.save(path, "JPG", 92);
}

// What the screen shows over the window, popups and panels included. The virtual screen has no
// compositing window manager, so a translucent window (a dialog's dimmed backdrop) would show
// black where it is see-through: while one is open, the windows are laid over the window's own
// picture the way a desktop composites them, dialogs first, then popups.
QPixmap capture(QWidget &window) {
    const QRect area = window.frameGeometry();
    QList<QWidget *> over;
    bool translucent = false;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top == &window || !top->isVisible() || !top->geometry().intersects(window.geometry()))
            continue;
        over.append(top);
        translucent = translucent || top->testAttribute(Qt::WA_TranslucentBackground);
    }
    if (!translucent)
        return window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    std::stable_sort(over.begin(), over.end(), [](const QWidget *a, const QWidget *b) {
        return a->windowType() != Qt::Popup && b->windowType() == Qt::Popup;
    });
    QPixmap shot = window.grab();
    QPainter painter(&shot);
    for (QWidget *top : std::as_const(over))
        painter.drawPixmap(top->geometry().topLeft() - window.geometry().topLeft(), top->grab());
    return shot;
}

int runTour(host::MainWindow &window, const std::vector<Shot> &shots, const QDir &output, int settleMs) {
    QTextStream err(stderr);
    const Client client;
    if (!client.waitFor([&window] { return window.isVisible() && window.hasDrawnFirstFrame(); })) {
        err << "screen-tour: the client's window did not appear\n";
        return 1;
    }
    for (const Shot &shot : shots) {
        if (!shot.act(client) || !client.waitFor([&] { return shot.complete(client); })) {
            err << "screen-tour: could not reach the screen \"" << shot.name << "\"\n";
            return 1;
        }
        // Pictures, avatars and animations arrive after the rows do.
        QTest::qWait(settleMs);
        const QString file = output.filePath(shot.name + u".png"_s);
        if (!capture(window).save(file)) {
            err << "screen-tour: cannot write " << file << '\n';
            return 1;
        }
        err << "screen-tour: " << file << '\n';
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Saves the client's screens as PNG files."_s);
    parser.addHelpOption();
    parser.addOption({u"settings"_s, u"The sandbox's client.ini."_s, u"FILE"_s});
    parser.addOption({u"phone"_s, u"Demo account to sign in with."_s, u"PHONE"_s});
    parser.addOption({u"password"_s, u"Its password."_s, u"PASSWORD"_s});
    parser.addOption({u"output"_s, u"Folder for the pictures."_s, u"DIR"_s});
    parser.addOption(
        {u"client"_s, u"Folder holding quorvane and data/."_s, u"DIR"_s, QString::fromUtf8(TW_OUTPUT_DIR)});
    parser.addOption(
        {u"editor"_s, u"Takes the image editor's pictures instead, on a drawn picture; no sandbox."_s});
    parser.addOption({u"buyer"_s, u"The account is the demo buyer: takes the buyer's workspace."_s});
    parser.addOption(
        {u"settle"_s, u"Milliseconds to wait on each screen before saving it."_s, u"MS"_s, u"1500"_s});
    parser.process(application);
    const bool editor = parser.isSet(u"editor"_s);
    const QStringList requiredOptions =
        editor ? QStringList{u"output"_s}
               : QStringList{u"settings"_s, u"phone"_s, u"password"_s, u"output"_s};
    for (const QString &required : requiredOptions) {
        if (!parser.isSet(required)) {
            QTextStream(stderr) << "screen-tour: --" << required << " is required\n";
            return 2;
        }
    }
    const QDir output(parser.value(u"output"_s));
    if (!output.mkpath(u"."_s)) {
        QTextStream(stderr) << "screen-tour: cannot create " << output.path() << '\n';
        return 1;
    }

    // From here on what quorvane's main() does, with the tour in place of the user.
    const host::EngineWarmUp warmUp;
    const QString dataDirectory = QDir(parser.value(u"client"_s)).filePath(u"data"_s);
    host::MainWindow window;
    if (!window.isCreated())
        return 1;
    hostapi::PluginRegistry plugins;
    hostapi::ModuleContext context;
    QTemporaryDir work;
    const QString demoPicture = work.filePath(u"retouched.jpg"_s);
    if (editor && !writeDemoPicture(demoPicture)) {
        QTextStream(stderr) << "screen-tour: cannot write the demo picture\n";
        return 1;
    }
    context.arguments = editor ? QByteArrayList{"--edit-image", demoPicture.toUtf8()}
                               : QByteArrayList{"--settings", parser.value(u"settings"_s).toUtf8()};
    context.dataDirectory = dataDirectory;
    context.plugins = &plugins;
    context.frame = host::registerPlugins(plugins, &window, dataDirectory);
    host::ModuleLoader module(QDir(dataDirectory).filePath(u"app.so"_s));
    if (!module.start(context))
        return 1;
    if (context.frame->canBeShown())
        window.show();

    const Account account{parser.value(u"phone"_s), parser.value(u"password"_s)};
    const std::vector<Shot> shots =
        editor ? editorTour() : (parser.isSet(u"buyer"_s) ? buyerTour(account) : tour(account));
    const int status = runTour(window, shots, output, parser.value(u"settle"_s).toInt());
    module.stop();
    plugins.clear();
    return status;
}
