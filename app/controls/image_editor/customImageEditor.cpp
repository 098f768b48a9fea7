/*
 * Assembles the editor from canvas, bars, trash can and note page, and moves them as the shared
 * state changes. The widgets change the state, its observables report back, and the place
 * functions slide bars and can to match. The picture is loaded once, after the first show, and
 * layoutCanvas is repeated on every resize. Loading and saving are coroutines on this widget, so
 * after each wait they check that it still exists before touching members. Saving runs from the
 * question through capture and background write to the callback.
 */
#include "controls/image_editor/customImageEditor.h"

#include "controls/dialogs/customSnackbar.h"
#include "controls/dialogs/overlayDialog.h"
#include "controls/image_editor/editorBars.h"
#include "controls/image_editor/editorCanvas.h"
#include "controls/image_editor/textNotePage.h"
#include "controls/theme.h"
#include "provider/editor/customImageEditorState.h"
#include "provider/editor/editorExport.h"
#include "provider/editor/editorPicture.h"
#include "provider/editor/floatTextModel.h"
#include "utils/clock.h"
#include "utils/taskUtils.h"

#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// "图片处理中...": held open while the capture is written; nothing dismisses it.
OverlayDialog *processingDialog(QWidget *context) {
    auto *dialog = new OverlayDialog(context);
    dialog->setObjectName(u"imageProcessingDialog"_s);
    dialog->setBarrierDismissible(false);
    dialog->setCardColor(QColor::fromRgba(Theme::dialogGrey));
    auto *label = new QLabel(u"图片处理中..."_s, dialog->card());
    label->setFont(Theme::font(12));
    label->setStyleSheet(u"color: #F2F2F5;"_s);
    dialog->cardLayout()->addWidget(label);
    return dialog;
}

} // namespace

// The dragged note drawn once more above the trash can, so that it stays in sight over it; the
// canvas below draws it too, at the same place.
class LiftedTextView : public QWidget {
public:
    // Mouse events pass through to the widgets below, and without a system background the canvas
    // stays visible around the note.
    LiftedTextView(const EditorCanvas &canvas, const EditorPanelController &panel, QWidget *parent)
        : QWidget(parent)
        , m_canvas(canvas)
        , m_panel(panel) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    // The note moved: repaint where it was and where it is.
    void follow() {
        // The union covers both places: a note 50 wide that moves 4 to the right repaints a strip
        // 54 wide. Updating only the new place would leave the old drawing behind.
        const QRect now = m_canvas.textViewRect(m_panel.movingText());
        update(m_shown | now);
        m_shown = now;
    }

protected:
    void paintEvent(QPaintEvent *) override {
        // A repaint can arrive when no note is being dragged; then nothing is drawn.
        if (m_panel.moveStuff() != MoveStuff::text || !m_panel.movingText())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_canvas.paintText(painter, m_panel.movingText());
    }

private:
    const EditorCanvas &m_canvas;
    const EditorPanelController &m_panel;
    QRect m_shown;
};

// The state is created first because the canvas, bars and trash can take references to it.
// Siblings stack in order of creation, so the canvas must come before the bars to lie under them.
CustomImageEditor::CustomImageEditor(QString originImage, EditedCallback onEdited, QString savePath,
                                     QWidget *parent)
    : QWidget(parent)
    , m_state(std::make_unique<CustomImageEditorState>())
    , m_originImage(std::move(originImage))
    , m_onEdited(std::move(onEdited))
    , m_savePath(std::move(savePath)) {
    setObjectName(u"customImageEditor"_s);
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, Qt::white);
    setPalette(colors);

    m_canvas = new EditorCanvas(*m_state, this);
    m_topBar = new EditorTopBar(*m_state, this);
    m_controlBar = new EditorControlBar(*m_state, this);
    m_trashCan = new TrashCanView(*m_state, this);
    m_trashCan->hide();
    m_liftedText = new LiftedTextView(*m_canvas, m_state->panelController(), this);
    m_liftedText->hide();

    EditorPanelController &panel = m_state->panelController();
    connect(m_topBar, &EditorTopBar::backRequested, this, &CustomImageEditor::closeRequested);
    connect(m_controlBar, &EditorControlBar::textToolOpened, this, &CustomImageEditor::openNotePage);
    connect(m_controlBar, &EditorControlBar::doneRequested, this, [this] { runFor(this, finishEditing()); });
    connect(&panel.appBarVisible(), &ObservableBase::changed, this, [this] { placeBars(true); });
    connect(&panel.controlBarVisible(), &ObservableBase::changed, this, [this] { placeBars(true); });
    // Order matters: placeTrashCan raises the can, then followDrag raises the lifted note above
    // it.
    connect(&panel.trashCanVisible(), &ObservableBase::changed, this, [this] {
        placeTrashCan(true);
        followDrag();
    });
    // Undo as on every desktop; a focused note field keeps its own.
    auto *undo = new QShortcut(QKeySequence::Undo, this);
    connect(undo, &QShortcut::activated, m_state.get(), &CustomImageEditorState::undo);
}

