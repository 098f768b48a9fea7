#pragma once

#include "imTestClient.h"
#include "provider/chat/appChatBackend.h"
#include "provider/chat/chatPageState.h"
#include "provider/common/appEvents.h"
#include "sandboxProcess.h"

#include <QString>

// One chat user signed in to the sandbox, with the chat page's state over the real backend.
struct ChatPageSession {
    ImTest::Client client;
    AppEvents events;
    AppChatBackend backend;
    ChatPageState state;
    ChatPageSession(SandboxProcess &sandbox, const QString &user)
        : client(sandbox, user)
        , backend(*client.manager, events)
        , state(backend, false) {}
};
