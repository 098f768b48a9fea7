#pragma once

#include "core/sandboxModule.h"

#include <memory>
#include <vector>

// Every module of the sandbox, in the order they are migrated, seeded and routed.
std::vector<std::unique_ptr<SandboxModule>> createModules();
