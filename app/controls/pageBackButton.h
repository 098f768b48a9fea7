#pragma once

class QToolButton;
class QWidget;

// The arrow at the start of a sub-page's header that leads back to the page it was opened from;
// the page connects its click and styles it through the object name "backButton".
QToolButton *makePageBackButton(QWidget *parent);
