/*
 * Shows the shot that the page state is editing and sends each change straight back to that state,
 * which holds the real data. Text changes go through storeTexts as they happen, and picture
 * actions through the strips' signals, some of them after a question or a file pick that runs as a
 * coroutine. The sheet doesn't alter its strips or overlay by itself: the state's signals lead to
 * showPictures and showUpload, which read everything anew. Saving and deleting only start the
 * work; the sheet closes when the state reports that the editor has finished.
 */
#include "pages/editScriptPage/scriptEditSheet.h"

#include "controls/theme.h"
#include "controls/uploadProgressOverlay.h"
#include "models/script/scriptOptions.h"
#include "pages/editScriptPage/scriptPictureStrip.h"
#include "utils/taskUtils.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

using Group = EditScriptPageState::Group;

namespace {

// Set on the card, so it reaches all widgets below it. The selectors depend on the object names
// given in the constructor and on the "fieldName" property set in buildTexts; renaming one there
// silently drops its style.
const QString kSheetStyle = uR"(
QLabel { color: #F2F2F5; }
QLabel[fieldName="true"] { color: #A8A8B3; }
QLineEdit, QPlainTextEdit, QComboBox {
    background: rgba(255, 255, 255, 0.07); border: 1px solid rgba(255, 255, 255, 0.12);
    border-radius: 6px; color: #F2F2F5; padding: 4px 8px; min-height: 24px;
}
QPushButton { min-height: 32px; border-radius: 8px; padding: 0 18px; font-size: 10pt; }
QPushButton#deleteButton { background: rgba(255, 69, 58, 0.16); color: #FF453A; border: none; }
QPushButton#saveButton { background: #7E91FA; color: white; border: none; font-weight: 600; }
QPushButton#saveButton:disabled { background: #4A4F6B; }
QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }
)"_s;

// The order here is the order on screen, filled row by row. Where a strip is stored depends on
// EditScriptPageState::index, so reordering these entries moves only the display.
constexpr std::pair<Group, const char16_t *> kGroupTitles[] = {
    {Group::Reference, u"参考图片"},
    {Group::Scene, u"场景参考图片"},
    {Group::Light, u"打光参考图片"},
    {Group::Posture, u"动作、表情参考图片"},
};

// The order matters. Only an editable box accepts a current text that isn't among its options, and
// addItems on an empty box selects the first option, which setCurrentText then replaces. An empty
// text therefore shows as empty and not as the first option.
QComboBox *choice(const QStringList &options, const QString &current, QWidget *parent) {
    auto *box = new QComboBox(parent);
    box->setEditable(true);
    box->addItems(options);
    box->setCurrentText(current);
    return box;
}

} // namespace

