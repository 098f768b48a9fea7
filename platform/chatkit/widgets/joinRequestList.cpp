/*
 * Builds one row of widgets per join request and reports which button was pressed, by user ID.
 * Each setEntries call discards the rows and builds them anew, while refreshAvatars changes only
 * the pictures of existing rows, finding them by object name and a stored property. Answering a
 * request does not remove its row: that takes a new setEntries call from the owner. The avatar
 * callback must be set, since it is called unchecked for each row.
 */
#include "joinRequestList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace chatkit {

namespace {

constexpr int avatarSize = 40;

// Draws onto a transparent square so the corners outside the rounded clip stay see-through. A
// source of another size is stretched to fit the square.
QPixmap roundedAvatar(const QPixmap &source, int size) {
    QPixmap avatar(size, size);
    avatar.fill(Qt::transparent);
    QPainter painter(&avatar);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, size, size), 3, 3);
    if (source.isNull()) {
        painter.fillPath(clip, QColor(0xFFD8D8D8));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(size * 0.34, size * 0.18, size * 0.32, size * 0.32));
        // The clip is needed for the shoulders, whose ellipse runs past the bottom edge: at size
        // 40 it spans 22.4 to 46.4.
        painter.setClipPath(clip);
        painter.drawEllipse(QRectF(size * 0.18, size * 0.56, size * 0.64, size * 0.6));
    } else {
        painter.setClipPath(clip);
        painter.drawPixmap(QRect(0, 0, size, size), source);
    }
    return avatar;
}

} // namespace

JoinRequestList::JoinRequestList(AvatarSource avatars, QWidget *parent)
    : QWidget(parent)
    , m_avatars(std::move(avatars)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // Lets the content follow the width of the viewport, which is what the wrapping messages wrap
    // to.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    m_rows = new QVBoxLayout(content);
    m_rows->setContentsMargins(16, 8, 16, 8);
    scroll->setWidget(content);
    layout->addWidget(scroll);
    // Needs m_rows in place. As there are no entries yet, the list starts with the text for an
    // empty one.
    rebuild();
}

void JoinRequestList::setEntries(QList<Entry> entries) {
    m_entries = std::move(entries);
    rebuild();
}

void JoinRequestList::refreshAvatars() {
    // Relies on the name and the faceUrl property given in rebuild. Rows taken out earlier have no
    // parent any more, so they are not found here.
    for (QLabel *avatar : findChildren<QLabel *>(u"avatar"_s))
        avatar->setPixmap(
            roundedAvatar(m_avatars(avatar->property("faceUrl").toString(), avatarSize), avatarSize));
}

// Empties the layout, then fills it from m_entries, ending in a stretch. The text for an empty
// list is an item of the layout as well and goes the same way as a row.
void JoinRequestList::rebuild() {
    // A row may go while its own button reports the click: rows are taken out now, deleted later.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        // The stretch at the end is an item without a widget.
        if (QWidget *row = item->widget()) {
            row->hide();
            row->setParent(nullptr);
            row->deleteLater();
        }
        // Frees the layout item alone; the item does not own its widget, which deleteLater
        // handles.
        delete item;
    }
    QWidget *content = m_rows->parentWidget();
    if (m_entries.isEmpty()) {
        auto *empty = new QLabel(u"暂无入群申请"_s, content);
        empty->setAlignment(Qt::AlignCenter);
        empty->setStyleSheet(u"color: #999999;"_s);
        m_rows->addWidget(empty);
    }
    for (const Entry &entry : std::as_const(m_entries)) {
        auto *row = new QWidget(content);
        row->setObjectName(u"request_"_s + entry.fromUser);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 8, 0, 8);
        auto *avatar = new QLabel(row);
        avatar->setObjectName(u"avatar"_s);
        avatar->setProperty("faceUrl", entry.faceUrl);
        avatar->setFixedSize(avatarSize, avatarSize);
        avatar->setPixmap(roundedAvatar(m_avatars(entry.faceUrl, avatarSize), avatarSize));
        line->addWidget(avatar);
        auto *texts = new QVBoxLayout;
        // Falls back to the user ID so a row is never left without a heading.
        auto *name = new QLabel(entry.name.isEmpty() ? entry.fromUser : entry.name, row);
        name->setObjectName(u"name"_s);
        // The requester chose the name and the message: shown as typed, markup and all.
        name->setTextFormat(Qt::PlainText);
        name->setStyleSheet(u"color: #333333; font-weight: 500;"_s);
        auto *message = new QLabel(entry.message, row);
        message->setObjectName(u"message"_s);
        message->setTextFormat(Qt::PlainText);
        message->setStyleSheet(u"color: #999999;"_s);
        message->setWordWrap(true);
        texts->addWidget(name);
        texts->addWidget(message);
        // The stretch of 1 gives the texts the spare width and pushes the buttons to the right
        // edge.
        line->addLayout(texts, 1);
        auto *refuse = new QPushButton(u"拒绝"_s, row);
        refuse->setObjectName(u"refuse"_s);
        auto *accept = new QPushButton(u"同意"_s, row);
        accept->setObjectName(u"accept"_s);
        accept->setStyleSheet(u"QPushButton { background: #147AFF; color: white; border: none;"
                              " border-radius: 4px; padding: 4px 14px; }"_s);
        refuse->setStyleSheet(u"QPushButton { background: #F2F3F5; color: #333333; border: none;"
                              " border-radius: 4px; padding: 4px 14px; }"_s);
        // Copied for the handlers because entry refers into m_entries, which setEntries replaces,
        // possibly while a click on this very row is still being handled.
        const QString fromUser = entry.fromUser;
        connect(accept, &QPushButton::clicked, this, [this, fromUser] { emit accepted(fromUser); });
        connect(refuse, &QPushButton::clicked, this, [this, fromUser] { emit refused(fromUser); });
        line->addWidget(refuse);
        line->addWidget(accept);
        m_rows->addWidget(row);
    }
    // Takes up the spare height so a few rows stay at the top instead of spreading out. It was
    // removed with the old rows, so it is added on each rebuild.
    m_rows->addStretch();
}

} // namespace chatkit
