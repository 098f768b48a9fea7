#pragma once

#include "provider/common/pagedListModel.h"
#include "provider/workspace/manageImagePageState.h"

// The pictures of one tab of the workspace for its list and grid views: one row per picture of
// ManageImagePageState::tabItems(tab), in order. Its rows follow the tab's own announcements
// (tabList), so a rebuild of the tab inserts, removes or changes the rows it touches and the
// views keep their place; a changed mark repaints its rows, changed labels every row.
class ManageImageTabModel : public PagedListModel {
    Q_OBJECT
public:
    using Tab = ManageImagePageState::Tab;
    enum Role {
        // Qt::DisplayRole: the file name.
        NameWithoutExtensionRole = Qt::UserRole + 1,
        SelectedRole,
        // A format the list view shows a thumbnail of ("jpg", "png", "jpeg" in the extension),
        // else it shows an image icon.
        HasThumbnailRole,
        // The original's size (FormatNum::formatFileSize of its KiB; "0 KB" without an original).
        SizeTextRole,
        // The compressed copy's local creation time (FormatDate::int2DateTime).
        TimeTextRole,
    };

    ManageImageTabModel(ManageImagePageState &state, Tab tab, QObject *parent = nullptr);

    Tab tab() const { return m_tab; }
    // The picture of `row`, nullptr outside the tab.
    const BaiduImageFile *picture(int row) const;
    QList<ManageImagePageState::PictureLabel> labels(int row) const;

    static bool hasThumbnail(const QString &fileName);
    static QString withoutExtension(const QString &fileName);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void refreshAll();
    void refreshSelected(const QStringList &ids);

    ManageImagePageState &m_state;
    Tab m_tab;
};
