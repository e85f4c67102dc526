#include "Runtime/Mono/Coroutine.h"

#include <cmath>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Assets/AsyncOperation.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/CorlibScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
// Guards a record's managed reference flag against the finalizer thread.
Mutex& ReleaseLock()
{
    static Mutex s_Lock;
    return s_Lock;
}

// A yielded object is of the class or derives from it.
bool IsOfClass(MonoClass* klass, MonoClass* expected)
{
    return expected != nullptr && (klass == expected || mono_class_is_subclass_of(klass, expected, 0));
}

InstanceID BehaviourID(const MonoBehaviour* behaviour)
{
    return behaviour != nullptr ? behaviour->GetInstanceID() : 0;
}

constexpr std::int32_t kNextFrame = DelayedCallManager::kRunInFrame | DelayedCallManager::kNotBeforeNextFrame;
} // namespace

Coroutine::Coroutine() : m_Link(this) {}

const char* Coroutine::GetMethodName() const
{
    return m_CoroutineMethod.IsNull() ? nullptr : ScriptingMethodGetName(m_CoroutineMethod);
}

int Coroutine::Run(Coroutine& coroutine, bool* threw)
{
    ++coroutine.m_RefCount;
    std::uint8_t goesOn = 0;
    ScriptingObjectPtr exception = nullptr;
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    if (common != nullptr && !common->setupCoroutineInvokeMoveNext.IsNull())
    {
        ScriptingInvocation invocation(common->setupCoroutineInvokeMoveNext);
        invocation.Arguments().AddObject(coroutine.GetEnumerator());
        invocation.Arguments().AddPointerByRef(&goesOn);
        invocation.SetInstanceID(BehaviourID(coroutine.m_Behaviour));
        invocation.Invoke(&exception);
    }
    if (threw != nullptr)
        *threw = exception != nullptr;
    const std::int32_t before = coroutine.m_RefCount--;
    if (coroutine.m_RefCount <= 0)
        Cleanup(coroutine);
    if (before == 1)
        return 0;
    if (exception != nullptr)
        return 1;
    if (goesOn != 0)
    {
        if (coroutine.m_Behaviour != nullptr)
            coroutine.ProcessCurrent();
        return 1;
    }
    if (Coroutine* waiter = coroutine.m_ContinueWhenFinished)
    {
        coroutine.m_ContinueWhenFinished = nullptr;
        waiter->m_WaitingFor = nullptr;
        if (waiter->m_Behaviour != nullptr)
        {
            coroutine.m_DoneRunning = true;
            Run(*waiter, nullptr);
        }
        Release(waiter);
    }
    return 1;
}

void Coroutine::ProcessCurrent()
{
    ScriptingObjectPtr enumerator = GetEnumerator();
    ScriptingInvocation invocation;
    // A value-type enumerator's get_Current takes its unboxed data as this.
    if (mono_class_is_valuetype(ScriptingMethodGetClass(m_Current)))
        invocation.InitWithClassObject(mono_object_unbox(enumerator), m_Current);
    else
        invocation.InitWithObject(enumerator, m_Current);
    invocation.SetInstanceID(BehaviourID(m_Behaviour));
    ScriptingObjectPtr exception = nullptr;
    ScriptingObjectPtr current = invocation.Invoke(&exception);
    if (exception != nullptr)
        return;
    if (current == nullptr)
    {
        Retain();
        QueueStep(kNextFrame, 0.0f);
        return;
    }
    HandleYieldInstruction(current);
}

void Coroutine::QueueStep(std::int32_t mode, float delay)
{
    auto* calls = GetManagerOfTypeFromContext<DelayedCallManager>(kDelayedCallManagerIndex);
    if (calls == nullptr)
    {
        Release(this);
        return;
    }
    // A refused call runs the clean-up, which gives the reference back.
    calls->CallDelayed(&Coroutine::ContinueCoroutine, BehaviourID(m_Behaviour), this, &Coroutine::Release, mode,
                       delay, 0.0f);
}

