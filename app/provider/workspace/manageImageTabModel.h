#pragma once

#include "provider/workspace/manageImagePageState.h"

#include <QAbstractListModel>

// The pictures of one tab of the workspace for its list and grid views: one row per picture of
// ManageImagePageState::tabItems(tab), in order. It follows the state's tab signals (inserts
// announce rows, everything else resets) and turns the state's other changes (labels, selection)
// into dataChanged, so the views repaint what they show and nothing else.
class ManageImageTabModel : public QAbstractListModel {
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

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void refreshAll();

    ManageImagePageState &m_state;
    Tab m_tab;
    // Rows the views know of; the state's list may already have changed when its signal comes.
    int m_rows = 0;
};
