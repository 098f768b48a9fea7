#pragma once

#include <QWidget>

class AppEvents;
class FilePageState;
class QLabel;
class QListWidget;
class QMenu;
class QToolButton;
class QHBoxLayout;

// The file page ("/file"): header with the title, breadcrumbs, search and the add menu; a row
// with the item count, the sort menu and the list/grid switch; an empty list. Thin over
// FilePageState.
class FilePage : public QWidget {
    Q_OBJECT
public:
    // Takes over `state`; `events` must outlive the page.
    FilePage(FilePageState *state, AppEvents &events, QWidget *parent = nullptr);

    FilePageState &state() const { return *m_state; }
    // The add button's menu, built on demand and shown at the pointer (exposed for tests).
    QMenu *buildAddMenu();
    QMenu *sortMenu() const { return m_sortMenu; }

private:
    void refresh();
    void uploadOneFile();
    void showAddMenu();

    AppEvents &m_events;
    FilePageState *m_state;
    QHBoxLayout *m_breadcrumbs = nullptr;
    QLabel *m_count = nullptr;
    QToolButton *m_sortButton = nullptr;
    QToolButton *m_viewButton = nullptr;
    QMenu *m_sortMenu = nullptr;
    QListWidget *m_list = nullptr;
};
