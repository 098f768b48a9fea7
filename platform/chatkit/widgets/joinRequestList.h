#pragma once

#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace chatkit {

// The join requests of one group, each with the requester's avatar, name and message and the two
// answers "同意" and "拒绝". A few rows at most, so each is a small widget of its own.
class JoinRequestList : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QString fromUser;
        QString name;
        QString faceUrl;
        QString message;
    };
    // The avatar of a face URL at `size` pixels; a null pixmap draws the default head.
    using AvatarSource = std::function<QPixmap(const QString &faceUrl, int size)>;

    explicit JoinRequestList(AvatarSource avatars, QWidget *parent = nullptr);

    void setEntries(QList<Entry> entries);
    const QList<Entry> &entries() const { return m_entries; }
    // Draws the avatars again (one has arrived).
    void refreshAvatars();

signals:
    void accepted(const QString &fromUser);
    void refused(const QString &fromUser);

private:
    void rebuild();

    AvatarSource m_avatars;
    QList<Entry> m_entries;
    QVBoxLayout *m_rows = nullptr;
};

} // namespace chatkit
