/*
 * Turns mouse input on the frame's top bar into requests to the host window: a left press starts a
 * move, a left double click switches between maximised and restored. Other buttons, or a missing
 * window, leave the event to QWidget.
 */
#include "pages/navigationPage/windowMoveArea.h"

#include "hostapi/windowFrame.h"
#include "utils/logCategories.h"

#include <QMouseEvent>

using namespace Qt::Literals::StringLiterals;

WindowMoveArea::WindowMoveArea(hostapi::WindowFrame *window, QWidget *parent)
    : QWidget(parent)
    , m_window(window) {
    setObjectName(u"windowMoveArea"_s);
    const int caption = window ? window->captionHeight() : 0;
    // A caption height of 0 or less gives the fallback of 32; a caption of 40 is used as it is.
    setFixedHeight(caption > 0 ? caption : fallbackHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void WindowMoveArea::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !m_window) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // The system takes over the pointer until the button is released.
    m_window->invokeMethod(u"dragAppWindow"_s, {}, [](const hostapi::MethodReply &reply) {
        if (!reply.isSuccess())
            qCDebug(lcUi) << "window move not started:" << reply.errorCode();
    });
}

void WindowMoveArea::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !m_window) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    if (m_window->isMaximized())
        m_window->restore();
    else
        m_window->maximize();
}
