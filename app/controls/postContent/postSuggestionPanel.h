#pragma once

#include <QFrame>

class NetworkImageCache;
class PostSuggestionListModel;
class QLabel;
class QListView;
class QPushButton;
class QToolButton;
class RichTextEditingController;

// The white 360 × 300 panel under the post body's cursor: the users or topics the controller
// found, or, when no topic matched, the typed word with "添加此话题". A close mark at the top
// right switches to the other kind. Rows are chosen by a click or, from the field, with the
// arrow keys and Enter; a list scrolled to its end asks for the next page.
class PostSuggestionPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr QSize panelSize{360, 300};
    static constexpr int scrollTriggerPx = 10;

    enum class Mode { Users, Blank, Topics, AddTopic };

    PostSuggestionPanel(RichTextEditingController &controller, NetworkImageCache &images,
                        QWidget *parent = nullptr);

    Mode mode() const;
    QListView *list() const { return m_list; }
    QToolButton *closeMark() const { return m_close; }
    QPushButton *addTopicLink() const { return m_addTopic; }
    QLabel *addTopicKeyword() const { return m_keyword; }

    // Moves the highlighted row by `step`; false when there is no list to move in.
    bool moveCurrent(int step);
    // Chooses the highlighted row (or "添加此话题"); false when there is nothing to choose.
    bool chooseCurrent();

private:
    void refresh();
    void choose(int row);
    void onScrolled(int value);

    RichTextEditingController &m_controller;
    PostSuggestionListModel *m_model;
    QListView *m_list;
    QWidget *m_addTopicRow;
    QLabel *m_keyword;
    QPushButton *m_addTopic;
    QToolButton *m_close;
};
