/*
 * Presents one tab's pictures from the shared page state as list rows and keeps views repainted
 * when that state changes. Nothing is copied here: data() looks the picture up again on each call
 * through picture(), which answers nullptr outside the tab. Row changes come from the tab list
 * given to the base class, while the two connections made in the constructor cover labels and
 * selection marks, which change without moving a row.
 */
#include "provider/workspace/manageImageTabModel.h"

#include "services/format/formatDate.h"
#include "services/format/formatNum.h"

#include <QFileInfo>
#include <QSet>

using namespace Qt::StringLiterals;

ManageImageTabModel::ManageImageTabModel(ManageImagePageState &state, Tab tab, QObject *parent)
    : PagedListModel(state.tabList(tab), parent)
    , m_state(state)
    , m_tab(tab) {
    connect(&state, &ManageImagePageState::labelsChanged, this, &ManageImageTabModel::refreshAll);
    connect(&state.selection(), &SelectionSet::changed, this, &ManageImageTabModel::refreshSelected);
}

void ManageImageTabModel::refreshAll() {
    const int rows = rowCount();
    if (rows > 0)
        emit dataChanged(index(0), index(rows - 1));
}

void ManageImageTabModel::refreshSelected(const QStringList &ids) {
    const QSet<QString> flipped(ids.cbegin(), ids.cend());
    const QList<BaiduImageFile> &items = m_state.tabItems(m_tab);
    // Neighbouring rows as one run.
    int first = -1;
    // The loop runs one step past the last row so that a run reaching the end is still emitted.
    // With 5 rows and rows 3 and 4 flipped, row 5 counts as unchanged and closes the run as 3 to
    // 4.
    for (int row = 0; row <= items.size(); ++row) {
        const bool changed =
            row < items.size() && flipped.contains(ManageImagePageState::selectionId(items.at(row)));
        if (changed && first < 0) {
            first = row;
        } else if (!changed && first >= 0) {
            emit dataChanged(index(first), index(row - 1), {SelectedRole});
            first = -1;
        }
    }
}

// The pointer goes straight into the state's list, so use it at once and don't keep it across a
// change of the tab.
const BaiduImageFile *ManageImageTabModel::picture(int row) const {
    return holds(row) ? &m_state.tabItems(m_tab).at(row) : nullptr;
}

QList<ManageImagePageState::PictureLabel> ManageImageTabModel::labels(int row) const {
    const BaiduImageFile *item = picture(row);
    return item ? m_state.labels(*item) : QList<ManageImagePageState::PictureLabel>();
}

bool ManageImageTabModel::hasThumbnail(const QString &fileName) {
    const QString extension = QFileInfo(fileName).suffix().toLower();
    // "jpeg" doesn't contain "jpg", so it needs its own test.
    return extension.contains(u"jpg"_s) || extension.contains(u"png"_s) || extension.contains(u"jpeg"_s);
}

QString ManageImageTabModel::withoutExtension(const QString &fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A dot at position 0 doesn't start an extension: ".png" stays whole, while "a.b.jpg" becomes
    // "a.b".
    return dot > 0 ? fileName.left(dot) : fileName;
}

QVariant ManageImageTabModel::data(const QModelIndex &index, int role) const {
    const BaiduImageFile *item = index.isValid() ? picture(index.row()) : nullptr;
    if (!item)
        return {};
    const QString name = QFileInfo(item->file.path).fileName();
    switch (role) {
    case Qt::DisplayRole:
        return name;
    case NameWithoutExtensionRole:
        return withoutExtension(name);
    case SelectedRole:
        return m_state.isSelected(*item);
    case HasThumbnailRole:
        return hasThumbnail(name);
    case SizeTextRole:
        return FormatNum::formatFileSize(ManageImagePageState::originalSizeKiB(*item));
    case TimeTextRole:
        return FormatDate::int2DateTime(item->file.localCtime);
    default:
        return {};
    }
}