// Members are destroyed before the QWidget base deletes its children, so m_state would otherwise
// be gone while they still refer to it. Direct children are enough, as each deletes its own; a
// recursive list would delete the inner ones twice.
CustomImageEditor::~CustomImageEditor() {
    // The canvas' items and the bars observe the state: they go first.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}

void CustomImageEditor::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Show events come again whenever the editor is hidden and shown, but the picture is loaded
    // once.
    if (m_loadStarted)
        return;
    m_loadStarted = true;
    // Measured after the first frame, at the width the editor was shown with.
    Clock::instance().singleShot(0, this, [this] { runFor(this, loadPicture()); });
}

QCoro::Task<void> CustomImageEditor::loadPicture() {
    // The editor may be destroyed during the wait. The pointer lives in the coroutine, so it can
    // be tested afterwards without touching `this`.
    QPointer<CustomImageEditor> self(this);
    auto loading = EditorPicture::load(m_originImage, width(), devicePixelRatioF());
    const EditorPicture picture = co_await loading;
    if (!self)
        co_return;
    // The size must be stored before layoutCanvas measures with it, and the flag set before the
    // signal so that listeners find the picture ready.
    m_pictureSize = picture.sourceSize;
    m_canvas->setPicture(picture.image);
    layoutCanvas();
    m_pictureReady = true;
    emit pictureReady();
}

// Also runs on resizes before the picture has arrived, when m_pictureSize is still the invalid
// default. Without a display height the canvas gets an invalid size.
void CustomImageEditor::layoutCanvas() {
    m_canvas->setGeometry(rect());
    m_state->measurePicture(m_pictureSize, width());
    const std::optional<qreal> height = m_state->imageDisplayHeight().value();
    m_canvas->setCanvasSize(height ? QSizeF(width(), *height) : QSizeF());
}

void CustomImageEditor::resizeEvent(QResizeEvent *) {
    // The panel learns the new size before placeTrashCan below reads the can's rectangle from it.
    // Nothing is animated here, so that bars and can keep to the window's edges while it is
    // resized.
    m_state->panelController().setWindowSize(size());
    layoutCanvas();
    m_topBar->setFixedWidth(width());
    m_controlBar->setFixedWidth(width());
    placeBars(false);
    placeTrashCan(false);
    if (m_notePage)
        m_notePage->setGeometry(rect());
}

// Hidden bars are parked just outside the window: in an editor 800 high the control bar stands at
// y 695 when shown and at 800 when hidden, the top bar at 0 or -48.
void CustomImageEditor::placeBars(bool animated) {
    const EditorPanelController &panel = m_state->panelController();
    slide(m_topBar, QPoint(0, panel.appBarVisible().value() ? 0 : -EditorTopBar::barHeight), animated);
    slide(m_controlBar,
          QPoint(0, panel.controlBarVisible().value() ? height() - EditorControlBar::barHeight : height()),
          animated);
}

// The can is shown before it slides in, but not hidden on the way out: it slides to just below the
// lower edge and stays there.
void CustomImageEditor::placeTrashCan(bool animated) {
    EditorPanelController &panel = m_state->panelController();
    const QRect shown = panel.trashCanRect().toRect();
    if (panel.trashCanVisible().value()) {
        m_trashCan->show();
        m_trashCan->raise();
    }
    slide(m_trashCan, panel.trashCanVisible().value() ? shown.topLeft() : QPoint(shown.left(), height()),
          animated);
}

