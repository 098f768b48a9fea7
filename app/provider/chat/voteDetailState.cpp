/*
 * Lists the voters of one poll option by user id straight away, then fills in names and avatars
 * from one profile request; changed() fires only when that request succeeds.
 */
#include "provider/chat/voteDetailState.h"

#include "provider/chat/chatBackend.h"
#include "provider/chat/customMessageKinds.h"

#include <QHash>
#include <QPointer>

VoteDetailState::VoteDetailState(ChatBackend &backend, PollMessage::Option option, QObject *parent)
    : QObject(parent)
    , m_backend(backend)
    , m_option(std::move(option)) {
    for (const QString &userID : std::as_const(m_option.voters))
        m_voters.append({userID, userID, {}});
}

QCoro::Task<bool> VoteDetailState::load() {
    if (m_option.voters.isEmpty())
        co_return true;
    // The state can be destroyed while the request runs, so no member may be touched after the
    // await until this pointer is checked.
    QPointer<VoteDetailState> self(this);
    auto task = m_backend.usersInfo(m_option.voters);
    const im::ImResult<QList<im::ImUserFullInfo>> profiles = co_await task;
    if (!self || !profiles.ok())
        co_return false;
    // Keyed by id, so the reply's order is irrelevant and voters keep the poll's order.
    QHash<QString, im::ImUserFullInfo> byId;
    for (const im::ImUserFullInfo &profile : profiles.data)
        byId.insert(profile.userID, profile);
    for (Voter &voter : m_voters) {
        const auto profile = byId.constFind(voter.userID);
        if (profile == byId.cend())
            continue;
        voter.name = CallTexts::MemberName{{}, profile->nickName, {}, voter.userID}.shown();
        voter.faceUrl = profile->faceUrl;
    }
    emit changed();
    co_return true;
}
