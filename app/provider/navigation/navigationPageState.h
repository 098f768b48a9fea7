#pragma once

#include "provider/navigation/navigationServices.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>

#include <optional>

class AppEvents;

// The navigation frame without its widgets: the start-up work each new frame begins (the
// signed-in user's profile and its picture, the cloud-disk space, the cloud disk, the stored
// transfer queue), none of which holds the frame up, and the profile once it is there.
class NavigationPageState : public QObject {
    Q_OBJECT
public:
    // `events` and `services` must outlive the state.
    NavigationPageState(AppEvents &events, NavigationServices &services, QObject *parent = nullptr);

    AppEvents &events() const { return m_events; }
    NavigationServices &services() const { return m_services; }

    // Begins the start-up work; the transfer queue is handed over once per state.
    void start();

    // The signed-in user's profile once it has loaded; absent before and when it failed.
    std::optional<ProfileSummary> profile() const { return m_profile; }
    // The profile's picture; null until it has loaded.
    QImage avatar() const { return m_avatar; }

signals:
    // The profile or its picture arrived (the profile also when it failed to load).
    void profileChanged();

private:
    QCoro::Task<void> loadProfile();

    AppEvents &m_events;
    NavigationServices &m_services;
    std::optional<ProfileSummary> m_profile;
    QImage m_avatar;
    bool m_transferListLoaded = false;
};
