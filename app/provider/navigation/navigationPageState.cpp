/*
 * Starts the frame's background work and keeps the profile for display. loadProfile() reports
 * twice when all goes well: first with the profile, so the name need not wait for the download,
 * then with the picture.
 */
#include "provider/navigation/navigationPageState.h"

#include "services/constantData/constantUserId.h"
#include "utils/taskUtils.h"

#include <QPointer>

NavigationPageState::NavigationPageState(AppEvents &events, NavigationServices &services, QObject *parent)
    : QObject(parent)
    , m_events(events)
    , m_services(services) {}

void NavigationPageState::start() {
    // None of these holds up the frame; each reports back (or not) on its own.
    runFor(this, loadProfile());
    m_services.loadCloudSpaceInfo();
    m_services.initBaiduDisk();
    // start() may be called again; the other loads then repeat, but the queue is not handed over
    // twice.
    if (!m_transferListLoaded) {
        m_transferListLoaded = true;
        m_services.initTransferList();
    }
}

QCoro::Task<void> NavigationPageState::loadProfile() {
    QPointer<NavigationPageState> self(this);
    NavigationServices &services = m_services;
    auto loading = services.loadProfile(ConstantUserId::currentUserId());
    const std::optional<ProfileSummary> profile = co_await loading;
    if (!self)
        co_return;
    m_profile = profile;
    // Drops the earlier picture, so it is not shown beside a newly loaded profile.
    m_avatar = QImage();
    emit profileChanged();
    if (!profile || profile->avatarUrl.isEmpty())
        co_return;

    auto fetching = services.loadPicture(profile->avatarUrl);
    const std::optional<QImage> picture = co_await fetching;
    // A later loadProfile() may have replaced the profile during the download; a picture that
    // belongs to the earlier one is discarded.
    if (!self || !picture || picture->isNull() || m_profile != profile)
        co_return;
    m_avatar = *picture;
    emit profileChanged();
}
