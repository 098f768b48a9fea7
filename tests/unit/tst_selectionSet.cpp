/*
 * Checks SelectionSet through the ids its changed signal names and through a list model that
 * repaints from that signal. The table-driven test fills a set, runs one operation and compares
 * the signal, the count and the members with the expected columns. The model test sends the same
 * signal through MarkedRows, which keeps only a reference to the set, so the set has to outlive
 * the model.
 */
#include "provider/common/selectionSet.h"

#include "testEnvironment.h"

#include <QAbstractListModel>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The way a screen's model shows the marks: a row per id, its check state from the set, and one
// dataChanged per row whose mark flipped.
class MarkedRows : public QAbstractListModel {
public:
    MarkedRows(QStringList ids, SelectionSet &selection)
        : m_ids(std::move(ids))
        , m_selection(selection) {
        // The model is the connection's context object, so the connection ends with the model and
        // the lambda cannot run on a destroyed one.
        connect(&m_selection, &SelectionSet::changed, this, [this](const QStringList &flipped) {
            for (const QString &id : flipped) {
                // An id without a row here gives -1 and is skipped, so one set can hold marks for
                // several lists.
                const int row = int(m_ids.indexOf(id));
                if (row >= 0)
                    emit dataChanged(index(row), index(row), {Qt::CheckStateRole});
            }
        });
    }
    int rowCount(const QModelIndex & = {}) const override { return int(m_ids.size()); }
    QVariant data(const QModelIndex &index, int role) const override {
        if (role != Qt::CheckStateRole)
            return {};
        // The state is read from the set on each call and not cached, so a repainted row shows the
        // current mark.
        return m_selection.contains(m_ids.at(index.row())) ? Qt::Checked : Qt::Unchecked;
    }

private:
    QStringList m_ids;
    SelectionSet &m_selection;
};

} // namespace

class SelectionSetTest : public QObject {
    Q_OBJECT
private slots:
    void operationsTellWhatFlipped_data();
    void operationsTellWhatFlipped();
    void modelRowsFollowTheMarks();
    void selectedAmongKeepsTheGivenOrder();
};

void SelectionSetTest::operationsTellWhatFlipped_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("flipped"); // empty: no signal at all
    QTest::addColumn<QStringList>("after");

    const QStringList none;
    QTest::newRow("toggle on") << none << u"toggle"_s << QStringList{u"7"_s} << QStringList{u"7"_s}
                               << QStringList{u"7"_s};
    QTest::newRow("toggle off") << QStringList{u"7"_s, u"8"_s} << u"toggle"_s << QStringList{u"7"_s}
                                << QStringList{u"7"_s} << QStringList{u"8"_s};
    QTest::newRow("set what is set") << QStringList{u"7"_s} << u"select"_s << QStringList{u"7"_s} << none
                                     << QStringList{u"7"_s};
    QTest::newRow("unset what is unset")
        << QStringList{u"7"_s} << u"unselect"_s << QStringList{u"9"_s} << none << QStringList{u"7"_s};
    QTest::newRow("select all tells only the new ones")
        << QStringList{u"2"_s} << u"selectAll"_s << QStringList{u"1"_s, u"2"_s, u"3"_s}
        << QStringList{u"1"_s, u"3"_s} << QStringList{u"1"_s, u"2"_s, u"3"_s};
    // The second "1" finds its id already marked, so the signal names it once.
    QTest::newRow("select all with repeats") << none << u"selectAll"_s << QStringList{u"1"_s, u"1"_s}
                                             << QStringList{u"1"_s} << QStringList{u"1"_s};
    // "4" was not marked and is not told. The flipped ids come in the order of the argument, 3
    // then 1, not in the order they were marked.
    QTest::newRow("deselect part") << QStringList{u"1"_s, u"2"_s, u"3"_s} << u"deselect"_s
                                   << QStringList{u"3"_s, u"4"_s, u"1"_s} << QStringList{u"3"_s, u"1"_s}
                                   << QStringList{u"2"_s};
    QTest::newRow("clear") << QStringList{u"1"_s, u"2"_s} << u"clear"_s << none << QStringList{u"1"_s, u"2"_s}
                           << none;
    QTest::newRow("clear when empty") << none << u"clear"_s << none << none << none;
}

