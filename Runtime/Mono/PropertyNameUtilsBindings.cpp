#include "Runtime/Mono/PropertyNameUtilsBindings.h"

#include <cstdint>

#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingUTF16String.h"

namespace
{
// The managed PropertyName: one 32-bit id.
struct PropertyName
{
    std::int32_t id;
};

void PropertyNameFromString_Injected(MonoString* name, PropertyName* result)
{
    result->id = static_cast<std::int32_t>(ComputeCRC32OfScriptingString(name));
}

const ScriptingInternalCall kInternalCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.PropertyNameUtils::PropertyNameFromString_Injected",
                            PropertyNameFromString_Injected),
};
} // namespace

void RegisterPropertyNameUtilsBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
