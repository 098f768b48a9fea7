#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <utility>

class QActionGroup;
class QMenu;
class QToolButton;
class QWidget;

// The sort buttons of a list header or toolbar: the direction (an ascending or descending icon)
// and the field (the current sort as text), each with a menu of checkable choices. Choosing an
// entry only reports it; show() puts the owner's current sort on the buttons.
class SortMenus : public QObject {
    Q_OBJECT
public:
    // The value sent to the backend and the text of its menu entry.
    using Field = std::pair<QString, QString>;
    // Where a menu opens: dropping down from its button, or at the pointer when the button is clicked.
    enum class Placement { BelowButton, AtPointer };
    struct Options {
        Placement placement = Placement::BelowButton;
        // Direction entries 44 pixels high.
        bool tallDirectionItems = false;
    };

    // `addButton(objectName)` puts a new button into the owner's row ("sortDirectionButton", then
    // "sortFieldButton"); the menus are children of `menuParent`.
    SortMenus(const std::function<QToolButton *(const QString &objectName)> &addButton,
              const QList<Field> &fields, Options options, QWidget *menuParent);

    // Shows the chosen sort: the direction's icon and tip, the field's `label`, the checked entries.
    void show(const QString &sortType, const QString &sortField, const QString &label) const;

    QToolButton *directionButton() const { return m_direction; }
    QToolButton *fieldButton() const { return m_field; }

signals:
    void sortTypeChosen(const QString &sortType);
    void sortFieldChosen(const QString &sortField);

private:
    void attach(QToolButton *button, QMenu *menu, Placement placement);

    QToolButton *m_direction = nullptr;
    QActionGroup *m_directions = nullptr;
    QToolButton *m_field = nullptr;
    QActionGroup *m_fields = nullptr;
};
