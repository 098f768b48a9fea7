#pragma once

#include "controls/dialogs/overlayDialog.h"
#include "provider/script/editScriptPageState.h"

#include <QCoro/QCoroTask>

#include <functional>

class NetworkImageCache;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ScriptPictureStrip;
class UploadProgressOverlay;

// The edit sheet of the shot EditScriptPageState has open: a bottom sheet (closed by a click
// beside it) with "删除" at the left and "保存" at the right of its header, the shot's texts (the
// framing, angle, movement and focal-length choices offered, any text allowed), the four picture
// groups as strips, and the upload overlay while pictures go up. It shows the state and hands
// every edit to it; it closes once the state has saved or deleted the shot.
class ScriptEditSheet : public OverlayDialog {
    Q_OBJECT
public:
    // Picks one picture file; empty when cancelled.
    using PickPicture = std::function<QCoro::Task<QStringList>()>;
    // Asks a question over `context` with "取消" and "确认"; true for "确认".
    using Confirm = std::function<QCoro::Task<bool>(QWidget *context, QString text)>;

    ScriptEditSheet(QWidget *context, EditScriptPageState &state, NetworkImageCache &images, PickPicture pick,
                    Confirm confirm);

    ScriptPictureStrip *strip(EditScriptPageState::Group group) const;
    QPushButton *saveButton() const { return m_save; }
    QPushButton *deleteButton() const { return m_delete; }
    UploadProgressOverlay *overlay() const { return m_overlay; }
    QLineEdit *linkField() const { return m_link; }
    QPlainTextEdit *dialogField() const { return m_dialog; }
    QComboBox *focalLengthField() const { return m_focalLength; }

    // "保存", "删除", and the strips' add and remove.
    void save();
    void askToDelete();
    void addPicture(EditScriptPageState::Group group);
    void askToRemove(EditScriptPageState::Group group, int position);

private:
    QWidget *buildTexts(QWidget *parent);
    void showPictures();
    void showUpload();
    void storeTexts();

    EditScriptPageState &m_state;
    PickPicture m_pick;
    Confirm m_confirm;
    std::array<ScriptPictureStrip *, 4> m_strips{};
    QComboBox *m_focalLength = nullptr;
    QComboBox *m_shootingScale = nullptr;
    QComboBox *m_cameraPosition = nullptr;
    QComboBox *m_movement = nullptr;
    QLineEdit *m_duration = nullptr;
    QLineEdit *m_music = nullptr;
    QPlainTextEdit *m_dialog = nullptr;
    QLineEdit *m_link = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_delete = nullptr;
    UploadProgressOverlay *m_overlay = nullptr;
};
