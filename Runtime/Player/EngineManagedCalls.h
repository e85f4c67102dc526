#pragma once
// The player's calls of the engine assembly's static helpers (the before-render event, the
// synchronization context's queued tasks, the mouse events, the low-memory event), each through
// the method its common scripting classes hold. Without the table (no scripting domain loaded)
// or without the method nothing is called; a managed exception is logged by the invocation and
// goes no further. Main thread.

#include <cstdint>

#include "Runtime/Mono/CommonScriptingClasses.h"

using EngineHelperMethod = ScriptingMethodHandle CommonScriptingClasses::*;

void CallEngineHelper(EngineHelperMethod method);
void CallEngineHelper(EngineHelperMethod method, std::int32_t argument);
