/*
 * Builds the file page's controls and keeps them in step with a FilePageState, which holds the
 * sort order, the view mode and the breadcrumb path. User actions call the state directly, and
 * when it emits changed(), refresh() copies its values back into the widgets. The add button opens
 * a freshly built menu, from which uploadOneFile() picks a file, shows a toast and hands the path
 * to the state. The state becomes a child of the page, while AppEvents is only referenced and has
 * to live longer.
 */
#include "pages/file/filePage.h"

#include "controls/dialogs/toast.h"
#include "controls/icons/icons.h"
#include "controls/theme.h"
#include "provider/common/appEvents.h"
#include "provider/file/filePageState.h"
#include "services/upload/localFilePicker.h"
#include "utils/console.h"
#include "utils/taskUtils.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

using namespace Qt::StringLiterals;

namespace {

constexpr int toastMs = 10000;

// A left-click-only button: the add menu opens for the left mouse button alone.
class LeftClickButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    // A press with another button is marked as ignored, so Qt offers it to the parent widget and
    // this button is never armed for a click.
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton)
            QToolButton::mousePressEvent(event);
        else
            event->ignore();
    }
};

// A disabled action cannot be chosen, so it serves as a caption between the real entries.
void addHeading(QMenu *menu, const QString &text) {
    QAction *heading = menu->addAction(text);
    heading->setEnabled(false);
}

} // namespace

FilePage::FilePage(FilePageState *state, AppEvents &events, QWidget *parent)
    : QWidget(parent)
    , m_events(events)
    , m_state(state) {
    // From here Qt deletes the state together with the page, so the caller must not delete it.
    m_state->setParent(this);
    setObjectName(u"filePage"_s);
    auto *layout = new QVBoxLayout(this);

    auto *header = new QHBoxLayout;
    auto *title = new QPushButton(u"文件"_s, this);
    title->setObjectName(u"fileTitle"_s);
    title->setFlat(true);
    connect(title, &QPushButton::clicked, m_state, &FilePageState::clearPath);
    header->addWidget(title);
    m_breadcrumbs = new QHBoxLayout;
    header->addLayout(m_breadcrumbs);
    header->addStretch();
    auto *search = new QToolButton(this);
    search->setObjectName(u"fileSearch"_s);
    search->setIcon(Icons::icon(Icon::Search, QColor::fromRgba(Theme::text)));
    search->setToolTip(u"搜索"_s);
    header->addWidget(search);
    auto *add = new LeftClickButton(this);
    add->setObjectName(u"fileAdd"_s);
    add->setIcon(Icons::icon(Icon::Plus, QColor::fromRgba(Theme::text)));
    connect(add, &QToolButton::clicked, this, &FilePage::showAddMenu);
    header->addWidget(add);
    layout->addLayout(header);

    auto *second = new QHBoxLayout;
    second->addWidget(new QCheckBox(this));
    m_count = new QLabel(FilePageState::countText(), this);
    m_count->setObjectName(u"fileCount"_s);
    second->addWidget(m_count);
    second->addStretch();
    m_sortButton = new QToolButton(this);
    m_sortButton->setObjectName(u"fileSort"_s);
    m_sortButton->setPopupMode(QToolButton::InstantPopup);
    m_sortMenu = new QMenu(m_sortButton);
    // The value is stored as the action's data so that refresh() can later tell which entry to
    // check. `field` decides which setter a choice calls.
    const auto addChoice = [this](QActionGroup *group, const QString &text, const QString &value,
                                  bool field) {
        QAction *action = m_sortMenu->addAction(text);
        action->setCheckable(true);
        action->setData(value);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, value, field] {
            if (field)
                m_state->setSortField(value);
            else
                m_state->setSortType(value);
        });
    };
    // Action groups are exclusive by default. Fields and directions need a group each, or checking
    // a direction would uncheck the field.
    auto *fields = new QActionGroup(m_sortMenu);
    addChoice(fields, u"资源名称"_s, u"title"_s, true);
    addChoice(fields, u"修改时间"_s, u"modifyTime"_s, true);
    addChoice(fields, u"文档大小"_s, u"size"_s, true);
    m_sortMenu->addSeparator();
    auto *directions = new QActionGroup(m_sortMenu);
    addChoice(directions, u"升序"_s, u"asc"_s, false);
    addChoice(directions, u"降序"_s, u"desc"_s, false);
    m_sortButton->setMenu(m_sortMenu);
    second->addWidget(m_sortButton);
    m_viewButton = new QToolButton(this);
    m_viewButton->setObjectName(u"fileView"_s);
    connect(m_viewButton, &QToolButton::clicked, m_state, &FilePageState::toggleView);
    second->addWidget(m_viewButton);
    layout->addLayout(second);

    m_list = new QListWidget(this);
    m_list->setObjectName(u"fileList"_s);
    layout->addWidget(m_list, 1);

    connect(m_state, &FilePageState::changed, this, &FilePage::refresh);
    refresh();
}

void FilePage::refresh() {
    // takeAt() hands the layout item to the caller and answers null once the row is empty.
    // Deleting the item does not delete its label, hence the two deletes.
    while (QLayoutItem *item = m_breadcrumbs->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString &folder : m_state->breadcrumbs())
        m_breadcrumbs->addWidget(new QLabel(u">"_s + folder, this));
    m_sortButton->setText(m_state->sortLabel());
    // One test serves both groups because no field shares its value with a direction: with "size"
    // and "desc" in the state, exactly those two entries get a check. The separator is not
    // checkable and is skipped. setChecked() does not emit triggered(), so nothing is written back
    // to the state.
    for (QAction *action : m_sortMenu->actions()) {
        const QString value = action->data().toString();
        if (action->isCheckable())
            action->setChecked(value == m_state->sortField() || value == m_state->sortType());
    }
    // The button names the view a click leads to, not the one on screen.
    m_viewButton->setText(m_state->isGridView() ? u"列表"_s : u"网格"_s);
    m_list->setViewMode(m_state->isGridView() ? QListView::IconMode : QListView::ListMode);
}

QMenu *FilePage::buildAddMenu() {
    auto *menu = new QMenu(this);
    // Closing the menu deletes it, so a pointer to it must not be kept beyond that. A menu that is
    // never shown stays until the page, its parent, goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    addHeading(menu, u"添加文件"_s);
    connect(menu->addAction(u"上传文件"_s), &QAction::triggered, this, &FilePage::uploadOneFile);
    addHeading(menu, u"添加到相博"_s);
    menu->addAction(u"上传照片视频"_s);
    menu->addAction(u"照片文件夹"_s);
    return menu;
}

void FilePage::showAddMenu() {
    buildAddMenu()->popup(QCursor::pos());
}

void FilePage::uploadOneFile() {
    // An empty list means the user cancelled; otherwise just the first path is used. The toast
    // appears before uploadFile() is called, so it announces the queued file and not a finished
    // upload, whose result is ignored.
    onFinished(LocalFilePicker::pick(false), this, [this](const QStringList &picked) {
        if (picked.isEmpty()) {
            Console::line(u"已取消操作"_s);
            return;
        }
        if (Toast *toast =
                Toast::show(this, Toast::Kind::Success, u"已添加至到上传列表"_s, toastMs, u"点击查看"_s))
            connect(toast, &Toast::actionTriggered, &m_events, &AppEvents::openTransferList);
        // The state's task runs to its end even if the page closes meanwhile.
        onFinished(m_state->uploadFile(picked.first()), &m_events, [](bool) {});
    });
}
