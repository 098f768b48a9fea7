#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

// Which items of a screen are selected, by a stable id of each item (a cloud-disk fs_id or path, a
// record id), kept apart from the records so that copying, reloading or re-sorting them never
// loses or splits a mark. A Qt model shows it by answering contains() for a row's id and turning
// `changed` into dataChanged for those rows.
class SelectionSet : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool contains(const QString &id) const { return m_ids.contains(id); }
    int count() const { return int(m_ids.size()); }
    bool isEmpty() const { return m_ids.isEmpty(); }
    // The selected ones of `ids`, in their order.
    QStringList selectedAmong(const QStringList &ids) const;

    void setSelected(const QString &id, bool selected);
    void toggle(const QString &id);
    // Selects every one of `ids` (the items a screen shows).
    void selectAll(const QStringList &ids);
    // Unselects every one of `ids` (e.g. the ones just taken into a download).
    void deselect(const QStringList &ids);
    void clear();

signals:
    // After every call that changed something: the ids whose mark flipped, in the order the call
    // met them; once per call, never for a call that changed nothing.
    void changed(const QStringList &ids);

private:
    QSet<QString> m_ids;
};
