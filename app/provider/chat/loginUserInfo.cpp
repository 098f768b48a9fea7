/*
 * Holds the signed-in user's profile and gives it a random default avatar when it has none.
 * setLoginUserInfo() stores the profile and announces it without waiting for the avatar, which is
 * stored and announced separately once the service has accepted it.
 */
#include "provider/chat/loginUserInfo.h"

#include "im/imManager.h"
#include "utils/taskUtils.h"

#include <QPointer>
#include <QRandomGenerator>

LoginUserInfo::LoginUserInfo(im::ImManager &coreInstance, QStringList defaultAvatars, QObject *parent)
    : QObject(parent)
    , m_coreInstance(coreInstance)
    , m_defaultAvatars(std::move(defaultAvatars)) {}

void LoginUserInfo::setLoginUserInfo(const im::ImUserFullInfo &profile) {
    m_loginUserInfo = profile;
    if (profile.faceUrl.isEmpty())
        setRandomAvatar();
    emit changed();
}

QCoro::Task<void> LoginUserInfo::setRandomAvatar() {
    if (m_defaultAvatars.isEmpty())
        co_return;
    // bounded() excludes its upper limit, so the index stays within the list; the check above
    // rules out an empty one.
    const QString faceUrl = m_defaultAvatars.at(QRandomGenerator::global()->bounded(m_defaultAvatars.size()));
    const std::optional<QString> nickName;
    const std::optional<QString> avatar(faceUrl);
    auto setting = whileAlive(this, m_coreInstance.setSelfInfo(nickName, avatar));
    // An empty result must end the coroutine before any member is touched.
    const std::optional<im::ImResult<void>> result = co_await setting;
    // Storing an avatar the service refused would show the user a picture nobody else sees.
    if (!result || !result->ok())
        co_return;
    m_loginUserInfo.faceUrl = faceUrl;
    emit changed();
}
