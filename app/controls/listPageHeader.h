#pragma once

#include <QWidget>

class ListSearchBox;
class QHBoxLayout;
class QToolButton;

// The header row of a list page: the search box on the left, the page's buttons on the right in
// the order they are added.
class ListPageHeader : public QWidget {
    Q_OBJECT
public:
    explicit ListPageHeader(const QString &searchPlaceholder, QWidget *parent = nullptr);

    ListSearchBox *searchBox() const { return m_search; }
    // A button with the pointing hand and 18-pixel icons at the row's end; the pages' style
    // sheets reach it through the property "listHeader".
    QToolButton *addButton(const QString &objectName);

private:
    QHBoxLayout *m_row;
    ListSearchBox *m_search;
};
