#include "Runtime/ScriptBindings/SystemInfoGraphicsBindings.h"

#include "Runtime/Graphics/InstancingProps.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"

namespace
{
// The instancing support cached when the device's capabilities were last initialised, the flag
// the batch renderers instance by.
bool SystemInfo_get_supportsInstancing()
{
    return IsGPUInstancingSupported();
}

const ScriptingInternalCall kInternalCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SystemInfo::get_supportsInstancing", SystemInfo_get_supportsInstancing),
};
} // namespace

void RegisterSystemInfoGraphicsBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
