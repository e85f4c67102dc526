#include "Runtime/Mono/ScriptingRuntimeVersion.h"

#include <atomic>

#include "Runtime/BaseClasses/BootConfig.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Written once on the main thread before other threads start; relaxed reads suffice afterwards.
std::atomic<int> s_RuntimeVersion{kScriptingRuntimeLegacy};
} // namespace

void ChooseScriptingRuntimeVersion(const char* optionValue)
{
    if (optionValue == nullptr)
        return;
    if (StrICmp(optionValue, "legacy") == 0)
        SetScriptingRuntimeVersion(kScriptingRuntimeLegacy);
    else if (StrICmp(optionValue, "latest") == 0)
        SetScriptingRuntimeVersion(kScriptingRuntimeLatest);
    else
        LogPrintf("Invalid argument '%s' specified for boot config option 'scripting-runtime-version'\n",
                  optionValue);
}

void GetScriptingRuntimeVersion()
{
    ChooseScriptingRuntimeVersion(BootConfig::GetValue("scripting-runtime-version", 0));
}

void SetScriptingRuntimeVersion(int version)
{
    s_RuntimeVersion.store(version, std::memory_order_relaxed);
}

int QueryScriptingRuntimeVersion()
{
    return s_RuntimeVersion.load(std::memory_order_relaxed);
}

const char* GetScriptingRuntimeFrameworkVersion()
{
    return IsLatestScriptingRuntime() ? "4.5" : "2.0";
}
