#pragma once

#include "provider/editor/editorPanelController.h"
#include "utils/observable.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QSize>

#include <optional>

class FloatTextModel;
class SignatureController;

// What the image editor knows and decides, without a window: the tool rules, the stroke layers
// (the last one live, the others frozen), the notes, the rotation and the export guard.
class CustomImageEditorState : public QObject {
    Q_OBJECT
public:
    explicit CustomImageEditorState(QObject *parent = nullptr);
    ~CustomImageEditorState() override;

    EditorPanelController &panelController() { return m_panel; }
    const EditorPanelController &panelController() const { return m_panel; }

    const Observable<int> &rotateTurns() const { return m_rotateTurns; }
    const QList<FloatTextModel *> &floatTexts() const { return m_floatTexts; }
    const QList<SignatureController *> &brushLayers() const { return m_brushLayers; }
    SignatureController &painterController() const { return *m_brushLayers.constLast(); }
    QColor painterColor() const { return m_painterColor; }
    const Observable<std::optional<qreal>> &imageDisplayHeight() const { return m_imageDisplayHeight; }
    bool isSaving() const { return m_isSaving; }

    // The picture shown across `windowWidth`: the canvas is as high as it then is. A picture
    // that could not be decoded (empty size) leaves the height unset.
    void measurePicture(QSize pictureSize, int windowWidth);

    // The stroke layers take the pointer only in brush (or mosaic) mode.
    bool layersTakePointer() const;

    // The tool buttons. "批注" answers whether the note page opens; the bars are then hidden
    // until notePageClosed().
    void tapBrush();
    bool tapText();
    void tapRotate();
    // "重置".
    void resetRotation();
    void notePageClosed(FloatTextModel *note);

    // A palette circle: another colour freezes the live layer and starts a new one.
    void selectColor(QRgb color);
    // The undo icon: the live layer steps back; frozen layers stay.
    void undo();

    // A note let go: removed when it lay over the trash can.
    void endTextDrag();
    void removeText(FloatTextModel *note);

    // "完成": true when an export may start (none is running); the caller ends it with
    // finishSaving() whatever came of it.
    bool beginSaving();
    void finishSaving() { m_isSaving = false; }

signals:
    void layerAdded(SignatureController *layer);
    // `layer` stopped being live; it is painted from a cache from now on.
    void layerFrozen(SignatureController *layer);
    void layerRemoved(SignatureController *layer);
    void textAdded(FloatTextModel *note);
    void textRemoved(FloatTextModel *note);

private:
    void startLayer(QColor color);

    EditorPanelController m_panel;
    Observable<int> m_rotateTurns{0};
    Observable<std::optional<qreal>> m_imageDisplayHeight;
    QList<FloatTextModel *> m_floatTexts;
    QList<SignatureController *> m_brushLayers;
    QColor m_painterColor;
    bool m_isSaving = false;
};
