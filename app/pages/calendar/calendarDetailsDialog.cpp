/*
 * Shows calendar entries on two overlay cards: one for a single entry with its resource, text
 * lines and actions, and one that lists several appointments under a date. Neither changes any
 * data. The details card emits a signal with the calendar id when the user asks to edit or delete,
 * and leaves the work to whoever is connected; the close button on either card finishes it with
 * false. The avatar may arrive late, so the details card draws a placeholder first and repaints
 * when the image source reports the picture.
 */
#include "pages/calendar/calendarDetailsDialog.h"

#include "calendarview/calendarImageSource.h"
#include "controls/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// In logical pixels; the placeholder pixmap is scaled up by the device pixel ratio.
constexpr int avatarSize = 25;

// The avatar as a circle, or the name's first letter on the resource colour until it is there.
QPixmap avatarPixmap(const CalendarPageState::Details &details, CalendarImageSource *images, qreal dpr) {
    const QSize size(avatarSize, avatarSize);
    // Stays null when there is no image source, when the avatar URL is invalid or when the source
    // returns no picture. All three cases end in the placeholder.
    QImage picture;
    if (images && details.resourceAvatar.isValid())
        picture = images->circularImage(details.resourceAvatar, size, dpr);
    if (!picture.isNull())
        return QPixmap::fromImage(picture);
    // At a ratio of 2 the pixmap is 50 by 50 device pixels. Setting the ratio before the painter
    // starts lets the drawing below keep using 0 to 25 coordinates and still come out sharp.
    QPixmap placeholder(size * dpr);
    placeholder.setDevicePixelRatio(dpr);
    // A new pixmap has undefined content, so the corners outside the circle must be cleared
    // explicitly.
    placeholder.fill(Qt::transparent);
    QPainter painter(&placeholder);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(details.resourceColor.isValid() ? details.resourceColor : QColor(0x55, 0x55, 0x55));
    painter.drawEllipse(QRectF(0, 0, avatarSize, avatarSize));
    painter.setPen(QColor(0x20, 0x20, 0x20));
    painter.setFont(Theme::font(9, QFont::DemiBold));
    // An empty name yields an empty string, which leaves a plain coloured circle.
    painter.drawText(QRectF(0, 0, avatarSize, avatarSize), Qt::AlignCenter, details.resourceName.left(1));
    return placeholder;
}

// `danger` only switches the text colour from the accent to red; the behaviour is up to the
// caller's connection.
QPushButton *actionButton(const QString &text, QWidget *parent, bool danger = false) {
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        u"QPushButton { background: transparent; color: %1; border: none; padding: 6px 14px; font-size: "
        u"11pt; }"
        u"QPushButton:hover { background: rgba(255,255,255,0.08); border-radius: 6px; }"_s.arg(
            danger ? u"#FF453A"_s : u"#7E91FA"_s));
    return button;
}

} // namespace

