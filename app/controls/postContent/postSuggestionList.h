#pragma once

#include "models/content/contentSuggestionData.h"

#include <QAbstractListModel>
#include <QList>
#include <QStyledItemDelegate>
#include <QUrl>

class NetworkImageCache;

// The rows of the suggestion panel: users (avatar, name, "12 粉丝") or topics (icon, topic,
// " 1.6w次浏览"). A list that only grew by a page keeps its rows and scroll position.
class PostSuggestionListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        DetailRole = Qt::UserRole + 1, // the grey count text after the title
        AvatarUrlRole,                 // users only
        IsUserRole,
    };

    struct Row {
        QString title;
        QString detail;
        QUrl avatarUrl;
        bool isUser = false;

        bool operator==(const Row &) const = default;
    };

    using QAbstractListModel::QAbstractListModel;

    static Row userRow(const SearchUserListData &user);
    static Row topicRow(const ContentTopicListData &topic);

    void setRows(const QList<Row> &rows);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<Row> m_rows;
};

// Paints one 40-pixel suggestion row.
class PostSuggestionDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 40;
    static constexpr int avatarSize = 30;
    static constexpr int iconSize = 24;

    explicit PostSuggestionDelegate(NetworkImageCache &images, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The topic mark: a "#" on a light blue tile, also used by the "添加此话题" row.
    static void paintTopicIcon(QPainter *painter, const QRect &rect);

private:
    NetworkImageCache &m_images;
};
