#include "Runtime/Mono/MonoBehaviourBindings.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingStrings.h"

namespace
{
// The object of that class behind the wrapper; a wrapper whose object is gone raises
// NullReferenceException.
template <class T>
T& Self(ScriptingObjectPtr self)
{
    auto* object = static_cast<Object*>(GetScriptingWrapperNativePointer(self));
    if (object == nullptr || !object->IsDerivedFrom<T>())
        RaiseNullReferenceForSelf();
    return *static_cast<T*>(object);
}

MonoBehaviour& SelfBehaviour(ScriptingObjectPtr self)
{
    return Self<MonoBehaviour>(self);
}

bool Behaviour_get_enabled(ScriptingObjectPtr self)
{
    return Self<Behaviour>(self).GetEnabled();
}

void Behaviour_set_enabled(ScriptingObjectPtr self, bool enabled)
{
    Self<Behaviour>(self).SetEnabled(enabled);
}

ScriptingObjectPtr MonoBehaviour_StartCoroutine_Auto_Internal(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    return SelfBehaviour(self).StartCoroutineManaged(routine);
}

ScriptingObjectPtr MonoBehaviour_StartCoroutine(ScriptingObjectPtr self, MonoString* methodName,
                                                ScriptingObjectPtr value)
{
    MonoBehaviour& behaviour = SelfBehaviour(self);
    core::string name(kMemString);
    ScriptingStringToEngineString(name, methodName);
    Coroutine* record = behaviour.StartCoroutineByName(name.c_str(), value);
    return record != nullptr ? CreateManagedCoroutine(*record) : nullptr;
}

void MonoBehaviour_StopCoroutine(ScriptingObjectPtr self, MonoString* methodName)
{
    MonoBehaviour& behaviour = SelfBehaviour(self);
    core::string name(kMemString);
    ScriptingStringToEngineString(name, methodName);
    behaviour.StopCoroutineByName(name.c_str());
}

void MonoBehaviour_StopCoroutineViaEnumerator_Auto(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    SelfBehaviour(self).StopCoroutineByEnumerator(routine);
}

void MonoBehaviour_StopCoroutine_Auto(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    MonoBehaviour& behaviour = SelfBehaviour(self);
    behaviour.StopCoroutineByCoroutine(static_cast<Coroutine*>(GetScriptingWrapperNativePointer(routine)));
}

void MonoBehaviour_StopAllCoroutines(ScriptingObjectPtr self)
{
    SelfBehaviour(self).StopAllCoroutines();
}

void Coroutine_ReleaseCoroutine(void* record)
{
    Coroutine::ReleaseFromManaged(static_cast<Coroutine*>(record));
}

const ScriptingInternalCall kInternalCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Behaviour::get_enabled", Behaviour_get_enabled),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Behaviour::set_enabled", Behaviour_set_enabled),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.MonoBehaviour::StartCoroutine_Auto_Internal",
                            MonoBehaviour_StartCoroutine_Auto_Internal),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.MonoBehaviour::StartCoroutine", MonoBehaviour_StartCoroutine),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.MonoBehaviour::StopCoroutine", MonoBehaviour_StopCoroutine),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto",
                            MonoBehaviour_StopCoroutineViaEnumerator_Auto),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.MonoBehaviour::StopCoroutine_Auto", MonoBehaviour_StopCoroutine_Auto),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.MonoBehaviour::StopAllCoroutines", MonoBehaviour_StopAllCoroutines),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Coroutine::ReleaseCoroutine", Coroutine_ReleaseCoroutine),
};
} // namespace

void RegisterMonoBehaviourBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
