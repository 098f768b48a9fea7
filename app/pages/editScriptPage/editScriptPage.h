#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class AppEvents;
class EditScriptGridModel;
class EditScriptPageState;
class HistroyScriptWaterfall;
class NetworkImageCache;
class OverlayDialog;
class QLabel;
class QListView;
class QStackedLayout;
class ScriptCardDelegate;
class ScriptDetailDialog;
class ScriptEditSheet;

// The shooting script of one order ("编辑脚本"): its shots as a grid of cards that can be dragged
// into a new order, a card's details on a click, its edit sheet on the edit icon, "手动创建" and
// "从历史分镜中导入" (the history in a bottom sheet 80 % of the window tall). The logic lives in
// EditScriptPageState; this class only shows it.
class EditScriptPage : public QWidget {
    Q_OBJECT
public:
    using PickPicture = std::function<QCoro::Task<QStringList>()>;
    using Confirm = std::function<QCoro::Task<bool>(QWidget *context, QString text)>;

    // Takes `state` over; the history sheet shares its backend. `events` and `images` must
    // outlive the page; `goBack` is the router's back. The script is read at once.
    EditScriptPage(EditScriptPageState *state, AppEvents &events, NetworkImageCache &images,
                   std::function<void()> goBack, QWidget *parent = nullptr);
    ~EditScriptPage() override;

    EditScriptPageState &state() const { return *m_state; }
    QListView *grid() const { return m_grid; }
    QLabel *emptyText() const { return m_empty; }
    ScriptCardDelegate *delegate() const { return m_delegate; }
    // The sheet or dialog open now, if any.
    ScriptEditSheet *editSheet() const;
    ScriptDetailDialog *detailDialog() const;
    HistroyScriptWaterfall *history() const;

    // The file picker for one picture and the confirmation dialogs, for tests to replace.
    void setPicturePicker(PickPicture pick) { m_pick = std::move(pick); }
    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }

    // A click on the card of `row`, and on its edit icon.
    void showDetails(int row);
    void openEditor(int row);
    // "手动创建" and "从历史分镜中导入".
    void addBlankShot();
    void importFromHistory();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeader();
    void followScripts();
    void relayout();

    EditScriptPageState *m_state;
    AppEvents &m_events;
    NetworkImageCache &m_images;
    std::function<void()> m_goBack;
    PickPicture m_pick;
    Confirm m_confirm;
    EditScriptGridModel *m_model = nullptr;
    ScriptCardDelegate *m_delegate = nullptr;
    QStackedLayout *m_stack = nullptr;
    QListView *m_grid = nullptr;
    QLabel *m_empty = nullptr;
    QPoint m_pressPos;
    QPointer<ScriptEditSheet> m_sheet;
    QPointer<ScriptDetailDialog> m_details;
    QPointer<HistroyScriptWaterfall> m_history;
};
