#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QStackedWidget;
class QToolButton;
class QVariantAnimation;
class CustomTabStrip;

// A strip of equally wide tabs above a page body. Tabs that do not fit scroll, with buttons at
// the strip's ends; extra controls sit at its right end. Ctrl+1 … Ctrl+9 select the tab at that
// position while the view is visible in the active window.
class CustomTabView : public QWidget {
    Q_OBJECT
public:
    static constexpr int stripHeight = 34;
    static constexpr QRgb lineColor = 0xFFF2F4FF;

    explicit CustomTabView(QWidget *parent = nullptr);

    // Adds a tab; the view takes ownership of `body`.
    int addTab(const QString &title, QWidget *body);
    void setTabTitle(int index, const QString &title);
    QString tabTitle(int index) const;
    QWidget *tabBody(int index) const;
    int count() const;

    int currentIndex() const;
    // Selects a tab from code; tabSelected is not emitted.
    void setCurrentIndex(int index);

    void setTabWidthRange(int minimum, int maximum);
    int minimumTabWidth() const { return m_minTabWidth; }
    int maximumTabWidth() const { return m_maxTabWidth; }
    // How long the selection marker and scrolling take to move.
    void setAnimationDuration(int ms);
    int animationDuration() const { return m_animationMs; }

    // Extra controls at the right end of the strip, in order; the view takes ownership.
    void addTrailingWidget(QWidget *widget);
    QWidget *trailingArea() const { return m_trailing; }

    // For layout checks: each tab's rectangle in strip coordinates and whether the scroll buttons
    // show.
    int tabWidth() const;
    bool scrollButtonsVisible() const;
    QWidget *strip() const;
    QRect tabRect(int index) const;

signals:
    // The user chose another tab (click or keyboard).
    void tabSelected(int index);
    // The current tab changed for any reason.
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend class CustomTabStrip;
    void selectByUser(int index);
    void updateScrollButtons();

    CustomTabStrip *m_strip = nullptr;
    QToolButton *m_scrollLeft = nullptr;
    QToolButton *m_scrollRight = nullptr;
    QWidget *m_trailing = nullptr;
    QHBoxLayout *m_trailingLayout = nullptr;
    QStackedWidget *m_stack = nullptr;
    QStringList m_titles;
    int m_minTabWidth = 80;
    int m_maxTabWidth = 240;
    int m_animationMs = 300;
};
