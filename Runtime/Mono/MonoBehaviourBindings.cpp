#include "Runtime/Mono/MonoBehaviourBindings.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptingSelf.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingStrings.h"

namespace
{
MonoBehaviour& SelfBehaviour(ScriptingObjectPtr self)
{
    return ScriptingSelf<MonoBehaviour>(self);
}

core::string EngineString(MonoString* string)
{
    core::string text(kMemString);
    ScriptingStringToEngineString(text, string);
    return text;
}

void MonoBehaviour_Invoke(ScriptingObjectPtr self, MonoString* methodName, float time)
{
    MonoBehaviour& behaviour = SelfBehaviour(self);
    ScheduleInvoke(behaviour, EngineString(methodName).c_str(), time, 0.0f);
}

void MonoBehaviour_InvokeRepeating(ScriptingObjectPtr self, MonoString* methodName, float time, float repeatRate)
{
    MonoBehaviour& behaviour = SelfBehaviour(self);
    ScheduleInvoke(behaviour, EngineString(methodName).c_str(), time, repeatRate);
}

void MonoBehaviour_CancelInvoke(ScriptingObjectPtr self, MonoString* methodName)
{
    MonoBehaviour& behaviour = SelfBehaviour(self);
    CancelInvokeByName(behaviour, EngineString(methodName).c_str());
}

void MonoBehaviour_Internal_CancelInvokeAll(ScriptingObjectPtr self)
{
    CancelAllInvokes(SelfBehaviour(self));
}

bool MonoBehaviour_IsInvoking(ScriptingObjectPtr self, MonoString* methodName)
{
    MonoBehaviour& behaviour = SelfBehaviour(self);
    return IsInvokingByName(behaviour, EngineString(methodName).c_str());
}

bool MonoBehaviour_Internal_IsInvokingAll(ScriptingObjectPtr self)
{
    return IsInvokingAny(SelfBehaviour(self));
}

bool Behaviour_get_enabled(ScriptingObjectPtr self)
{
    return ScriptingSelf<Behaviour>(self).GetEnabled();
}

void Behaviour_set_enabled(ScriptingObjectPtr self, bool enabled)
{
    ScriptingSelf<Behaviour>(self).SetEnabled(enabled);
}

ScriptingObjectPtr MonoBehaviour_StartCoroutine_Auto_Internal(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    return SelfBehaviour(self).StartCoroutineManaged(routine);
}

ScriptingObjectPtr MonoBehaviour_StartCoroutine(ScriptingObjectPtr self, MonoString* methodName,
                                                ScriptingObjectPtr value)
{
    MonoBehaviour& behaviour = SelfBehaviour(self);
    Coroutine* record = behaviour.StartCoroutineByName(EngineString(methodName).c_str(), value);
    return record != nullptr ? CreateManagedCoroutine(*record) : nullptr;
}

void MonoBehaviour_StopCoroutine(ScriptingObjectPtr self, MonoString* methodName)
{
    MonoBehaviour& behaviour = SelfBehaviour(self);
    behaviour.StopCoroutineByName(EngineString(methodName).c_str());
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
    SCRIPTING_INTERNAL_CALL("MoxelEngine.MonoBehaviour::Invoke", MonoBehaviour_Invoke),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.MonoBehaviour::InvokeRepeating", MonoBehaviour_InvokeRepeating),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.MonoBehaviour::CancelInvoke", MonoBehaviour_CancelInvoke),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.MonoBehaviour::Internal_CancelInvokeAll",
                            MonoBehaviour_Internal_CancelInvokeAll),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.MonoBehaviour::IsInvoking", MonoBehaviour_IsInvoking),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.MonoBehaviour::Internal_IsInvokingAll", MonoBehaviour_Internal_IsInvokingAll),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Coroutine::ReleaseCoroutine", Coroutine_ReleaseCoroutine),
};
} // namespace

void RegisterMonoBehaviourBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
