#pragma once

#include "controls/image_editor/textNotePage.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>

class CustomImageEditorState;
class EditorCanvas;
class EditorControlBar;
class EditorTopBar;
class FloatTextModel;
class LiftedTextView;
class TrashCanView;
class QPropertyAnimation;

// The image editor view: the canvas under its two bars, the trash can, the note page, and the
// export of "完成". What it decides lives in CustomImageEditorState.
class CustomImageEditor : public QWidget {
    Q_OBJECT
public:
    using EditedCallback = std::function<void(const QString &file)>;
    static constexpr int slideMs = 200;

    CustomImageEditor(QString originImage, EditedCallback onEdited, QString savePath,
                      QWidget *parent = nullptr);
    ~CustomImageEditor() override;

    CustomImageEditorState &state() const { return *m_state; }
    EditorCanvas *canvas() const { return m_canvas; }
    QString originImage() const { return m_originImage; }
    QString savePath() const { return m_savePath; }
    // Whether the picture has been decoded and measured (or found undecodable).
    bool isPictureReady() const { return m_pictureReady; }
    TextNotePage *notePage() const { return m_notePage; }

    // "完成": asks, then writes the capture to savePath and hands it to onEdited, once.
    QCoro::Task<void> finishEditing();

signals:
    // The back arrow: the editor closes without saving.
    void closeRequested();
    void pictureReady();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> loadPicture();
    void layoutCanvas();
    void placeBars(bool animated);
    void placeTrashCan(bool animated);
    void openNotePage();
    void notePageClosed(FloatTextModel *note);
    void slide(QWidget *widget, QPoint target, bool animated);
    void followDrag();

    std::unique_ptr<CustomImageEditorState> m_state;
    QString m_originImage;
    EditedCallback m_onEdited;
    QString m_savePath;
    QSize m_pictureSize;
    EditorCanvas *m_canvas = nullptr;
    EditorTopBar *m_topBar = nullptr;
    EditorControlBar *m_controlBar = nullptr;
    TrashCanView *m_trashCan = nullptr;
    LiftedTextView *m_liftedText = nullptr;
    QPointer<TextNotePage> m_notePage;
    bool m_loadStarted = false;
    bool m_pictureReady = false;
    bool m_edited = false;
};
