#pragma once
// Test support: the scripting tests' runtime (one per test executable, started on first use), with
// the script bindings installed before it starts, so that their internal calls are registered, and
// the script serialization tables built, as the player's start-up builds them: without them a
// copied script component would carry none of its fields.

#include "Runtime/Mono/Serialization/ScriptSerializationCache.h"
#include "Runtime/Mono/Tests/ScriptingTestRuntime.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"

inline const ScriptingTestRuntime& GetScriptBindingsTestRuntime()
{
    InstallScriptBindings();
    InitializeScriptSerialization();
    const ScriptingTestRuntime& runtime = GetScriptingTestRuntime();
    // Built once the domain is up; the runtime starts once, so once is enough.
    static const bool tablesBuilt = (ResetScriptSerializationTables(), true);
    (void)tablesBuilt;
    return runtime;
}