void CustomImageEditor::followDrag() {
    const EditorPanelController &panel = m_state->panelController();
    FloatTextModel *note = panel.movingText();
    if (!panel.trashCanVisible().value() || !note) {
        m_liftedText->hide();
        return;
    }
    // With the canvas' geometry the two share coordinates, so paintText puts the note exactly over
    // the one below.
    m_liftedText->setGeometry(m_canvas->geometry());
    m_liftedText->show();
    m_liftedText->raise();
    m_liftedText->follow();
    // The same note may be dragged many times; the unique connection keeps follow() from running
    // several times per change. It needs a member function, as Qt cannot compare lambdas.
    connect(note, &FloatTextModel::changed, m_liftedText, &LiftedTextView::follow, Qt::UniqueConnection);
}

// Each widget keeps at most one animation, found again as its direct child. It is stopped first,
// or it would go on overriding a plain move. A restart begins at the current position, so a bar
// called back halfway turns round from there without a jump.
void CustomImageEditor::slide(QWidget *widget, QPoint target, bool animated) {
    auto *running = widget->findChild<QPropertyAnimation *>(QString(), Qt::FindDirectChildrenOnly);
    if (running)
        running->stop();
    if (!animated || !isVisible()) {
        widget->move(target);
        return;
    }
    auto *animation = running ? running : new QPropertyAnimation(widget, "pos", widget);
    animation->setDuration(slideMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(widget->pos());
    animation->setEndValue(target);
    animation->start();
}

void CustomImageEditor::openNotePage() {
    if (m_notePage)
        return;
    // The editor is grabbed before the page is constructed, so the page is not in its own
    // backdrop. Being a QPointer, m_notePage turns null when the page is destroyed, which allows
    // the next one to open.
    m_notePage = new TextNotePage(this, grab());
    connect(m_notePage, &TextNotePage::finished, this, &CustomImageEditor::notePageClosed);
    m_notePage->show();
    m_notePage->raise();
}

// A null note is passed on to the state as well. Otherwise the position is read as a point of the
// view and mapped to the scene: if (100, 200) maps to (300, 50), the note moves by (200, -150) and
// so ends at (300, 50).
void CustomImageEditor::notePageClosed(FloatTextModel *note) {
    if (note) {
        // The note lands where it was written; the canvas may be turned.
        const QPointF onCanvas = m_canvas->mapToScene(note->position().toPoint());
        note->moveBy(onCanvas - note->position());
    }
    m_state->notePageClosed(note);
}

// A successful beginSaving is paired with finishSaving on refusal, failure and success alike; only
// when the editor is destroyed is it left out, since the state went with it.
QCoro::Task<void> CustomImageEditor::finishEditing() {
    if (m_edited || !m_state->beginSaving())
        co_return;
    QPointer<CustomImageEditor> self(this);
    auto asking = customSnackbar::showConfirmDialog(this, u"确定已完成修改建议？"_s);
    const bool confirmed = co_await asking;
    if (!self)
        co_return;
    if (!confirmed) {
        m_state->finishSaving();
        co_return;
    }
    // The dialog is started but not awaited, so the capture and the write go on while it is open.
    // It can vanish during the write, hence the guarded pointer.
    QPointer<OverlayDialog> processing = processingDialog(this);
    runFor(this, OverlayDialog::run(processing));
    QImage capture = m_canvas->capture(devicePixelRatioF());
    auto writing = EditorExport::writeInBackground(std::move(capture), m_savePath);
    const bool written = co_await writing;
    // Closed before the check on the editor, because the dialog has its own guard and does not
    // depend on `self`.
    if (processing)
        processing->finishWith(std::nullopt);
    if (!self)
        co_return;
    // Released before the result is looked at, so after a failed write the user can try again;
    // m_edited is still false then.
    m_state->finishSaving();
    if (!written) {
        customSnackbar::showErrorToast(this, u"图片保存失败，请重试"_s);
        co_return;
    }
    // Set before the callback, so that a finishEditing() called from inside it returns at once.
    m_edited = true;
    if (m_onEdited)
        m_onEdited(m_savePath);
}
