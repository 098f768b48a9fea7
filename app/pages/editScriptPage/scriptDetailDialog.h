#pragma once

#include "controls/dialogs/overlayDialog.h"

struct MovieScriptData;
class AppEvents;
class NetworkImageCache;
class QLabel;
class QPushButton;

// The details of one shot, titled "镜头N详情", at most 368 × 756 and scrolling: the texts (all
// selectable), the link in link colour (opened in the browser; "链接打开失败" when that fails), the
// notes, and the four picture groups as paged strips. "关闭" closes it.
class ScriptDetailDialog : public OverlayDialog {
    Q_OBJECT
public:
    static constexpr int maxWidth = 368;
    static constexpr int maxHeight = 756;

    // `position` is the shot's place in the script, from 0.
    ScriptDetailDialog(QWidget *context, const MovieScriptData &shot, int position, NetworkImageCache &images,
                       AppEvents &events);

    QLabel *linkLabel() const { return m_link; }
    QPushButton *closeButton() const { return m_close; }
    // What a click on the link does.
    void openLink();

private:
    AppEvents &m_events;
    QString m_url;
    QLabel *m_link = nullptr;
    QPushButton *m_close = nullptr;
};
