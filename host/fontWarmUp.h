#pragma once

#include <thread>

namespace host {

// Builds the font database and loads the default font on a worker thread, so that the module's
// first text layout does not pay for it on the UI thread while the window waits to be shown.
// Font database functions are thread-safe. Create it after the application object and let it
// go before: the destructor waits for the worker, which must not outlive the application.
class FontWarmUp {
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp &) = delete;
    FontWarmUp &operator=(const FontWarmUp &) = delete;

private:
    std::thread m_worker;
};

} // namespace host
