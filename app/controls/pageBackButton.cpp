/*
 * Builds the back arrow as a child of `parent` and connects nothing, so the caller decides what a
 * click does.
 */
#include "controls/pageBackButton.h"

#include "controls/icons/icons.h"
#include "controls/theme.h"

#include <QColor>
#include <QToolButton>

using namespace Qt::StringLiterals;

QToolButton *makePageBackButton(QWidget *parent) {
    auto *back = new QToolButton(parent);
    back->setObjectName(u"backButton"_s);
    back->setIcon(Icons::icon(Icon::ArrowLeft, QColor::fromRgba(Theme::text)));
    back->setIconSize(QSize(22, 22));
    back->setCursor(Qt::PointingHandCursor);
    return back;
}
