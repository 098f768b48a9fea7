#include "provider/workspace/manageImageTabModel.h"

#include "services/format/formatDate.h"
#include "services/format/formatNum.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

ManageImageTabModel::ManageImageTabModel(ManageImagePageState &state, Tab tab, QObject *parent)
    : QAbstractListModel(parent)
    , m_state(state)
    , m_tab(tab)
    , m_rows(int(state.tabItems(tab).size())) {
    connect(&state, &ManageImagePageState::tabReset, this, [this](Tab changed) {
        if (changed != m_tab)
            return;
        beginResetModel();
        m_rows = int(m_state.tabItems(m_tab).size());
        endResetModel();
    });
    connect(&state, &ManageImagePageState::tabInserted, this, [this](Tab changed, int first, int count) {
        if (changed != m_tab || count <= 0)
            return;
        const int now = int(m_state.tabItems(m_tab).size());
        if (first < 0 || first > m_rows || m_rows + count != now) {
            // Not the insert the views can follow: start over.
            beginResetModel();
            m_rows = now;
            endResetModel();
            return;
        }
        beginInsertRows({}, first, first + count - 1);
        m_rows = now;
        endInsertRows();
    });
    connect(&state, &ManageImagePageState::stateChanged, this, &ManageImageTabModel::refreshAll);
}

void ManageImageTabModel::refreshAll() {
    if (m_rows > 0)
        emit dataChanged(index(0), index(m_rows - 1));
}

const BaiduImageFile *ManageImageTabModel::picture(int row) const {
    const QList<BaiduImageFile> &items = m_state.tabItems(m_tab);
    if (row < 0 || row >= m_rows || row >= items.size())
        return nullptr;
    return &items.at(row);
}

QList<ManageImagePageState::PictureLabel> ManageImageTabModel::labels(int row) const {
    const BaiduImageFile *item = picture(row);
    return item ? m_state.labels(*item) : QList<ManageImagePageState::PictureLabel>();
}

bool ManageImageTabModel::hasThumbnail(const QString &fileName) {
    const QString extension = QFileInfo(fileName).suffix().toLower();
    return extension.contains(u"jpg"_s) || extension.contains(u"png"_s) || extension.contains(u"jpeg"_s);
}

QString ManageImageTabModel::withoutExtension(const QString &fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > 0 ? fileName.left(dot) : fileName;
}

int ManageImageTabModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_rows;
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