// The state is held by reference and the two callbacks are moved in, to be called later from the
// buttons and strips.
ScriptEditSheet::ScriptEditSheet(QWidget *context, EditScriptPageState &state, NetworkImageCache &images,
                                 PickPicture pick, Confirm confirm)
    : OverlayDialog(context)
    , m_state(state)
    , m_pick(std::move(pick))
    , m_confirm(std::move(confirm)) {
    setObjectName(u"scriptEditSheet"_s);
    setCardAlignment(Qt::AlignBottom | Qt::AlignHCenter);
    setCardColor(QColor::fromRgba(Theme::surfaceOpaque));
    card()->setStyleSheet(kSheetStyle);
    const QWidget *window = context ? context->window() : nullptr;
    if (window) {
        // Leaves 48 pixels of the window's width free, but doesn't go below 360: a 1000 wide
        // window gives 952, a 400 wide one gives 360. Without a context no size is set here.
        card()->setFixedWidth(qMax(360, window->width() - 48));
        card()->setMaximumHeight(int(window->height() * 0.8));
    }

    auto *header = new QHBoxLayout;
    m_delete = new QPushButton(u"删除"_s, card());
    m_delete->setObjectName(u"deleteButton"_s);
    m_save = new QPushButton(u"保存"_s, card());
    m_save->setObjectName(u"saveButton"_s);
    for (QPushButton *button : {m_delete, m_save})
        button->setCursor(Qt::PointingHandCursor);
    // The edit index counts from 0 and the title from 1, so index 2 reads "镜头3". With no shot open
    // the title is empty.
    auto *title = new QLabel(
        state.editedShot() ? u"镜头"_s + QString::number(state.editIndex() + 1) : QString(), card());
    title->setFont(Theme::font(12, QFont::Bold));
    header->addWidget(m_delete);
    header->addStretch(1);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(m_save);
    cardLayout()->addLayout(header);

    auto *scroll = new QScrollArea(card());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(12);
    column->addWidget(buildTexts(body));
    // The four groups two by two, the reference pictures first.
    auto *groupsGrid = new QGridLayout;
    groupsGrid->setHorizontalSpacing(24);
    groupsGrid->setVerticalSpacing(6);
    // Each group takes two grid rows, the heading above its strip. Slot 0 fills rows 0 and 1 of
    // column 0, slot 1 the same rows of column 1, and slot 2 rows 2 and 3 of column 0.
    int slot = 0;
    for (const auto &[group, name] : kGroupTitles) {
        auto *heading = new QLabel(QString::fromUtf16(name), body);
        heading->setFont(Theme::font(10.5, QFont::DemiBold));
        auto *strip = new ScriptPictureStrip(images, body);
        // Must be filled for every group before showPictures runs at the end of the constructor,
        // as strip() returns what is stored here unchecked.
        m_strips[EditScriptPageState::index(group)] = strip;
        groupsGrid->addWidget(heading, (slot / 2) * 2, slot % 2);
        groupsGrid->addWidget(strip, (slot / 2) * 2 + 1, slot % 2, Qt::AlignLeft);
        ++slot;
        // A strip reports positions only; the captured group tells the state which of its lists is
        // meant.
        connect(strip, &ScriptPictureStrip::addRequested, this, [this, group] { addPicture(group); });
        connect(strip, &ScriptPictureStrip::removeRequested, this,
                [this, group](int position) { askToRemove(group, position); });
        // Moving needs no question, unlike removing, and goes to the state at once.
        connect(strip, &ScriptPictureStrip::moveRequested, this,
                [this, group](int from, int to) { m_state.movePicture(group, from, to); });
    }
    column->addLayout(groupsGrid);
    column->addStretch(1);
    scroll->setWidget(body);
    cardLayout()->addWidget(scroll, 1);

    m_overlay = new UploadProgressOverlay(card());
    connect(&state, &EditScriptPageState::picturesChanged, this, &ScriptEditSheet::showPictures);
    connect(&state, &EditScriptPageState::uploadChanged, this, &ScriptEditSheet::showUpload);
    // A finished edit closes with true, while a state that is destroyed closes the sheet with no
    // result.
    connect(&state, &EditScriptPageState::editorFinished, this, [this] { finishWith(true); });
    // The page (and its state) may go while the sheet is open: the sheet goes with it.
    connect(&state, &QObject::destroyed, this, [this] { finishWith(std::nullopt); });
    connect(m_save, &QPushButton::clicked, this, &ScriptEditSheet::save);
    connect(m_delete, &QPushButton::clicked, this, &ScriptEditSheet::askToDelete);
    // The signals report later changes only, so the pictures and upload status the state already
    // has are fetched once by hand.
    showPictures();
    showUpload();
}

