/*
 * Paints a directory of contacts or groups and lets a click on a row act on it. The page owns the
 * state object, which serves as the list's model. A delegate draws each row from the model's roles
 * and asks the image cache for faces. Loading starts at the end of the constructor, after the
 * signals are connected, so the model reset that follows also updates the empty text. A finished
 * image repaints the list, and the delegate then asks the cache for it again.
 */
#include "pages/chat/chatDirectoryPage.h"

#include "controls/icons/icons.h"
#include "controls/theme.h"
#include "imagecache/networkImageCache.h"
#include "provider/chat/chatDirectoryState.h"
#include "utils/taskUtils.h"

#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

using RowKind = ChatDirectoryState::RowKind;

// Headers, top entries and names, painted.
class DirectoryRowDelegate : public QStyledItemDelegate {
public:
    DirectoryRowDelegate(NetworkImageCache &images, bool groups, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_images(images)
        , m_groups(groups) {}

    // The heights differ by row kind, so a row's position can't be worked out as its number times
    // one height. Headers take 24, groups 50 and contacts 48.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const auto kind = RowKind(index.data(ChatDirectoryState::RowKindRole).toInt());
        return {option.rect.width(), kind == RowKind::Header ? 24 : (m_groups ? 50 : 48)};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        const QRect row = option.rect;
        const auto kind = RowKind(index.data(ChatDirectoryState::RowKindRole).toInt());
        const QString name = index.data(ChatDirectoryState::NameRole).toString();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (kind == RowKind::Header) {
            painter->fillRect(row, QColor(0xFFE7E7E7));
            painter->setPen(QColor(0xFF333333));
            painter->setFont(Theme::font(10));
            painter->drawText(row.adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, name);
            painter->restore();
            return;
        }
        painter->fillRect(row, Qt::white);
        const int size = m_groups ? 30 : 28;
        // Centred vertically: a 28 px face in a 48 px row and a 30 px face in a 50 px row both
        // start 10 px down.
        const QRect avatar(row.left() + 16, row.top() + (row.height() - size) / 2, size, size);
        QPainterPath clip;
        if (m_groups)
            clip.addEllipse(avatar);
        else
            clip.addRoundedRect(avatar, 3, 3);
        const QString face = index.data(ChatDirectoryState::FaceUrlRole).toString();
        const QImage image = face.isEmpty()
                                 ? QImage()
                                 : m_images.imageOrRequest({QUrl(face), avatar.size(), ImageFit::Crop, false,
                                                            painter->device()->devicePixelRatioF()});
        // A null image means there is no face address or the picture has not arrived, and a
        // coloured shape with an icon stands in for it.
        if (image.isNull()) {
            painter->fillPath(clip, kind == RowKind::TopEntry ? QColor(0xFF7E91FA) : QColor(0xFFD8D8D8));
            const QString id = index.data(ChatDirectoryState::IdRole).toString();
            const Icon icon = kind == RowKind::TopEntry
                                  ? (id == u"groupList"_s ? Icon::Users : Icon::MessageSquareText)
                                  : (m_groups ? Icon::Users : Icon::User);
            Icons::paint(*painter, QRectF(avatar).adjusted(6, 6, -6, -6), icon, Qt::white);
        } else {
            // The inner save and restore confine the clip to the face; without them the name and
            // the separator would be clipped away too.
            painter->save();
            painter->setClipPath(clip);
            painter->drawImage(avatar, image);
            painter->restore();
        }
        painter->setPen(QColor(0xFF333333));
        painter->setFont(Theme::font(10.5));
        // The name ends where the chevron's box begins, 28 px before the row's right edge. With
        // row.right() at 299 and avatar.right() at 43, the text starts at 55 and is 216 wide, so
        // it stops at 271.
        const QRect text(avatar.right() + 12, row.top(), row.right() - avatar.right() - 40, row.height());
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(painter->font()).elidedText(name, Qt::ElideRight, text.width()));
        if (kind == RowKind::TopEntry)
            Icons::paint(*painter, QRectF(row.right() - 28, row.center().y() - 7, 14, 14), Icon::ChevronRight,
                         QColor(0xFFBBBBBB));
        painter->fillRect(QRect(text.left(), row.bottom(), row.right() - text.left(), 1), QColor(0xFFE5E6E9));
        painter->restore();
    }

private:
    NetworkImageCache &m_images;
    bool m_groups;
};

} // namespace

ChatDirectoryPage::ChatDirectoryPage(ChatDirectoryState *state, bool groups, NetworkImageCache &images,
                                     QWidget *parent)
    : QWidget(parent)
    , m_state(state) {
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"ChatDirectoryPage { background: white; }"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (groups) {
        auto *header = new QLabel(u"群聊"_s, this);
        header->setFont(Theme::font(12.5, QFont::Medium));
        header->setStyleSheet(u"color: #333333; padding: 10px 16px;"_s);
        layout->addWidget(header);
    }
    m_list = new QListView(this);
    m_list->setObjectName(groups ? u"groupList"_s : u"contactList"_s);
    m_list->setModel(m_state.get());
    // The view does not take ownership of a delegate, so the list is also made its parent.
    m_list->setItemDelegate(new DirectoryRowDelegate(images, groups, m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setStyleSheet(u"QListView { background: white; }"_s);
    layout->addWidget(m_list, 1);
    m_empty = new QLabel(this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(u"color: #999999;"_s);
    layout->addWidget(m_empty, groups ? 1 : 0);

    // NoSelection removes the highlight but not the clicked signal, so rows still respond.
    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex &index) { runFor(this, m_state->activate(index.row())); });
    connect(&images, &NetworkImageCache::imageReady, m_list->viewport(), qOverload<>(&QWidget::update));
    connect(m_state.get(), &QAbstractItemModel::modelReset, this, &ChatDirectoryPage::refreshEmpty);
    refreshEmpty();
    runFor(this, m_state->reload());
}

// Defined here because the unique_ptr needs the complete ChatDirectoryState to delete it, and the
// header just declares that class.
ChatDirectoryPage::~ChatDirectoryPage() = default;

void ChatDirectoryPage::refreshEmpty() {
    const QString empty = m_state->emptyText();
    m_empty->setText(empty);
    m_empty->setVisible(!empty.isEmpty());
    // The top entries stay above the empty text; an empty group list shows the text alone.
    m_list->setVisible(m_state->rowCount() > 0);
    // While the empty text shows, the list is capped to its rows so the text follows directly
    // below: two top entries give 2 * 48 + 2 = 98 px. Once there is no empty text the cap is
    // lifted again.
    m_list->setMaximumHeight(empty.isEmpty() ? QWIDGETSIZE_MAX : m_state->rowCount() * 48 + 2);
}