void Coroutine::HandleYieldInstruction(ScriptingObjectPtr value)
{
    // get_Current may have stopped the coroutine.
    if (m_Behaviour == nullptr)
        return;
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    const CorlibScriptingClasses& corlib = GetCorlibScriptingClasses();
    MonoClass* klass = mono_object_get_class(value);
    const InstanceID behaviourID = BehaviourID(m_Behaviour);
    if (common != nullptr && IsOfClass(klass, common->waitForSeconds))
    {
        float seconds;
        std::memcpy(&seconds, reinterpret_cast<const char*>(value) + kScriptingWrapperNativePointerOffset,
                    sizeof(seconds));
        // The delayed calls refuse a NaN delay, so such a wait never ends.
        if (std::isnan(seconds))
            ErrorStringObject("float.NaN has been passed into WaitForSeconds which will result in an infinite wait "
                              "time.",
                              behaviourID);
        Retain();
        QueueStep(kNextFrame, seconds);
        return;
    }
    if (common != nullptr && IsOfClass(klass, common->waitForFixedUpdate))
    {
        Retain();
        QueueStep(DelayedCallManager::kRunInFixedStep, 0.0f);
        return;
    }
    if (common != nullptr && IsOfClass(klass, common->waitForEndOfFrame))
    {
        Retain();
        QueueStep(DelayedCallManager::kRunAtEndOfFrame, -1.0f);
        return;
    }
    if (corlib.iEnumerator != nullptr && mono_object_isinst(value, corlib.iEnumerator) != nullptr)
    {
        Retain();
        Coroutine* nested = nullptr;
        if (!MonoBehaviour::TryCreateAndRunCoroutine(*m_Behaviour, value, ScriptingMethodHandle(), &nested))
        {
            // This coroutine is not resumed; the reference taken for the wait goes back.
            Release(this);
            return;
        }
        if (nested == nullptr)
        {
            QueueStep(kNextFrame, 0.0f);
            return;
        }
        m_IsNested = true;
        nested->m_IsNested = true;
        nested->m_ContinueWhenFinished = this;
        m_WaitingFor = nested;
        return;
    }
    if (common != nullptr && IsOfClass(klass, common->coroutine))
    {
        auto* other = static_cast<Coroutine*>(GetScriptingWrapperNativePointer(value));
        if (other == nullptr || other == this)
        {
            Retain();
            QueueStep(kNextFrame, 0.0f);
            return;
        }
        if (other->m_DoneRunning)
        {
            ContinueCoroutine(m_Behaviour, this);
            return;
        }
        if (other->m_ContinueWhenFinished != nullptr)
        {
            ReportLogMessage("Another coroutine is already waiting for this coroutine!\nCurrently only one "
                             "coroutine can wait for another coroutine!",
                             0, __FILE__, __LINE__, kLogModeLog, behaviourID, 0, 0);
            return;
        }
        Retain();
        other->m_ContinueWhenFinished = this;
        m_WaitingFor = other;
        return;
    }
    if (common != nullptr && IsOfClass(klass, common->asyncOperation))
    {
        auto* operation = static_cast<AsyncOperation*>(GetScriptingWrapperNativePointer(value));
        Retain();
        if (operation == nullptr || operation->IsDone())
        {
            QueueStep(kNextFrame, 0.0f);
            return;
        }
        if (operation->HasCoroutineCallback())
        {
            ErrorStringObject("This asynchronous operation is already being yielded from another coroutine. An "
                              "asynchronous operation can only be yielded once.",
                              behaviourID);
            QueueStep(kNextFrame, 0.0f);
            return;
        }
        operation->SetCoroutineCallback(&Coroutine::ContinueAfterAsyncOperation, m_Behaviour, this,
                                        &Coroutine::Release);
        if (m_AsyncOperation != nullptr)
            m_AsyncOperation->Release();
        operation->Retain();
        m_AsyncOperation = operation;
        return;
    }
    Retain();
    QueueStep(kNextFrame, 0.0f);
}

int Coroutine::ContinueCoroutine(Object* behaviour, void* userData)
{
    auto* coroutine = static_cast<Coroutine*>(userData);
    if (coroutine->m_Behaviour == nullptr || static_cast<Object*>(coroutine->m_Behaviour) != behaviour)
    {
        ErrorStringObject("Coroutine continue failure", behaviour != nullptr ? behaviour->GetInstanceID() : 0);
        return 1;
    }
    return Run(*coroutine, nullptr);
}

void Coroutine::ContinueAfterAsyncOperation(Object* behaviour, void* userData)
{
    ContinueCoroutine(behaviour, userData);
}

void Coroutine::Release(void* userData)
{
    auto* coroutine = static_cast<Coroutine*>(userData);
    if (--coroutine->m_RefCount <= 0)
        Cleanup(*coroutine);
}

void Coroutine::Cleanup(Coroutine& coroutine)
{
    coroutine.m_DoneRunning = true;
    if (Coroutine* waiter = coroutine.m_ContinueWhenFinished)
    {
        coroutine.m_ContinueWhenFinished = nullptr;
        waiter->m_WaitingFor = nullptr;
        Release(waiter);
    }
    if (Coroutine* awaited = coroutine.m_WaitingFor)
    {
        awaited->m_ContinueWhenFinished = nullptr;
        coroutine.m_WaitingFor = nullptr;
    }
    coroutine.m_Link.RemoveFromList();
    if (AsyncOperation* operation = coroutine.m_AsyncOperation)
    {
        coroutine.m_AsyncOperation = nullptr;
        operation->SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
        operation->Release();
    }
    coroutine.m_CoroutineEnumeratorGCHandle.Release();
    bool free;
    {
        Mutex::AutoLock lock(ReleaseLock());
        coroutine.m_CleanedUp = true;
        free = !coroutine.m_IsReferencedByManaged;
    }
    if (free)
        MOXEL_DELETE(&coroutine, kMemScriptManager);
}

void Coroutine::ReleaseFromManaged(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    bool free;
    {
        Mutex::AutoLock lock(ReleaseLock());
        if (!coroutine->m_IsReferencedByManaged)
            return;
        free = coroutine->m_CleanedUp;
        if (!free)
            coroutine->m_IsReferencedByManaged = false;
    }
    if (free)
    {
        if (coroutine->m_Link.IsInList())
            ErrorString("coroutine->IsInList()");
        MOXEL_DELETE(coroutine, kMemScriptManager);
    }
}

ScriptingObjectPtr CreateManagedCoroutine(Coroutine& coroutine)
{
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    ScriptingObjectPtr managed = common != nullptr ? NewScriptingObject(common->coroutine) : nullptr;
    if (managed == nullptr)
        return nullptr;
    Coroutine* address = &coroutine;
    std::memcpy(reinterpret_cast<char*>(managed) + kScriptingWrapperNativePointerOffset, &address, sizeof(address));
    coroutine.m_IsReferencedByManaged = true;
    return managed;
}
