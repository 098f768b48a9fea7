#pragma once

#include "router/routeLocation.h"

#include <QWidget>

// The navigation frame around every framed route: the router creates one when the first framed
// route is shown, hands it each framed page as it becomes current, and disposes of it when only
// unframed routes (sign-in) remain. The pages stay owned by the router.
class RouteFrame : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Shows `page` in the frame's content area (reparenting it there).
    virtual void showPage(QWidget *page, const RouteLocation &location) = 0;
};
