/*
 * Builds the post editor as a thin view over EditContentPageState, which the page owns. Typing in
 * a field goes straight to a setter of the state, while pictures, upload progress and loaded
 * values come back through its signals and are copied into the widgets. Picking, saving and asking
 * run as tasks handed to runFor with a callback that finishes the job. The constructor builds the
 * widgets first, then connects them, and only then starts the load, whose result arrives in
 * showLoaded.
 */
#include "pages/contentPages/editContentPage.h"

#include "controls/dialogs/customSnackbar.h"
#include "controls/pageBackButton.h"
#include "controls/pictureViewerDialog.h"
#include "controls/postContent/postContentInputWidget.h"
#include "controls/uploadProgressOverlay.h"
#include "pages/contentPages/contentPictureGrid.h"
#include "pages/contentPages/textFieldForPostContent.h"
#include "provider/common/appEvents.h"
#include "provider/content/editContentPageState.h"
#include "provider/content/richTextEditingController.h"
#include "services/content/backendPostSuggestionSource.h"
#include "services/upload/imageUploader.h"
#include "utils/console.h"
#include "utils/taskUtils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The adjacent literals join into one UTF-16 string: the u prefix of the first pieces also covers
// the ones without a prefix.
const QString kOriginalityNotice =
    u"请注意，本页面要求您上传的图片必须是您本人原创作品。严禁上传他人拍摄、纯AI生成或任何非您本人创作的图片"
    u"，"
    "本平台也不支持蹭拍行为。若因图片内容引发任何法律纠纷或侵权问题，本平台将保留追究上传者法律责任的权利。"
    "请确保您的上传内容合法、合规，以维护平台的良好秩序。"_s;

// The rules find widgets by object name or by the editorAction property, so a widget renamed in
// buildHeader or buildForm silently loses its look. An id selector outranks a property selector,
// which is how #publishButton keeps its own background over the shared button rule.
const QString kStyle = uR"(
QLineEdit#titleField {
    background: rgba(255, 255, 255, 0.07);
    border: 1px solid rgba(255, 255, 255, 0.12);
    border-radius: 8px;
    padding: 6px 12px;
    font-size: 10.5pt;
}
QLineEdit#titleField { min-height: 28px; }
QLabel#incomeNote { color: #A8A8B3; }
QLabel#pageTitle { font-size: 13pt; font-weight: 600; }
QPushButton[editorAction="true"] {
    border-radius: 8px; padding: 6px 16px; min-height: 24px;
    background: rgba(255, 255, 255, 0.08); border: 1px solid rgba(255, 255, 255, 0.12);
}
QPushButton#publishButton { background: #7E91FA; border: none; color: white; }
QToolButton#backButton { border: none; }
)"_s;

} // namespace

EditContentPage::EditContentPage(EditContentPageState *state, AppEvents &events, NetworkImageCache &images,
                                 std::function<void()> goBack, QWidget *parent)
    : QWidget(parent)
    , m_events(events)
    , m_images(images)
    , m_goBack(std::move(goBack))
    , m_state(state) {
    // As a child of the page the state is deleted with it, so nothing here deletes the raw
    // pointer.
    m_state->setParent(this);
    setObjectName(u"editContentPage"_s);
    setStyleSheet(kStyle);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(16);
    layout->addWidget(buildHeader());

    auto *columns = new QHBoxLayout;
    columns->setSpacing(24);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(buildForm());
    columns->addWidget(scroll, 3);
    m_pictures = new ContentPictureGrid(images, this);
    columns->addWidget(m_pictures, 2);
    layout->addLayout(columns, 1);
    // Kept out of the layout and created after the other children, so Qt stacks it above them.
    m_overlay = new UploadProgressOverlay(this);

    connect(m_pictures, &ContentPictureGrid::moveRequested, m_state, &EditContentPageState::movePicture);
    connect(m_pictures, &ContentPictureGrid::removeRequested, this, &EditContentPage::askToRemove);
    connect(m_pictures, &ContentPictureGrid::viewRequested, this, &EditContentPage::openViewer);
    // Move and remove requests change only the state; the grid gets its new list here, so the
    // order on screen follows the state's.
    connect(m_state, &EditContentPageState::picturesChanged, this,
            [this] { m_pictures->setPictures(m_state->pictures()); });
    // The progress goes in before the flag, so the overlay already holds the current figure when
    // its uploading state changes.
    connect(m_state, &EditContentPageState::uploadChanged, this, [this] {
        m_overlay->setProgress(m_state->uploadProgress());
        m_overlay->setUploading(m_state->isUploading());
    });
    connect(m_state, &EditContentPageState::uploadsStarted, this,
            [this] { customSnackbar::uploadToast(this, m_events); });
    connect(m_state, &EditContentPageState::loaded, this, &EditContentPage::showLoaded);

    // Started after the connections above, so a load that finishes at once still reaches
    // showLoaded.
    runFor(this, m_state->load());
    // The notice waits for the first frame, so it lies over the page rather than before it.
    QTimer::singleShot(0, this, [this] { m_events.showSuccessToast(kOriginalityNotice, noticeMs); });
}

EditContentPage::~EditContentPage() = default;

