#pragma once

#include "core/sandboxModule.h"

// The users' calendars: entries derived from the orders a user takes part in (a shoot per
// order, the other side as the entry's person), the users' own custom schedules, and the weekly
// business hours per user. Everybody reads and changes only their own calendar.
//
// Tables: calendar_custom (custom schedules), calendar_recurrence (business hours, one row per
// user and weekday).
class CalendarModule : public SandboxModule {
public:
    QString name() const override { return QStringLiteral("calendar"); }
    QList<Migration> migrations() const override;
    void registerRoutes(Router &router) override;
    void seedDemo(SandboxContext &context) override;
    QJsonObject dumpState(SandboxContext &context) const override;
};
