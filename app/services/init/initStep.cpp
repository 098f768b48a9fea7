#include "services/init/initStep.h"

QCoro::Task<void> InitStep::setTheme() {
    // TODO(chat): the chat screens do not exist yet; their theme is set here once they do.
    co_return;
}