QWidget *EditContentPage::buildHeader() {
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *back = makePageBackButton(header);
    connect(back, &QToolButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a page built without goBack ignores the click.
        if (m_goBack)
            m_goBack();
    });
    row->addWidget(back);
    auto *title = new QLabel(u"编辑内容"_s, header);
    title->setObjectName(u"pageTitle"_s);
    row->addWidget(title);
    row->addStretch(1);
    // Creates a button and appends it to the row at once, so the order of the calls below is the
    // order on screen. The editorAction property is set before the button is first shown, in time
    // for the style sheet to match it.
    const auto action = [header, row](const QString &text, const QString &name) {
        auto *button = new QPushButton(text, header);
        button->setObjectName(name);
        button->setProperty("editorAction", true);
        button->setCursor(Qt::PointingHandCursor);
        row->addWidget(button);
        return button;
    };
    connect(action(u"上传图片"_s, u"uploadButton"_s), &QPushButton::clicked, this,
            &EditContentPage::pickPictures);
    m_draft = action(u"存草稿"_s, u"draftButton"_s);
    m_publish = action(u"发布"_s, u"publishButton"_s);
    connect(m_draft, &QPushButton::clicked, this, [this] { save(EditContentPageState::draftStatus); });
    connect(m_publish, &QPushButton::clicked, this, [this] { save(EditContentPageState::publishedStatus); });
    return header;
}

// Fills the scrolling column. The text fields report edits to the state as they happen, so save()
// has no need to collect values from the widgets. Needs m_state, m_events and m_images, which the
// initializer list has set by then.
QWidget *EditContentPage::buildForm() {
    auto *form = new QWidget(this);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(12);

    m_title = new QLineEdit(form);
    m_title->setObjectName(u"titleField"_s);
    // QLineEdit applies the limit to setText as well: a longer loaded title is cut, and the cut
    // text is what textChanged hands to the state.
    m_title->setMaxLength(EditContentPageState::maxTitleLength);
    m_title->setPlaceholderText(u"填写标题，20字以内"_s);
    connect(m_title, &QLineEdit::textChanged, m_state, &EditContentPageState::setTitle);
    column->addWidget(m_title);

    auto *prices = new QHBoxLayout;
    prices->setSpacing(12);
    m_singlePrice = new TextFieldForPostContent(u"单图"_s, u"积分/张"_s, form);
    m_groupPrice = new TextFieldForPostContent(u"套图"_s, u"积分/套"_s, form);
    m_singlePrice->input()->setObjectName(u"singlePriceField"_s);
    m_groupPrice->input()->setObjectName(u"groupPriceField"_s);
    connect(m_singlePrice, &TextFieldForPostContent::textChanged, m_state,
            &EditContentPageState::setSinglePriceText);
    connect(m_groupPrice, &TextFieldForPostContent::textChanged, m_state,
            &EditContentPageState::setGroupPriceText);
    prices->addWidget(m_singlePrice);
    prices->addWidget(m_groupPrice);
    column->addLayout(prices);

    // The field holds a reference to the controller. The controller is a child of the page created
    // after the scroll area that receives the form, so child deletion, which runs in creation
    // order, removes the field first.
    m_bodyController =
        new RichTextEditingController(std::make_shared<BackendPostSuggestionSource>(m_events), this);
    m_body = new PostContentInputWidget(*m_bodyController, u"我的正文…"_s, 20,
                                        EditContentPageState::maxBodyLength, m_images, form);
    m_body->setObjectName(u"bodyField"_s);
    connect(m_body, &PostContentInputWidget::textChanged, m_state, &EditContentPageState::setBody);
    column->addWidget(m_body, 1);

    // Fixed text, not computed from the prices above. By its figures a picture sold for 100
    // credits brings in 10 yuan, of which the seller gets about 7.
    auto *note = new QLabel(u"出售收入说明：10积分=1元，您的最终分成比例约为70%。"_s, form);
    note->setObjectName(u"incomeNote"_s);
    note->setWordWrap(true);
    column->addWidget(note);
    return form;
}

// Copies the loaded values into the fields. A setText that changes a line edit's text emits
// textChanged, so the value also travels back into the state's setter.
void EditContentPage::showLoaded() {
    m_title->setText(m_state->title());
    m_body->setText(m_state->body());
    m_singlePrice->setText(m_state->singlePriceText());
    m_groupPrice->setText(m_state->groupPriceText());
}

void EditContentPage::pickPictures() {
    // pickImage writes into this list by reference after pickPictures has returned, so it lives on
    // the heap, and the callback's copy of the pointer keeps it until it has been read.
    auto files = std::make_shared<QStringList>();
    auto picking = ImageUploader::pickImage(*files);
    runFor(this, std::move(picking), [this, files] {
        // An empty list means that nothing was picked: it is logged and the state stays untouched.
        if (files->isEmpty()) {
            Console::line(u"已取消操作"_s);
            return;
        }
        m_state->addPictures(*files);
    });
}

// The status is the only argument, as the state already holds the fields. The page goes back only
// after a successful save; otherwise it stays open with the input in place.
void EditContentPage::save(int status) {
    auto saving = m_state->postContent(status);
    runFor(this, std::move(saving), [this](bool saved) {
        if (saved && m_goBack)
            m_goBack();
    });
}

void EditContentPage::askToRemove(int index) {
    auto asking = customSnackbar::showConfirmDialog(this, u"确认要移除这张图片吗"_s);
    // The index from the click is kept through the dialog and applied to the list as it stands
    // when the user confirms.
    runFor(this, std::move(asking), [this, index](bool confirmed) {
        if (confirmed)
            m_state->removePicture(index);
    });
}

void EditContentPage::openViewer(int index) {
    // Built in the order of the state's pictures, so `index` means the same picture in both lists.
    // The viewer gets its own list and does not follow later changes.
    QStringList urls;
    for (const ContentImageUrlData &picture : m_state->pictures())
        urls << picture.compressedImageUrl;
    auto *viewer = new PictureViewerDialog(m_images, urls, index, this);
    // open() returns at once and no pointer is kept, so the dialog has to delete itself when it
    // closes.
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->open();
}
