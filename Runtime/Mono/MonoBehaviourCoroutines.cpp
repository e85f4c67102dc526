// Starting and stopping a behaviour's coroutines. The records step themselves (Coroutine.cpp);
// the behaviour keeps the running ones, oldest first, and stopping detaches them from it.

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CorlibScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingExceptionLogging.h"
#include "Runtime/Utilities/Word.h"

namespace
{
DelayedCallManager* DelayedCalls()
{
    return GetManagerOfTypeFromContext<DelayedCallManager>(kDelayedCallManagerIndex);
}

bool HasMethodName(const Coroutine& coroutine, const char* name)
{
    const char* own = coroutine.GetMethodName();
    return own != nullptr && std::strcmp(own, name) == 0;
}

bool QueuedWithName(void* userData, void* matchData)
{
    return HasMethodName(*static_cast<Coroutine*>(userData), static_cast<const char*>(matchData));
}

// The record's enumerator, or, for a nested record, the enumerator of the one waiting for it.
bool QueuedWithEnumerator(void* userData, void* matchData)
{
    const auto* coroutine = static_cast<Coroutine*>(userData);
    if (coroutine->GetEnumerator() == matchData)
        return true;
    return coroutine->m_IsNested && coroutine->m_ContinueWhenFinished != nullptr &&
           coroutine->m_ContinueWhenFinished->GetEnumerator() == matchData;
}

bool QueuedForRecord(void* userData, void* matchData)
{
    const auto* record = static_cast<Coroutine*>(matchData);
    return userData == record || (record->m_WaitingFor != nullptr && userData == record->m_WaitingFor);
}

Coroutine* RecordOf(ListNode<Coroutine>* node)
{
    return node != nullptr ? node->GetOwner() : nullptr;
}
} // namespace

bool MonoBehaviour::TryCreateAndRunCoroutine(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator,
                                             ScriptingMethodHandle method, Coroutine** coroutine)
{
    *coroutine = nullptr;
    const CorlibScriptingClasses& corlib = GetCorlibScriptingClasses();
    const ScriptingMethodHandle moveNext =
        enumerator != nullptr && !corlib.iEnumeratorMoveNext.IsNull()
            ? GetVirtualScriptingMethod(enumerator, corlib.iEnumeratorMoveNext)
            : ScriptingMethodHandle();
    const ScriptingMethodHandle current =
        enumerator != nullptr && !corlib.iEnumeratorGetCurrent.IsNull()
            ? GetVirtualScriptingMethod(enumerator, corlib.iEnumeratorGetCurrent)
            : ScriptingMethodHandle();
    if (moveNext.IsNull() || current.IsNull())
    {
        const core::string message = method.IsNull()
                                         ? core::string("Coroutine couldn't be started!")
                                         : FormatString("Coroutine '%s' couldn't be started!",
                                                        ScriptingMethodGetName(method));
        ReportLogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeLog, behaviour.GetInstanceID(), 0, 0);
        return false;
    }
    auto* record = MOXEL_NEW(Coroutine, kMemScriptManager);
    if (record == nullptr)
        return false;
    record->m_CoroutineEnumeratorGCHandle.AcquireStrong(enumerator);
    record->m_CoroutineMethod = method;
    record->m_MoveNext = moveNext;
    record->m_Current = current;
    record->m_Behaviour = &behaviour;
    behaviour.m_ActiveCoroutines.PushBack(record->m_Link);

    bool threw = false;
    Coroutine::Run(*record, &threw);
    if (record->m_RefCount > 1)
    {
        --record->m_RefCount;
        *coroutine = record;
        return true;
    }
    Coroutine::Release(record);
    return !threw;
}

ScriptingObjectPtr MonoBehaviour::StartCoroutineManaged(ScriptingObjectPtr enumerator)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy())
    {
        ErrorStringObject(FormatString("Coroutine couldn't be started because the the game object '%s' is inactive!",
                                       GetName())
                              .c_str(),
                          GetInstanceID());
        return nullptr;
    }
    Coroutine* record = nullptr;
    TryCreateAndRunCoroutine(*this, enumerator, ScriptingMethodHandle(), &record);
    return record != nullptr ? CreateManagedCoroutine(*record) : nullptr;
}

