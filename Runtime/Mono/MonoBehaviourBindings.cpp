#include "Runtime/Mono/MonoBehaviourBindings.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingSelf.h"
#include "Runtime/Mono/ScriptingStrings.h"

namespace
{
MonoBehaviour& SelfBehaviour(ScriptingObjectPtr self)
{
    return ScriptingSelf<MonoBehaviour>(self);
}

// The self check, then the behaviour check of the coroutine calls: the engine object must be a
// registered script behaviour.
MonoBehaviour& CoroutineBehaviour(ScriptingObjectPtr self, const char* message)
{
    Object& object = ScriptingSelf<Object>(self);
    if (object.GetInstanceID() == 0 || !object.IsDerivedFrom<MonoBehaviour>())
        RaiseArgumentException("%s", message);
    return static_cast<MonoBehaviour&>(object);
}

constexpr const char* kStartMessage = "Coroutines can only be started from a MonoBehaviour";
constexpr const char* kStopMessage = "Coroutines can only be stopped on a MonoBehaviour";

// A null name is the empty text, which names no method and no queued call.
core::string EngineString(MonoString* string)
{
    core::string text(kMemString);
    ScriptingStringToEngineString(text, string);
    return text;
}

// The managed constructor has nothing to do: the engine binds the instance before it runs.
void MonoBehaviour_ctor(ScriptingObjectPtr)
{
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

ScriptingObjectPtr MonoBehaviour_StartCoroutine_Auto_Internal(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    RaiseNullReferenceIfNull(routine);
    return CoroutineBehaviour(self, kStartMessage).StartCoroutineManaged(routine);
}

ScriptingObjectPtr MonoBehaviour_StartCoroutine(ScriptingObjectPtr self, MonoString* methodName,
                                                ScriptingObjectPtr value)
{
    RaiseNullReferenceIfNull(methodName);
    MonoBehaviour& behaviour = CoroutineBehaviour(self, kStartMessage);
    Coroutine* record = behaviour.StartCoroutineByName(EngineString(methodName).c_str(), value);
    return record != nullptr ? CreateManagedCoroutine(*record) : nullptr;
}

void MonoBehaviour_StopCoroutineViaEnumerator_Auto(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    RaiseNullReferenceIfNull(routine);
    CoroutineBehaviour(self, kStopMessage).StopCoroutineByEnumerator(routine);
}

void MonoBehaviour_StopCoroutine_Auto(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    auto* record = static_cast<Coroutine*>(GetScriptingWrapperNativePointer(routine));
    RaiseNullReferenceIfNull(record);
    CoroutineBehaviour(self, kStopMessage).StopCoroutineByCoroutine(record);
}

void MonoBehaviour_StopCoroutine(ScriptingObjectPtr self, MonoString* methodName)
{
    const core::string name = EngineString(methodName);
    SelfBehaviour(self).StopCoroutineByName(name.c_str());
}

void MonoBehaviour_StopAllCoroutines(ScriptingObjectPtr self)
{
    SelfBehaviour(self).StopAllCoroutines();
}

bool MonoBehaviour_get_useGUILayout(ScriptingObjectPtr self)
{
    return SelfBehaviour(self).GetUseGUILayout();
}

void MonoBehaviour_set_useGUILayout(ScriptingObjectPtr self, ScriptingBool use)
{
    SelfBehaviour(self).SetUseGUILayout(use != 0);
}

MonoString* MonoBehaviour_GetScriptClassName(ScriptingObjectPtr self)
{
    const core::string name = SelfBehaviour(self).GetScriptClassName();
    return EngineStringToScriptingStringLen(name.c_str(), static_cast<std::uint32_t>(name.size()));
}

void Coroutine_ReleaseCoroutine(void* record)
{
    Coroutine::ReleaseFromManaged(static_cast<Coroutine*>(record));
}

const ScriptingInternalCall kInternalCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.MonoBehaviour::.ctor", MonoBehaviour_ctor),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.MonoBehaviour::Invoke", MonoBehaviour_Invoke),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.MonoBehaviour::InvokeRepeating", MonoBehaviour_InvokeRepeating),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.MonoBehaviour::CancelInvoke", MonoBehaviour_CancelInvoke),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.MonoBehaviour::Internal_CancelInvokeAll",
                            MonoBehaviour_Internal_CancelInvokeAll),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.MonoBehaviour::IsInvoking", MonoBehaviour_IsInvoking),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.MonoBehaviour::Internal_IsInvokingAll", MonoBehaviour_Internal_IsInvokingAll),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.MonoBehaviour::StartCoroutine_Auto_Internal",
                            MonoBehaviour_StartCoroutine_Auto_Internal),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.MonoBehaviour::StartCoroutine", MonoBehaviour_StartCoroutine),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto",
                            MonoBehaviour_StopCoroutineViaEnumerator_Auto),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.MonoBehaviour::StopCoroutine_Auto", MonoBehaviour_StopCoroutine_Auto),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.MonoBehaviour::StopCoroutine", MonoBehaviour_StopCoroutine),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.MonoBehaviour::StopAllCoroutines", MonoBehaviour_StopAllCoroutines),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.MonoBehaviour::get_useGUILayout", MonoBehaviour_get_useGUILayout),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.MonoBehaviour::set_useGUILayout", MonoBehaviour_set_useGUILayout),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.MonoBehaviour::GetScriptClassName", MonoBehaviour_GetScriptClassName),
};

const ScriptingInternalCall kCoroutineCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Coroutine::ReleaseCoroutine", Coroutine_ReleaseCoroutine),
};
} // namespace

void RegisterMonoBehaviourBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
    RegisterScriptingInternalCalls(kCoroutineCalls);
}
