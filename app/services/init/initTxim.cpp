#include "services/init/initTxim.h"

QCoro::Task<void> InitTxim::initIMSDKAndAddIMListeners() {
    // TODO(chat): the chat client (platform/im) is not built yet; until it is, there is no chat
    // service to start and this step does nothing.
    co_return;
}
