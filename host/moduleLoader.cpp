/*
 * Resolves both module entries before running either, and keeps the stop entry only after the
 * start entry has accepted, so stop() calls into a module only when its start succeeded.
 */
#include "moduleLoader.h"

namespace host {

ModuleLoader::ModuleLoader(const QString &modulePath)
    : m_library(modulePath) {}

ModuleLoader::~ModuleLoader() {
    stop();
}

bool ModuleLoader::start(const hostapi::ModuleContext &context) {
    if (m_stop || !m_library.load())
        return false;
    const auto start =
        reinterpret_cast<hostapi::ModuleStartFunction>(m_library.resolve(hostapi::moduleStartSymbol));
    const auto stopEntry =
        reinterpret_cast<hostapi::ModuleStopFunction>(m_library.resolve(hostapi::moduleStopSymbol));
    if (!start || !stopEntry)
        return false;
    if (!start(hostapi::apiVersion, &context))
        return false;
    m_stop = stopEntry;
    return true;
}

void ModuleLoader::stop() {
    if (!m_stop)
        return;
    const auto stopEntry = m_stop;
    // Cleared before the call, so a nested or repeated stop() finds null and returns.
    m_stop = nullptr;
    stopEntry();
}

} // namespace host
