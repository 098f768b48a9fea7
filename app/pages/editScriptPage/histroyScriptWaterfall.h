#pragma once

#include "models/script/movieScriptData.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class AppEvents;
class HistoryScriptGridModel;
class HistroyScriptWaterfallState;
class ItemLongPress;
class MyProgressIndicator;
class NetworkImageCache;
class QListView;
class QPushButton;
class QStackedLayout;
class ScriptBackend;
class ScriptCardDelegate;

// The user's earlier shots as the editor's import sheet shows them: a paged grid of cards
// (at most 200 wide, 0.72 : 1), the next page near the end, pull to refresh (the wheel pulled
// down at the top, or F5), a click ticks a card, a long press or a right click offers to remove
// the shot from the history. "返回" leaves without importing; "确认导入" hands the ticked shots on
// in list order. The logic lives in HistroyScriptWaterfallState.
class HistroyScriptWaterfall : public QWidget {
    Q_OBJECT
public:
    static constexpr int longPressMs = 500;
    static constexpr int buttonWidth = 150;

    using Confirm = std::function<QCoro::Task<bool>(QWidget *context, QString text)>;

    // Loads the first page at once. `events` and `images` must outlive the widget.
    HistroyScriptWaterfall(std::shared_ptr<ScriptBackend> backend, AppEvents &events,
                           NetworkImageCache &images, Confirm confirm, QWidget *parent = nullptr);
    ~HistroyScriptWaterfall() override;

    HistroyScriptWaterfallState &state() const { return *m_state; }
    QListView *grid() const { return m_grid; }
    MyProgressIndicator *indicator() const { return m_indicator; }
    QPushButton *importButton() const { return m_import; }
    QPushButton *backButton() const { return m_back; }

    // A long press or right click on the card of `row`: asks, then removes it.
    void askToDelete(int row);

signals:
    // "确认导入": the ticked shots, in list order (possibly none).
    void importRequested(const QList<MovieScriptData> &shots);
    // "返回".
    void backRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void followRows();
    void relayout();

    HistroyScriptWaterfallState *m_state;
    HistoryScriptGridModel *m_model;
    ScriptCardDelegate *m_delegate;
    Confirm m_confirm;
    QStackedLayout *m_stack = nullptr;
    QListView *m_grid = nullptr;
    MyProgressIndicator *m_indicator = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_import = nullptr;
    ItemLongPress *m_longPress = nullptr;
};
