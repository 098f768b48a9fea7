#pragma once

#include <QWidget>

#include <functional>

class AppEvents;
class ContentPictureGrid;
class EditContentPageState;
class NetworkImageCache;
class PostContentInputWidget;
class QLineEdit;
class QPushButton;
class RichTextEditingController;
class TextFieldForPostContent;
class UploadProgressOverlay;

// The editor of one post: pictures for sale, title, both prices and the body text; saves it as
// a draft or published and goes back. The logic lives in EditContentPageState.
class EditContentPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int noticeMs = 5000;

    // Shows `state` (and takes it over). `goBack` closes the page (the router's back); `events`
    // and `images` must outlive the page. The composition builds it (createEditContentPage).
    EditContentPage(EditContentPageState *state, AppEvents &events, NetworkImageCache &images,
                    std::function<void()> goBack, QWidget *parent = nullptr);
    ~EditContentPage() override;

    EditContentPageState &state() const { return *m_state; }
    UploadProgressOverlay *overlay() const { return m_overlay; }
    ContentPictureGrid *pictureGrid() const { return m_pictures; }
    PostContentInputWidget *bodyField() const { return m_body; }

    // "上传图片": the picker, then the checks and the uploads.
    void pickPictures();
    // "存草稿" (1) and "发布" (0).
    void save(int status);
    // The remove mark of the picture at `index`: asks first.
    void askToRemove(int index);
    void openViewer(int index);

private:
    QWidget *buildHeader();
    QWidget *buildForm();
    void showLoaded();

    AppEvents &m_events;
    NetworkImageCache &m_images;
    std::function<void()> m_goBack;
    EditContentPageState *m_state;
    QLineEdit *m_title = nullptr;
    TextFieldForPostContent *m_singlePrice = nullptr;
    TextFieldForPostContent *m_groupPrice = nullptr;
    RichTextEditingController *m_bodyController = nullptr;
    PostContentInputWidget *m_body = nullptr;
    ContentPictureGrid *m_pictures = nullptr;
    QPushButton *m_draft = nullptr;
    QPushButton *m_publish = nullptr;
    UploadProgressOverlay *m_overlay = nullptr;
};
