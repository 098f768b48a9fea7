/*
 * Keeps the marks in one set of ids and reports which of them flipped. Changes go through
 * selectAll(), deselect() or clear(); each updates the set first and emits changed() afterwards,
 * so a slot that calls contains() sees the new state.
 */
#include "provider/common/selectionSet.h"

QStringList SelectionSet::selectedAmong(const QStringList &ids) const {
    QStringList selected;
    for (const QString &id : ids)
        if (m_ids.contains(id))
            selected.append(id);
    return selected;
}

void SelectionSet::setSelected(const QString &id, bool selected) {
    if (selected)
        selectAll({id});
    else
        deselect({id});
}

void SelectionSet::toggle(const QString &id) {
    setSelected(id, !m_ids.contains(id));
}

void SelectionSet::selectAll(const QStringList &ids) {
    QStringList flipped;
    for (const QString &id : ids) {
        // An id given twice flips once: the second time it is already in the set.
        if (!m_ids.contains(id)) {
            m_ids.insert(id);
            flipped.append(id);
        }
    }
    if (!flipped.isEmpty())
        emit changed(flipped);
}

void SelectionSet::deselect(const QStringList &ids) {
    QStringList flipped;
    for (const QString &id : ids)
        if (m_ids.remove(id))
            flipped.append(id);
    if (!flipped.isEmpty())
        emit changed(flipped);
}

void SelectionSet::clear() {
    if (m_ids.isEmpty())
        return;
    // The ids are copied out first, since the signal needs them after the set is emptied.
    const QStringList flipped(m_ids.cbegin(), m_ids.cend());
    m_ids.clear();
    emit changed(flipped);
}
