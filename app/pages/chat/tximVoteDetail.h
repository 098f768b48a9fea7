#pragma once

#include <QDialog>

#include <memory>

class NetworkImageCache;
class QListWidget;
class VoteDetailState;

// The voters of one poll option: the option's text as the title, then each voter's avatar and
// name, 16 pixels from the edges. A thin widget over VoteDetailState.
class TximVoteDetail : public QDialog {
    Q_OBJECT
public:
    // Takes `state` and asks for the voters' profiles.
    TximVoteDetail(VoteDetailState *state, NetworkImageCache &images, QWidget *parent = nullptr);
    ~TximVoteDetail() override;

    QListWidget *voterList() const { return m_list; }
    VoteDetailState &state() const { return *m_state; }

private:
    void refresh();

    std::unique_ptr<VoteDetailState> m_state;
    NetworkImageCache &m_images;
    QListWidget *m_list = nullptr;
};
