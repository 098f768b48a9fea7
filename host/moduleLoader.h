#pragma once

#include "hostapi/moduleEntry.h"

#include <QLibrary>
#include <QString>

namespace host {

// Loads the application module and runs its start and stop entries. The library stays mapped
// until the process ends: objects the module made may be freed late (queued deletions, Qt's
// own clean-up), and their code must still be there.
class ModuleLoader {
public:
    explicit ModuleLoader(const QString &modulePath);
    ~ModuleLoader();

    // False when the module is missing, lacks the entries, or refuses to start.
    bool start(const hostapi::ModuleContext &context);
    // Lets a started module free what it made; safe to call more than once.
    void stop();

private:
    QLibrary m_library;
    hostapi::ModuleStopFunction m_stop = nullptr;
};

} // namespace host