// Creates and fills all nine fields first and connects them last. storeTexts reads every field, so
// a signal sent during filling would reach pointers that are still null.
QWidget *ScriptEditSheet::buildTexts(QWidget *parent) {
    auto *form = new QWidget(parent);
    auto *grid = new QGridLayout(form);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    const ScriptEditTexts &texts = m_state.texts();
    m_focalLength = choice(ScriptOptions::focalLengths(), texts.focalLengthText, form);
    m_shootingScale = choice(ScriptOptions::shootingScales(), texts.shootingScaleText, form);
    m_cameraPosition = choice(ScriptOptions::cameraPositions(), texts.cameraPositionText, form);
    m_movement = choice(ScriptOptions::movements(), texts.movementText, form);
    m_duration = new QLineEdit(texts.durationText, form);
    m_music = new QLineEdit(texts.musicText, form);
    m_dialog = new QPlainTextEdit(texts.dialogText, form);
    m_link = new QLineEdit(texts.externalLinkText, form);
    m_notes = new QPlainTextEdit(texts.notesText, form);
    m_link->setObjectName(u"linkField"_s);
    m_dialog->setObjectName(u"dialogField"_s);
    for (QPlainTextEdit *edit : {m_dialog, m_notes}) {
        // Wide enough for two lines only; the height is fixed so that long texts don't push the
        // picture groups down.
        edit->setFixedHeight(56);
        // Two lines show; longer texts scroll with the cursor or the wheel.
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    const auto label = [form](const char16_t *name) {
        auto *text = new QLabel(QString::fromUtf16(name), form);
        // Set before the label is first shown, so the style sheet's property selector applies
        // without polishing the label again.
        text->setProperty("fieldName", true);
        return text;
    };
    // Three fields a row, then the link, the spoken lines and the notes as wide as the sheet.
    const std::pair<const char16_t *, QWidget *> short_[] = {
        {u"焦段", m_focalLength}, {u"景别", m_shootingScale}, {u"机位", m_cameraPosition},
        {u"运镜", m_movement},    {u"时长", m_duration},      {u"音乐", m_music},
    };
    // Each field takes a pair of columns, label then input. For n = 4 that is row 1, with the
    // label in column 2 and the input in column 3.
    for (int n = 0; n < 6; ++n) {
        grid->addWidget(label(short_[n].first), n / 3, (n % 3) * 2);
        grid->addWidget(short_[n].second, n / 3, (n % 3) * 2 + 1);
    }
    grid->addWidget(label(u"链接"), 2, 0);
    // Spans columns 1 to 5, that is, everything to the right of the label column.
    grid->addWidget(m_link, 2, 1, 1, 5);
    grid->addWidget(label(u"口播"), 3, 0, Qt::AlignTop);
    grid->addWidget(m_dialog, 3, 1, 1, 5);
    grid->addWidget(label(u"说明"), 4, 0, Qt::AlignTop);
    grid->addWidget(m_notes, 4, 1, 1, 5);
    // Only the input columns grow; the label columns keep the width of their texts.
    for (int fieldColumn : {1, 3, 5})
        grid->setColumnStretch(fieldColumn, 1);
    for (QComboBox *box : {m_focalLength, m_shootingScale, m_cameraPosition, m_movement})
        connect(box, &QComboBox::currentTextChanged, this, &ScriptEditSheet::storeTexts);
    for (QLineEdit *edit : {m_duration, m_music, m_link})
        connect(edit, &QLineEdit::textChanged, this, &ScriptEditSheet::storeTexts);
    for (QPlainTextEdit *edit : {m_dialog, m_notes})
        connect(edit, &QPlainTextEdit::textChanged, this, &ScriptEditSheet::storeTexts);
    return form;
}

// Runs on every change of any field and hands over a full set of texts, not just the changed one.
// A field added to the form has to be read here too, or the next keystroke elsewhere would pass
// the state its default value.
void ScriptEditSheet::storeTexts() {
    ScriptEditTexts texts;
    texts.focalLengthText = m_focalLength->currentText();
    texts.shootingScaleText = m_shootingScale->currentText();
    texts.cameraPositionText = m_cameraPosition->currentText();
    texts.movementText = m_movement->currentText();
    texts.durationText = m_duration->text();
    texts.musicText = m_music->text();
    texts.dialogText = m_dialog->toPlainText();
    texts.externalLinkText = m_link->text();
    texts.notesText = m_notes->toPlainText();
    m_state.setTexts(texts);
}

// The pointer stays owned by the widget tree; callers only borrow it.
ScriptPictureStrip *ScriptEditSheet::strip(Group group) const {
    return m_strips[EditScriptPageState::index(group)];
}

// Refreshes all four strips, since the signal handler takes no argument that says which group
// changed.
void ScriptEditSheet::showPictures() {
    for (Group group : EditScriptPageState::groups)
        strip(group)->setPictures(m_state.group(group).pictures);
}

// Saving is blocked while pictures go up and allowed again by the same signal once the state
// reports no upload.
void ScriptEditSheet::showUpload() {
    m_overlay->setProgress(m_state.uploadProgress());
    m_overlay->setUploading(m_state.uploading());
    m_save->setEnabled(!m_state.uploading());
}

// Collects nothing from the fields, because storeTexts has already passed on each change. The
// sheet stays open until editorFinished arrives.
void ScriptEditSheet::save() {
    runFor(this, m_state.saveScript());
}

// Two tasks in a row: the question, then the deletion, which starts only on a yes. Closing is
// again left to editorFinished.
void ScriptEditSheet::askToDelete() {
    auto asking = m_confirm(this, u"是否删除该分镜？"_s);
    runFor(this, std::move(asking), [this](bool confirmed) {
        if (!confirmed)
            return;
        runFor(this, m_state.deleteEditedScript());
    });
}

// An empty callback means there is no way to pick, and calling it would throw, so the request is
// dropped. A cancelled pick reaches the state as an empty list.
void ScriptEditSheet::addPicture(Group group) {
    if (!m_pick)
        return;
    auto picking = m_pick();
    runFor(this, std::move(picking), [this, group](QStringList files) { m_state.addPictures(group, files); });
}

// The group and position are captured by value, as the answer comes after this call has returned.
// The strip is not changed here; showPictures updates it from the state.
void ScriptEditSheet::askToRemove(Group group, int position) {
    auto asking = m_confirm(this, u"您确定要移除这张图片吗？"_s);
    runFor(this, std::move(asking), [this, group, position](bool confirmed) {
        if (confirmed)
            m_state.removePicture(group, position);
    });
}
