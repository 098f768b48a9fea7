/*
 * Lists the voters held by a state object, rebuilding the whole list when the state changes or any
 * image arrives. Each rebuild asks the image cache for the avatars again, so a picture missing on
 * one pass is filled in on a later one.
 */
#include "pages/chat/tximVoteDetail.h"

#include "controls/icons/icons.h"
#include "imagecache/networkImageCache.h"
#include "provider/chat/voteDetailState.h"
#include "utils/taskUtils.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int avatarSize = 32;
}

TximVoteDetail::TximVoteDetail(VoteDetailState *state, NetworkImageCache &images, QWidget *parent)
    : QDialog(parent)
    , m_state(state)
    , m_images(images) {
    setWindowTitle(m_state->title());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    m_list = new QListWidget(this);
    m_list->setIconSize(QSize(avatarSize, avatarSize));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(m_list);
    connect(m_state.get(), &VoteDetailState::changed, this, &TximVoteDetail::refresh);
    connect(&m_images, &NetworkImageCache::imageReady, this, &TximVoteDetail::refresh);
    // Shows what the state already holds; voters that load() brings in follow through changed,
    // which is connected first for that reason.
    refresh();
    runFor(this, m_state->load());
}

// Defined where VoteDetailState is complete, as unique_ptr needs to delete it.
TximVoteDetail::~TximVoteDetail() = default;

void TximVoteDetail::refresh() {
    m_list->clear();
    const QIcon fallback = Icons::icon(Icon::User, QColor(0xFFBBBBBB));
    for (const VoteDetailState::Voter &voter : m_state->voters()) {
        QIcon avatar = fallback;
        if (!voter.faceUrl.isEmpty()) {
            const QImage image = m_images.imageOrRequest({QUrl(voter.faceUrl), QSize(avatarSize, avatarSize),
                                                          ImageFit::Crop, false, devicePixelRatioF()});
            if (!image.isNull())
                avatar = QIcon(QPixmap::fromImage(image));
        }
        // Passing the list as parent appends the item and gives the list ownership.
        auto *item = new QListWidgetItem(avatar, voter.name, m_list);
        item->setData(Qt::UserRole, voter.userID);
    }
    // This row carries no user ID, and it makes the list's count 1 although nobody has voted.
    if (m_state->voters().isEmpty())
        new QListWidgetItem(u"暂无投票"_s, m_list);
}
