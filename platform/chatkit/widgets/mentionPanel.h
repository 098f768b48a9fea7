#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace chatkit {

// Someone the input field can mention.
struct MentionCandidate {
    QString userID;
    QString name;
    bool operator==(const MentionCandidate &) const = default;
};

// The @-member panel above the input field, painted: the group's members whose name (or id)
// holds what was typed after "@", one marked. It takes no focus: the field hands it Up, Down,
// Enter and Esc while it is open. A click or Enter picks the marked member.
class MentionPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 30;
    static constexpr int maxRows = 6;

    explicit MentionPanel(QWidget *parent = nullptr);

    void setCandidates(QList<MentionCandidate> candidates);
    // Filters the members by `query` (case does not matter) and marks the first.
    void setQuery(const QString &query);
    const QList<MentionCandidate> &shown() const { return m_shown; }
    int marked() const { return m_marked; }
    // Moves the mark by `rows`, wrapping around.
    void moveMark(int rows);
    // Picks the marked member (nothing when none is shown).
    void pickMarked();
    QRect rowRect(int row) const;

signals:
    void picked(const QString &userID, const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int rowAt(QPoint pos) const;

    QList<MentionCandidate> m_candidates;
    QList<MentionCandidate> m_shown;
    int m_marked = -1;
    int m_firstRow = 0;
};

} // namespace chatkit
