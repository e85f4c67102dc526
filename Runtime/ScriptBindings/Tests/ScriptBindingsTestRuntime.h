#pragma once
// Test support: the scripting tests' runtime (one per test executable, started on first use), with
// the script bindings installed before it starts, so that their internal calls are registered.

#include "Runtime/Mono/Tests/ScriptingTestRuntime.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"

inline const ScriptingTestRuntime& GetScriptBindingsTestRuntime()
{
    InstallScriptBindings();
    return GetScriptingTestRuntime();
}
