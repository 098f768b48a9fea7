#pragma once

#include "controls/dialogs/overlayDialog.h"

#include <QCoro/QCoroTask>
#include <QList>

class BeforeAfter;
class NetworkImageCache;
class QPushButton;
class QScrollArea;
class RefinedHistoryState;

// The versions of one retouched picture, on white, 90 % of the window: the title with the rework
// limit, then one entry per version, the current one first, each with its name, its time on the
// cloud disk and a before/after view (81 % of the window) of that version over the comparison
// version. Each entry's toggle ("设为对比" / "已选择") makes it the comparison version; the views
// then redraw their "after" picture and keep their dividers.
class RefinedHistoryDialog : public OverlayDialog {
    Q_OBJECT
public:
    // `pictures` and `state` must outlive the dialog.
    RefinedHistoryDialog(QWidget *context, NetworkImageCache &pictures, RefinedHistoryState &state,
                         int reworkLimit);

    // Shows the dialog over `context`'s window and completes when it has closed.
    static QCoro::Task<void> show(QWidget *context, NetworkImageCache &pictures, RefinedHistoryState &state,
                                  int reworkLimit);

    int entryCount() const { return int(m_views.size()); }
    BeforeAfter *view(int row) const { return m_views.value(row); }
    QPushButton *toggle(int row) const { return m_toggles.value(row); }
    QScrollArea *list() const { return m_list; }

private:
    void showComparison();

    RefinedHistoryState &m_state;
    QScrollArea *m_list = nullptr;
    QList<BeforeAfter *> m_views;
    QList<QPushButton *> m_toggles;
};
