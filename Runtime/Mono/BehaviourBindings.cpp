#include "Runtime/Mono/BehaviourBindings.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingSelf.h"

namespace
{
bool Behaviour_get_enabled(ScriptingObjectPtr self)
{
    return ScriptingSelf<Behaviour>(self).GetEnabled();
}

void Behaviour_set_enabled(ScriptingObjectPtr self, ScriptingBool enabled)
{
    ScriptingSelf<Behaviour>(self).SetEnabled(enabled != 0);
}

bool Behaviour_get_isActiveAndEnabled(ScriptingObjectPtr self)
{
    return ScriptingSelf<Behaviour>(self).IsAddedToManager();
}

const ScriptingInternalCall kInternalCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Behaviour::get_enabled", Behaviour_get_enabled),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Behaviour::set_enabled", Behaviour_set_enabled),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Behaviour::get_isActiveAndEnabled", Behaviour_get_isActiveAndEnabled),
};
} // namespace

void RegisterBehaviourBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
