#include "Runtime/Assets/AsyncOperation.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Logging/LogAssert.h"

AsyncOperation::AsyncOperation(MemLabelIdentifier label)
    : m_MemLabel(label), m_ReferenceCount(1), m_CoroutineCallback(nullptr), m_CoroutineCleanup(nullptr),
      m_UserData(nullptr), m_BehaviourInstanceID(0)
{
}

AsyncOperation::~AsyncOperation() = default;

void AsyncOperation::Retain()
{
    m_ReferenceCount.fetch_add(1, std::memory_order_relaxed);
}

void AsyncOperation::Release()
{
    // Release ordering publishes this holder's writes; the last holder acquires all of them
    // before the destructor runs.
    if (m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const MemLabelIdentifier label = m_MemLabel;
    this->~AsyncOperation();
    FreeWithLabel(this, label);
}

void AsyncOperation::SetCoroutineCallback(CoroutineCallback* callback, Object* behaviour, void* userData,
                                          CoroutineCleanup* cleanup)
{
    m_CoroutineCallback = callback;
    m_CoroutineCleanup = cleanup;
    m_UserData = userData;
    m_BehaviourInstanceID = behaviour != nullptr ? behaviour->GetInstanceID() : 0;
}

void AsyncOperation::InvokeCoroutine()
{
    CoroutineCallback* const callback = m_CoroutineCallback;
    if (callback == nullptr)
        return;
    CoroutineCleanup* const cleanup = m_CoroutineCleanup;
    void* const userData = m_UserData;
    const InstanceID behaviourID = m_BehaviourInstanceID;
    // Cleared first: the resumed coroutine may wait on this operation again or complete it anew.
    SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);

    if (behaviourID != 0)
    {
        Object* behaviour = InstanceIDToObject(behaviourID, false);
        if (behaviour != nullptr)
            callback(behaviour, userData);
    }
    if (cleanup != nullptr)
        cleanup(userData);
}

void AsyncOperation::CancelCoroutineCallback()
{
    if (m_CoroutineCallback == nullptr)
        return;
    CoroutineCleanup* const cleanup = m_CoroutineCleanup;
    void* const userData = m_UserData;
    SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
    if (cleanup != nullptr)
        cleanup(userData);
}

void SetAsyncOperationPriorityFromScript(AsyncOperation& operation, int priority)
{
    if (priority < 0)
    {
        ErrorString("Priority can't be set to negative value");
        priority = 0;
    }
    operation.SetPriority(priority);
}
