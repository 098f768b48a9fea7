#pragma once

#include <thread>

namespace host {

// Loads, on a worker thread, what the module's first screen and first request would otherwise
// load on the UI thread while the window waits: the font database with the default and the
// Chinese fallback font, and the TLS library. Both are thread-safe to initialise. Create it
// after the application object and let it go before: the destructor waits for the worker,
// which must not outlive the application.
class EngineWarmUp {
public:
    EngineWarmUp();
    ~EngineWarmUp();
    EngineWarmUp(const EngineWarmUp &) = delete;
    EngineWarmUp &operator=(const EngineWarmUp &) = delete;

private:
    std::thread m_worker;
};

} // namespace host
