#pragma once

#include "im/imTypes.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

namespace im {
class ImManager;
}

// The signed-in user's chat profile for the chat screens. One instance for the run (the shared
// TypeRegistry); changed() follows every change. A profile without an avatar gets one of the six
// default avatars, on the chat service and here.
class LoginUserInfo : public QObject {
    Q_OBJECT
public:
    // `coreInstance` must outlive this object. `defaultAvatars`: the six addresses to pick from.
    LoginUserInfo(im::ImManager &coreInstance, QStringList defaultAvatars, QObject *parent = nullptr);

    const im::ImUserFullInfo &loginUserInfo() const { return m_loginUserInfo; }
    const QStringList &defaultAvatars() const { return m_defaultAvatars; }

    // Stores `profile`; without an avatar, one is picked and set (not awaited).
    void setLoginUserInfo(const im::ImUserFullInfo &profile);
    // Picks one of the default avatars uniformly, sets it as the own avatar on the chat service
    // and then here. A refusal of the service changes nothing here.
    QCoro::Task<void> setRandomAvatar();

signals:
    void changed();

private:
    im::ImManager &m_coreInstance;
    QStringList m_defaultAvatars;
    im::ImUserFullInfo m_loginUserInfo;
};
