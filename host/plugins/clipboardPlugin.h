#pragma once

#include "methodTablePlugin.h"

namespace host {

// The system clipboard: "setText" ("text"), "getText" (text or null), "hasStrings" (boolean),
// "setImage" ("path" of a picture file; ERROR_IMAGE_UNREADABLE when it cannot be decoded).
class ClipboardPlugin final : public MethodTablePlugin {
public:
    ClipboardPlugin();
};

} // namespace host