// `images` may be null, in which case the placeholder stays. The lambdas below read m_details and
// not the `details` parameter, because a reference parameter must not be used after the
// constructor has returned.
CalendarDetailsDialog::CalendarDetailsDialog(QWidget *context, const CalendarPageState::Details &details,
                                             CalendarImageSource *images)
    : OverlayDialog(context)
    , m_details(details) {
    setObjectName(u"calendarDetailsDialog"_s);
    setCardColor(QColor(0x20, 0x20, 0x20));

    auto *title = new QLabel(details.title, card());
    title->setObjectName(u"detailsTitle"_s);
    title->setFont(Theme::font(20, QFont::DemiBold));
    // HexArgb keeps the alpha channel, so a translucent title colour stays translucent; the plain
    // name() would drop it.
    title->setStyleSheet(u"color: %1;"_s.arg(details.titleColor.name(QColor::HexArgb)));
    title->setWordWrap(true);
    cardLayout()->addWidget(title);

    auto *content = new QWidget(card());
    content->setFixedHeight(200);
    content->setMinimumWidth(contentWidthLimit(340));
    auto *lines = new QVBoxLayout(content);
    lines->setContentsMargins(0, 8, 0, 0);
    lines->setSpacing(8);
    auto *person = new QHBoxLayout;
    person->setSpacing(8);
    auto *avatar = new QLabel(content);
    avatar->setFixedSize(avatarSize, avatarSize);
    avatar->setPixmap(avatarPixmap(details, images, devicePixelRatioF()));
    auto *name = new QLabel(details.resourceName, content);
    name->setObjectName(u"detailsResource"_s);
    name->setFont(Theme::font(11, QFont::Medium));
    name->setStyleSheet(u"color: #F2F2F5;"_s);
    person->addWidget(avatar);
    person->addWidget(name, 1);
    lines->addLayout(person);
    for (const QString &line : details.lines) {
        auto *label = new QLabel(line, content);
        label->setFont(Theme::font(11));
        label->setStyleSheet(u"color: #C7C7CC;"_s);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lines->addWidget(label);
    }
    // Takes up the rest of the fixed height, so a few lines stay together at the top instead of
    // spreading out.
    lines->addStretch(1);
    cardLayout()->addWidget(content);

    if (images) {
        // The avatar label is the connection's context, so the connection ends when the label is
        // destroyed. The URL check skips pictures that belong to other resources.
        connect(images, &CalendarImageSource::imageReady, avatar, [avatar, images, this](const QUrl &url) {
            if (url == m_details.resourceAvatar)
                avatar->setPixmap(avatarPixmap(m_details, images, devicePixelRatioF()));
        });
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *close = actionButton(u"关闭"_s, card());
    // The order of m_actions is both the order on screen and the order of actionTexts. Close is
    // always there; edit and delete follow only for an editable entry.
    m_actions.append(close);
    connect(close, &QPushButton::clicked, this, [this] { finishWith(false); });
    if (details.editable) {
        auto *edit = actionButton(u"修改"_s, card());
        auto *remove = actionButton(u"删除"_s, card(), true);
        m_actions << edit << remove;
        // Only emits the request. The card is not finished here, so it stays open unless the
        // receiver closes it.
        connect(edit, &QPushButton::clicked, this, [this] { emit editRequested(m_details.calendarId); });
        connect(remove, &QPushButton::clicked, this, [this] { emit deleteRequested(m_details.calendarId); });
    }
    for (QPushButton *button : std::as_const(m_actions))
        buttons->addWidget(button);
    cardLayout()->addLayout(buttons);
}

// Gives 关闭, 修改, 删除 for an editable entry and just 关闭 otherwise.
QStringList CalendarDetailsDialog::actionTexts() const {
    QStringList texts;
    for (const QPushButton *button : m_actions)
        texts << button->text();
    return texts;
}

// Lists the appointments in the order given, without sorting or filtering. An empty list leaves
// just the date and the close button.
CalendarDayDialog::CalendarDayDialog(QWidget *context, const QDateTime &date,
                                     const QList<CalendarAppointment> &appointments)
    : OverlayDialog(context) {
    setCardColor(QColor(0x20, 0x20, 0x20));
    auto *title = new QLabel(date.toString(u"yyyy-MM-dd HH:mm:ss"_s), card());
    title->setFont(Theme::font(15, QFont::DemiBold));
    title->setStyleSheet(u"color: #F7F7F7;"_s);
    cardLayout()->addWidget(title);
    for (const CalendarAppointment &appointment : appointments) {
        // "H" adds no leading zero, unlike "HH" in the title: an appointment from 9:05 to 14:30
        // starts its row with "9:05 - 14:30", followed by two spaces and the subject.
        auto *row = new QLabel(appointment.start.toString(u"H:mm"_s) + u" - "_s +
                                   appointment.end.toString(u"H:mm"_s) + u"  "_s + appointment.subject,
                               card());
        row->setFont(Theme::font(11));
        // An appointment without a valid colour falls back to the light default text colour.
        row->setStyleSheet(
            u"color: %1;"_s.arg(appointment.color.isValid() ? appointment.color.name() : u"#F2F2F5"_s));
        cardLayout()->addWidget(row);
    }
    auto *close = actionButton(u"关闭"_s, card());
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    cardLayout()->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, [this] { finishWith(false); });
}