void SelectionSetTest::operationsTellWhatFlipped() {
    QFETCH(QStringList, before);
    QFETCH(QString, operation);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, flipped);
    QFETCH(QStringList, after);

    SelectionSet selection;
    // Filled before the spy is attached, so the signal of this step is not counted.
    selection.selectAll(before);
    QSignalSpy changed(&selection, &SelectionSet::changed);
    // The single-id operations take the first of ids, so their rows need at least one. An
    // operation name not listed here ends in the last branch and clears the set.
    if (operation == u"toggle")
        selection.toggle(ids.constFirst());
    else if (operation == u"select")
        selection.setSelected(ids.constFirst(), true);
    else if (operation == u"unselect")
        selection.setSelected(ids.constFirst(), false);
    else if (operation == u"selectAll")
        selection.selectAll(ids);
    else if (operation == u"deselect")
        selection.deselect(ids);
    else
        selection.clear();

    if (flipped.isEmpty()) {
        QCOMPARE(changed.count(), 0);
    } else {
        // One signal covers the whole operation: selecting 1, 2 and 3 with 2 already marked flips
        // two ids but emits once.
        QCOMPARE(changed.count(), 1);
        QStringList told = changed.at(0).at(0).toStringList();
        if (operation == u"clear") // a set has no order
            told.sort();
        QCOMPARE(told, flipped);
    }
    // With no repeats in after, an equal count plus every id contained leaves no room for an extra
    // member.
    QCOMPARE(selection.count(), after.size());
    QCOMPARE(selection.isEmpty(), after.isEmpty());
    for (const QString &id : after)
        QVERIFY(selection.contains(id));
}

void SelectionSetTest::modelRowsFollowTheMarks() {
    SelectionSet selection;
    MarkedRows rows({u"/a.jpg"_s, u"/b.jpg"_s, u"/c.jpg"_s, u"/d.jpg"_s}, selection);
    QSignalSpy dataChanged(&rows, &QAbstractItemModel::dataChanged);
    // Emptying the spy after reading makes each call return only the rows changed since the
    // previous call.
    const auto changedRows = [&] {
        QList<int> out;
        for (const QList<QVariant> &call : std::as_const(dataChanged))
            out << call.at(0).toModelIndex().row();
        dataChanged.clear();
        return out;
    };

    selection.toggle(u"/c.jpg"_s);
    QCOMPARE(changedRows(), QList<int>{2});
    QCOMPARE(rows.data(rows.index(2), Qt::CheckStateRole), QVariant(Qt::Checked));
    // An id of another tab changes no row here.
    selection.toggle(u"/elsewhere.jpg"_s);
    QCOMPARE(changedRows(), QList<int>{});
    selection.selectAll({u"/a.jpg"_s, u"/b.jpg"_s, u"/c.jpg"_s, u"/d.jpg"_s});
    // Row 2 is missing because /c.jpg was already marked by the first toggle.
    QCOMPARE(changedRows(), (QList<int>{0, 1, 3}));
    // The four rows plus /elsewhere.jpg, which stays marked although no row shows it.
    QCOMPARE(selection.count(), 5);
    selection.clear();
    QList<int> cleared = changedRows();
    std::sort(cleared.begin(), cleared.end());
    QCOMPARE(cleared, (QList<int>{0, 1, 2, 3}));
    for (int row = 0; row < rows.rowCount(); ++row)
        QCOMPARE(rows.data(rows.index(row), Qt::CheckStateRole), QVariant(Qt::Unchecked));
}

void SelectionSetTest::selectedAmongKeepsTheGivenOrder() {
    SelectionSet selection;
    selection.selectAll({u"3"_s, u"1"_s, u"9"_s});
    // "2" is asked for but not marked, "9" is marked but not asked for, and the order is that of
    // the argument.
    QCOMPARE(selection.selectedAmong({u"1"_s, u"2"_s, u"3"_s}), (QStringList{u"1"_s, u"3"_s}));
    QCOMPARE(selection.selectedAmong({}), QStringList{});
}

TW_TEST_GUILESS_MAIN(SelectionSetTest)
#include "tst_selectionSet.moc"
