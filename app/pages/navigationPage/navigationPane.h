#pragma once

#include "pages/navigationPage/navigationEntries.h"
#include "provider/navigation/navigationServices.h"

#include <QAbstractButton>
#include <QImage>
#include <QMap>
#include <QPixmap>
#include <QWidget>

#include <optional>

class QVBoxLayout;

// A small square button that only paints an icon (the group chevron, the profile menu's dots).
class PaneIconButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { Chevron, More };
    PaneIconButton(Look look, QWidget *parent = nullptr);

    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
    bool m_expanded = false;
};

// One row of the pane: icon, label, the highlight and, for a group, the chevron that opens and
// closes it.
class NavigationEntryButton : public QAbstractButton {
    Q_OBJECT
public:
    NavigationEntryButton(const NavigationEntry &entry, QWidget *parent = nullptr);

    int index() const { return m_entry.index; }
    const NavigationEntry &entry() const { return m_entry; }

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // A closed group whose item is highlighted carries the highlight for it.
    void setHoldsSelection(bool holds);
    bool holdsSelection() const { return m_holdsSelection; }
    void setExpanded(bool expanded);
    // Null for items.
    PaneIconButton *chevron() const { return m_chevron; }

    QSize sizeHint() const override;

    static constexpr int rowHeight = 36;

signals:
    void expandToggled(int group);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    NavigationEntry m_entry;
    bool m_selected = false;
    bool m_holdsSelection = false;
    PaneIconButton *m_chevron = nullptr;
};

// The profile entry at the pane's foot: the round avatar (a person icon while there is no
// picture), the user's name in white, and the button that opens the profile menu.
class ProfileFooter : public QAbstractButton {
    Q_OBJECT
public:
    explicit ProfileFooter(QWidget *parent = nullptr);

    static constexpr int avatarSize = 24;

    // Absent: no name, person icon. A profile without an avatar address also keeps the icon.
    void setProfile(const std::optional<ProfileSummary> &profile);
    // The loaded avatar picture; a null image goes back to the person icon.
    void setAvatar(const QImage &picture);

    QString name() const { return text(); }
    bool hasAvatarPicture() const { return !m_avatar.isNull(); }
    QPixmap avatarPixmap() const { return m_avatar; }
    PaneIconButton *menuButton() const { return m_menuButton; }

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override { return {200, 52}; }

signals:
    void menuRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPixmap m_avatar;
    PaneIconButton *m_menuButton;
    bool m_selected = false;
};

// The left-hand pane: the entries in order with their groups and the separator, scrolling when
// the window is short, and the profile footer below them. It draws what `entries` says and
// reports what the user chooses.
class NavigationPane : public QWidget {
    Q_OBJECT
public:
    explicit NavigationPane(NavigationEntries &entries, QWidget *parent = nullptr);

    static constexpr int paneWidth = 232;

    NavigationEntryButton *button(int index) const { return m_buttons.value(index); }
    ProfileFooter *footer() const { return m_footer; }

signals:
    void entryChosen(int index);
    void profileMenuRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    NavigationEntries &m_entries;
    QMap<int, NavigationEntryButton *> m_buttons;
    ProfileFooter *m_footer;
};
