#pragma once

#include <QSize>
#include <QWidget>

class NetworkImageCache;
class QAbstractItemDelegate;
class QAbstractItemModel;
class QLabel;
class QListView;
class QPoint;
class QStackedLayout;

// The body of a list page: its grid of cards (set up through CardGrid, repainted as pictures
// arrive), or "暂无数据" in its place while the model has no rows.
class CardListBody : public QWidget {
    Q_OBJECT
public:
    // The grid is called `gridName` and shows `model` through `delegate`; `images` must outlive
    // the body.
    CardListBody(const QString &gridName, QAbstractItemModel *model, QAbstractItemDelegate *delegate,
                 NetworkImageCache &images, QWidget *parent = nullptr);

    QListView *grid() const { return m_grid; }

signals:
    void cardClicked(int row);
    // A right click on the card of `row`.
    void cardContextRequested(int row, const QPoint &globalPos);
    // The grid scrolled to `offset` of `maximumExtent`.
    void scrolled(int offset, int maximumExtent);
    // The grid's width changed the size of its cards.
    void cardSizeChanged(QSize size);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followRowCount();

    QStackedLayout *m_stack;
    QListView *m_grid;
    QLabel *m_empty;
};
