/*
 * Builds a read-only, scrolling view of one shot and ends when its close button is clicked. The
 * constructor does nearly all the work: it copies the texts and picture addresses out of the shot
 * into labels and strips, so the shot is read only while the dialog is being built. Just the link
 * is kept as a member, because a later click has to open it. That click runs through the label's
 * signal into openLink, which hands web addresses to the desktop and reports the rest as an error
 * toast.
 */
#include "pages/editScriptPage/scriptDetailDialog.h"

#include "controls/theme.h"
#include "models/script/movieScriptData.h"
#include "pages/editScriptPage/pagedPictureStrip.h"
#include "provider/common/appEvents.h"
#include "provider/script/scriptCards.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Plain text format keeps markup in a shot's text from being interpreted: a note holding "<b>"
// shows those three characters.
QLabel *selectableLine(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setStyleSheet(u"color: #F2F2F5;"_s);
    label->setFont(Theme::font(10));
    return label;
}

// Keeps the order and also empty addresses, so a place in the result matches the place in the
// list.
QStringList urlsOf(const QList<ScriptImageData> &pictures) {
    QStringList urls;
    for (const ScriptImageData &picture : pictures)
        urls << picture.imageUrl;
    return urls;
}

} // namespace

ScriptDetailDialog::ScriptDetailDialog(QWidget *context, const MovieScriptData &shot, int position,
                                       NetworkImageCache &images, AppEvents &events)
    : OverlayDialog(context)
    , m_events(events)
    , m_url(shot.externalLink.value_or(QString())) {
    setObjectName(u"scriptDetailDialog"_s);
    setCardColor(QColor::fromRgba(Theme::surfaceOpaque));
    const int width = contentWidthLimit(maxWidth - 48);
    // The card stays 48 pixels lower than the window but never above maxHeight: a 700 high window
    // gives 652, a 900 high one 756. Without a context the cap is maxHeight alone.
    card()->setMaximumSize(maxWidth, qMin(maxHeight, context ? context->window()->height() - 48 : maxHeight));

    auto *title = new QLabel(ScriptCards::title(position) + u"详情"_s, card());
    title->setObjectName(u"detailTitle"_s);
    title->setFont(Theme::font(12, QFont::Bold));
    title->setStyleSheet(u"color: #F2F2F5;"_s);
    cardLayout()->addWidget(title);

    auto *scroll = new QScrollArea(card());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    auto *body = new QWidget;
    // The fixed width gives the word-wrapped labels a known width to break at; setWidgetResizable
    // then has only the height left to adapt.
    body->setFixedWidth(width);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // A text the shot lacks becomes an empty string, so its line still shows with the label alone.
    const auto text = [](const std::optional<QString> &value) { return value.value_or(QString()); };
    const std::pair<const char16_t *, QString> lines[] = {
        {u"焦段：", text(shot.focalLength)}, {u"景别：", text(shot.shootingScale)},
        {u"时长：", text(shot.duration)},    {u"机位：", text(shot.cameraPosition)},
        {u"运镜：", text(shot.movement)},    {u"音乐：", text(shot.music)},
        {u"口播：", text(shot.dialog)},
    };
    for (const auto &[label, value] : lines)
        column->addWidget(selectableLine(QString::fromUtf16(label) + value, body));

    // The link can't use selectableLine, since it needs rich text and clickable anchors.
    m_link = new QLabel(body);
    m_link->setObjectName(u"detailLink"_s);
    m_link->setWordWrap(true);
    m_link->setTextFormat(Qt::RichText);
    m_link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    m_link->setFont(Theme::font(10));
    m_link->setStyleSheet(u"color: #F2F2F5;"_s);
    // The address is escaped because this label does interpret markup. The href is a mere "#":
    // openLink takes the target from m_url, not from the anchor.
    m_link->setText(u"链接："_s + (m_url.isEmpty() ? QString()
                                                   : u"<a href=\"#\" style=\"color:#7E91FA\">"_s +
                                                         m_url.toHtmlEscaped() + u"</a>"_s));
    connect(m_link, &QLabel::linkActivated, this, [this] { openLink(); });
    column->addWidget(m_link);
    column->addWidget(selectableLine(u"说明："_s + text(shot.notes), body));

    const std::pair<const char16_t *, const QList<ScriptImageData> *> groups[] = {
        {u"参考图片", &shot.referenceImageList},
        {u"场景参考图片", &shot.sceneImageList},
        {u"打光参考图片", &shot.lightImageList},
        {u"动作、表情参考图片", &shot.postureImageList},
    };
    // A group without pictures still gets its heading and a strip, which is given an empty list.
    for (const auto &[name, pictures] : groups) {
        auto *heading = new QLabel(QString::fromUtf16(name), body);
        heading->setFont(Theme::font(10.5, QFont::DemiBold));
        heading->setStyleSheet(u"color: #F2F2F5; margin-top: 6px;"_s);
        column->addWidget(heading);
        column->addWidget(new PagedPictureStrip(images, urlsOf(*pictures), body));
    }
    column->addStretch(1);
    scroll->setWidget(body);
    // Leaves 12 pixels beside the body, as horizontal scrolling is switched off and anything
    // covered there could not be reached.
    scroll->setMinimumWidth(width + 12);
    // The stretch factor gives spare height to the scroll area, so the close button stays below it
    // and doesn't scroll away.
    cardLayout()->addWidget(scroll, 1);

    m_close = new QPushButton(u"关闭"_s, card());
    m_close->setObjectName(u"closeButton"_s);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setStyleSheet(
        u"QPushButton { background: #7E91FA; color: white; border: none; border-radius: 8px;"
        " min-height: 34px; font-size: 10pt; }"_s);
    connect(m_close, &QPushButton::clicked, this, [this] { finishWith(true); });
    cardLayout()->addWidget(m_close);
}

void ScriptDetailDialog::openLink() {
    if (m_url.isEmpty())
        return;
    // Only web addresses: a link from the backend never opens a local file or another program.
    const QUrl url = QUrl::fromUserInput(m_url.trimmed());
    // fromUserInput completes what was typed: "example.com" becomes an http address and passes,
    // while an absolute file path becomes a file address and is refused here.
    const bool web = url.isValid() && (url.scheme() == u"https"_s || url.scheme() == u"http"_s);
    if (!web || !QDesktopServices::openUrl(url))
        m_events.showErrorToast(u"链接打开失败"_s);
}