Coroutine* MonoBehaviour::StartCoroutineByName(const char* name, ScriptingObjectPtr argument)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy())
    {
        ErrorStringObject(FormatString("Coroutine '%s' couldn't be started because the the game object '%s' is "
                                       "inactive!",
                                       name, GetName())
                              .c_str(),
                          GetInstanceID());
        return nullptr;
    }
    const ScriptingMethodHandle method = GetInstance() != nullptr
                                             ? FindScriptingMethodWithFlags(GetClass(), name,
                                                                            kScriptingMethodInstanceOnly)
                                             : ScriptingMethodHandle();
    if (method.IsNull())
    {
        ErrorStringObject(FormatString("Coroutine '%s' couldn't be started!", name).c_str(), GetInstanceID());
        return nullptr;
    }
    return InvokeMethodOrCoroutineChecked(method, argument);
}

Coroutine* MonoBehaviour::InvokeMethodOrCoroutineChecked(ScriptingMethodHandle method, ScriptingObjectPtr argument)
{
    const InstanceID id = GetInstanceID();
    ScriptingObjectPtr exception = nullptr;
    ScriptingObjectPtr result = CallMethodWithArgument(method, argument, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, id, nullptr);
        return nullptr;
    }
    // The method may have destroyed the behaviour.
    if (InstanceIDToObject(id, false) != this || !IsInstanceAlive())
        return nullptr;
    return StartCoroutineFromResult(method, result);
}

Coroutine* MonoBehaviour::StartCoroutineFromResult(ScriptingMethodHandle method, ScriptingObjectPtr result)
{
    if (result == nullptr || !IsCoroutineMethod(method, GetCorlibScriptingClasses()))
        return nullptr;
    Coroutine* record = nullptr;
    TryCreateAndRunCoroutine(*this, result, method, &record);
    return record;
}

void MonoBehaviour::DetachCoroutine(Coroutine& coroutine)
{
    coroutine.m_Link.RemoveFromList();
    coroutine.m_Behaviour = nullptr;
    if (Coroutine* awaited = coroutine.m_WaitingFor)
    {
        awaited->m_ContinueWhenFinished = nullptr;
        coroutine.m_WaitingFor = nullptr;
        Coroutine::Release(&coroutine);
    }
    else if (coroutine.m_AsyncOperation != nullptr)
        Coroutine::Release(&coroutine);
}

void MonoBehaviour::StopCoroutineByName(const char* name)
{
    if (name == nullptr)
        return;
    if (DelayedCallManager* calls = DelayedCalls())
        calls->CancelCallDelayed(GetInstanceID(), &Coroutine::ContinueCoroutine, &QueuedWithName,
                                 const_cast<char*>(name));
    for (ListNode<Coroutine>* node = m_ActiveCoroutines.Begin(); node != m_ActiveCoroutines.End();
         node = node->GetNext())
    {
        if (HasMethodName(*RecordOf(node), name))
        {
            DetachCoroutine(*RecordOf(node));
            return;
        }
    }
}

void MonoBehaviour::StopCoroutineByEnumerator(ScriptingObjectPtr enumerator)
{
    if (enumerator == nullptr)
        return;
    if (DelayedCallManager* calls = DelayedCalls())
        calls->CancelCallDelayed(GetInstanceID(), &Coroutine::ContinueCoroutine, &QueuedWithEnumerator, enumerator);
    for (ListNode<Coroutine>* node = m_ActiveCoroutines.Begin(); node != m_ActiveCoroutines.End();
         node = node->GetNext())
    {
        if (RecordOf(node)->GetEnumerator() == enumerator)
        {
            DetachCoroutine(*RecordOf(node));
            return;
        }
    }
}

void MonoBehaviour::StopCoroutineByCoroutine(Coroutine* coroutine)
{
    // Only this behaviour's running records: a finished one, or another behaviour's, stays as it is.
    if (coroutine == nullptr || coroutine->m_Behaviour != this)
        return;
    // The cancelled steps may take the last references; the running one is kept for the detach.
    coroutine->Retain();
    if (DelayedCallManager* calls = DelayedCalls())
        calls->CancelCallDelayed(GetInstanceID(), &Coroutine::ContinueCoroutine, &QueuedForRecord, coroutine);
    if (coroutine->m_Behaviour == this)
        DetachCoroutine(*coroutine);
    Coroutine::Release(coroutine);
}

void MonoBehaviour::StopAllCoroutines()
{
    if (m_ActiveCoroutines.IsEmpty())
        return;
    if (DelayedCallManager* calls = DelayedCalls())
        calls->CancelCallDelayed(GetInstanceID(), &Coroutine::ContinueCoroutine, nullptr, nullptr);
    while (Coroutine* coroutine = RecordOf(m_ActiveCoroutines.First()))
        DetachCoroutine(*coroutine);
}

void MonoBehaviour::Deactivate(int operation)
{
    StopAllCoroutines();
    Super::Deactivate(operation);
}
