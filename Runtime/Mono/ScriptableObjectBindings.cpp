#include "Runtime/Mono/ScriptableObjectBindings.h"

#include "Runtime/Mono/ScriptableObjectCreation.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingStrings.h"

namespace
{
void ScriptableObject_Internal_CreateScriptableObject(ScriptingObjectPtr self)
{
    CreateScriptableObjectForManagedInstance(self);
}

ScriptingObjectPtr ScriptableObject_CreateInstanceFromType(ScriptingObjectPtr type)
{
    return CreateScriptableObjectFromType(type, true);
}

ScriptingObjectPtr ScriptableObject_CreateInstanceByName(ScriptingStringPtr className)
{
    core::string name;
    ScriptingStringToEngineString(name, className);
    return CreateScriptableObjectByName(name);
}

const ScriptingInternalCall kInternalCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.ScriptableObject::Internal_CreateScriptableObject",
                            ScriptableObject_Internal_CreateScriptableObject),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.ScriptableObject::CreateInstanceFromType",
                            ScriptableObject_CreateInstanceFromType),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.ScriptableObject::CreateInstanceByName", ScriptableObject_CreateInstanceByName),
};
} // namespace

void RegisterScriptableObjectBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
