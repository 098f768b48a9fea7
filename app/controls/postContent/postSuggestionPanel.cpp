/*
 * Shows the controller's current suggestions and passes the user's choice back to it. The panel
 * stores no results of its own beyond the model's rows: mode() derives what to show from the
 * controller's observables, and refresh() rebuilds the rows whenever one of them changes. Mouse
 * and keyboard choices meet in choose() or in the add-topic button, and these call the controller.
 * Scrolling near the end requests another page, whose arrival comes back through refresh().
 */
#include "controls/postContent/postSuggestionPanel.h"

#include "controls/icons/icons.h"
#include "controls/postContent/postSuggestionList.h"
#include "provider/content/richTextEditingController.h"

#include "imagecache/networkImageCache.h"
#include "utils/taskUtils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Draws the tile at the screen's real resolution: at a ratio of 2 the pixmap has 48 × 48 pixels
// but is still painted in 24 × 24 logical coordinates. It is filled first because a new QPixmap
// holds undefined content, which would show around the rounded corners.
QPixmap topicIcon(qreal ratio) {
    const int side = PostSuggestionDelegate::iconSize;
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    PostSuggestionDelegate::paintTopicIcon(&painter, QRect(0, 0, side, side));
    return pixmap;
}

} // namespace

// The controller is kept by reference and read on every refresh, so it must outlive the panel. The
// panel also listens to the image cache.
PostSuggestionPanel::PostSuggestionPanel(RichTextEditingController &controller, NetworkImageCache &images,
                                         QWidget *parent)
    : QFrame(parent)
    , m_controller(controller)
    , m_model(new PostSuggestionListModel(this))
    , m_list(new QListView(this))
    , m_addTopicRow(new QWidget(this))
    , m_keyword(new QLabel(m_addTopicRow))
    , m_addTopic(new QPushButton(u"添加此话题"_s, m_addTopicRow))
    , m_close(new QToolButton(this)) {
    setObjectName(u"postSuggestionPanel"_s);
    setFixedSize(panelSize);
    // The field keeps the keyboard while the panel is open.
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(uR"(
        #postSuggestionPanel { background: #FFFFFF; border: 1px solid #E5E6EB; border-radius: 8px; }
        QListView { background: transparent; border: none; outline: none; }
        QLabel { color: #222222; font-size: 14px; }
        QPushButton { color: #1778FF; background: transparent; border: none; font-size: 14px; padding: 0; }
        QPushButton:hover { text-decoration: underline; }
        QToolButton { color: #999999; background: transparent; border: none; font-size: 16px; }
        QToolButton:hover { color: #222222; }
    )"_s);

    m_list->setModel(m_model);
    // A view does not take ownership of its delegate, so the list is given as the parent.
    m_list->setItemDelegate(new PostSuggestionDelegate(images, m_list));
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAttribute(Qt::WA_Hover);
    m_list->setUniformItemSizes(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { choose(index.row()); });
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &PostSuggestionPanel::onScrolled);
    // A finished download repaints the visible rows, and paint() then asks the cache again and can
    // replace the placeholder. qOverload picks the update() without arguments among its overloads.
    connect(&images, &NetworkImageCache::imageReady, m_list->viewport(), qOverload<>(&QWidget::update));

    auto *icon = new QLabel(m_addTopicRow);
    icon->setPixmap(topicIcon(devicePixelRatioF()));
    m_addTopic->setCursor(Qt::PointingHandCursor);
    m_addTopic->setFocusPolicy(Qt::NoFocus);
    auto *rowLayout = new QHBoxLayout(m_addTopicRow);
    // The right margin leaves the close mark free.
    rowLayout->setContentsMargins(15, 0, 40, 0);
    // With the left margin of 15 and the 24-pixel icon, the keyword starts at 15 + 24 + 13 = 52,
    // in line with the titles that PostSuggestionDelegate paints.
    rowLayout->setSpacing(13);
    rowLayout->addWidget(icon);
    rowLayout->addWidget(m_keyword, 1);
    rowLayout->addWidget(m_addTopic);
    m_addTopicRow->setFixedHeight(PostSuggestionDelegate::rowHeight);
    connect(m_addTopic, &QPushButton::clicked, this, [this] { runFor(this, m_controller.addTopic()); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 8, 1, 8);
    layout->setSpacing(0);
    layout->addWidget(m_list);
    layout->addWidget(m_addTopicRow);
    // When the list is hidden, the stretch takes the free height and keeps the add-topic row at
    // the top.
    layout->addStretch();

    // A cross at the top right, over the rows: it switches to the other kind of suggestion.
    m_close->setIcon(Icons::icon(Icon::X, QColor(0x99, 0x99, 0x99)));
    m_close->setIconSize(QSize(16, 16));
    m_close->setToolTip(u"关闭"_s);
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setFixedSize(24, 24);
    // The button is outside the layout and placed by hand, which works because the panel's size is
    // fixed: x = 330, ending 6 pixels before the right edge.
    m_close->move(panelSize.width() - 30, 6);
    m_close->raise();
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_controller.showUserList().value())
            m_controller.showTopics();
        else
            m_controller.showUsers();
    });

    // Opening shows the word the panel was opened for.
    connect(&m_controller.panelVisible(), &ObservableBase::changed, this, &PostSuggestionPanel::refresh);
    // The lists and the kind shown change independently, and each change can alter the mode, so
    // all of them lead to the same full refresh.
    connect(&m_controller.showUserList(), &ObservableBase::changed, this, &PostSuggestionPanel::refresh);
    connect(&m_controller.users(), &ObservableBase::changed, this, &PostSuggestionPanel::refresh);
    connect(&m_controller.topics(), &ObservableBase::changed, this, &PostSuggestionPanel::refresh);
    // The signals report later changes only; this call picks up what the controller already holds.
    refresh();
}

// Computed on each call, so it cannot lag behind the controller. An empty user list gives Blank,
// while an empty topic list gives AddTopic, since an unmatched word can still become a topic.
PostSuggestionPanel::Mode PostSuggestionPanel::mode() const {
    if (m_controller.showUserList().value())
        return m_controller.users().value().isEmpty() ? Mode::Blank : Mode::Users;
    return m_controller.topics().value().isEmpty() ? Mode::AddTopic : Mode::Topics;
}

// In Blank and AddTopic modes `rows` stays empty, which clears the model, so no rows of the
// previous kind are left behind.
void PostSuggestionPanel::refresh() {
    const Mode shown = mode();
    QList<PostSuggestionListModel::Row> rows;
    if (shown == Mode::Users) {
        for (const SearchUserListData &user : m_controller.users().value())
            rows.append(PostSuggestionListModel::userRow(user));
    } else if (shown == Mode::Topics) {
        for (const ContentTopicListData &topic : m_controller.topics().value())
            rows.append(PostSuggestionListModel::topicRow(topic));
    }
    m_model->setRows(rows);
    m_list->setVisible(shown == Mode::Users || shown == Mode::Topics);
    m_addTopicRow->setVisible(shown == Mode::AddTopic);
    m_keyword->setText(m_controller.keyword());
    // A model reset leaves no current row, so the first one is highlighted and Enter has something
    // to take. After an appended page the current row is still valid and stays where the user put
    // it.
    if (m_model->rowCount() > 0 && !m_list->currentIndex().isValid())
        m_list->setCurrentIndex(m_model->index(0));
    m_close->raise();
}

// The target is clamped instead of wrapping: with 5 rows, a step of 1 from row 4 stays on row 4
// and still returns true. isVisible() is also false while the panel itself is hidden.
bool PostSuggestionPanel::moveCurrent(int step) {
    const int count = m_model->rowCount();
    if (!m_list->isVisible() || count == 0)
        return false;
    const int current = m_list->currentIndex().isValid() ? m_list->currentIndex().row() : 0;
    const QModelIndex next = m_model->index(std::clamp(current + step, 0, count - 1));
    m_list->setCurrentIndex(next);
    m_list->scrollTo(next);
    return true;
}

bool PostSuggestionPanel::chooseCurrent() {
    switch (mode()) {
    case Mode::Users:
    case Mode::Topics:
        if (!m_list->currentIndex().isValid())
            return false;
        choose(m_list->currentIndex().row());
        return true;
    // Clicking the button in code sends the keyboard choice along the same path as the mouse.
    case Mode::AddTopic:
        m_addTopic->click();
        return true;
    case Mode::Blank:
        return false;
    }
    return false;
}

// The model's rows are built in the controller's order, so a row number indexes the controller's
// list directly. It is checked against that list, and a row outside it is ignored.
void PostSuggestionPanel::choose(int row) {
    const Mode shown = mode();
    if (shown == Mode::Users && row >= 0 && row < m_controller.users().value().size()) {
        // Copied, so the name and id stay valid even if completing the mention replaces the list.
        const SearchUserListData user = m_controller.users().value().at(row);
        m_controller.completeMention(user.name, user.id);
    } else if (shown == Mode::Topics && row >= 0 && row < m_controller.topics().value().size()) {
        const QString topic = m_controller.topics().value().at(row).topic;
        m_controller.completeTopic(topic);
    }
}

// Asks for another page within the last 10 pixels of the scroll range: with a maximum of 500, from
// 490 on. A range of 10 pixels or less never triggers it.
void PostSuggestionPanel::onScrolled(int value) {
    const int maximum = m_list->verticalScrollBar()->maximum();
    // Only a list that really scrolls has an end to reach.
    if (maximum <= scrollTriggerPx || value < maximum - scrollTriggerPx)
        return;
    if (mode() == Mode::Users) {
        runFor(this, m_controller.loadMoreUsers());
    } else if (mode() == Mode::Topics) {
        runFor(this, m_controller.loadMoreTopics());
    }
}
