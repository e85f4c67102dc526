#pragma once
// The process-wide choice between the two Mono runtimes a game can ship: the legacy one (the
// default) and the latest one. The player reads it from its boot options once at start-up, before
// anything touches Mono; afterwards the whole scripting host only reads it (which library and
// folder to open, the domain's runtime version, how types map to classes, how threads detach).

enum ScriptingRuntimeVersion : int
{
    kScriptingRuntimeLegacy = 0,
    kScriptingRuntimeLatest = 1,
};

// Reads the boot option "scripting-runtime-version" ("legacy" or "latest", any letter case) and
// records the choice. An absent option leaves the version as it is; any other value is reported
// and leaves it as well.
void GetScriptingRuntimeVersion();
// The same choice for one option value; null stands for an absent option.
void ChooseScriptingRuntimeVersion(const char* optionValue);

void SetScriptingRuntimeVersion(int version);
int QueryScriptingRuntimeVersion();
inline bool IsLatestScriptingRuntime()
{
    return QueryScriptingRuntimeVersion() == kScriptingRuntimeLatest;
}

// The class-library profile of the chosen runtime: "4.5" for the latest, "2.0" otherwise.
const char* GetScriptingRuntimeFrameworkVersion();
