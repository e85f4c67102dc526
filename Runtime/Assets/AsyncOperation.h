#pragma once
// AsyncOperation: the reference-counted base of every operation a script can wait for (scene and
// asset loads, bundle loads, asset requests from a bundle, web requests). It holds the memory
// label it was allocated under, a reference count changed atomically from any thread, and one
// completion callback that resumes the waiting script coroutine. The waiting behaviour is held by
// InstanceID, so a behaviour destroyed meanwhile is simply not called back.
//
// Contract: a subclass is allocated under a label (MOXEL_NEW) and passes that label to this
// constructor; the count starts at 1 for its creator. Every holder calls Retain once and Release
// once; the last Release destroys the operation and frees it under its label, so nobody deletes an
// operation directly. The callback is set, invoked and cancelled on the main thread only, once per
// completion.

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/ObjectDefines.h"

class Object;

// Resumes the waiter: called with the waiting behaviour and the user data.
typedef void CoroutineCallback(Object* behaviour, void* userData);
// Gives the user data back (the coroutine's reference taken for the callback).
typedef void CoroutineCleanup(void* userData);

class AsyncOperation
{
public:
    explicit AsyncOperation(MemLabelIdentifier label);
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    // Script-visible state; background threads may be working while the main thread asks.
    virtual bool IsDone() const = 0;
    virtual float GetProgress() const = 0;
    virtual int GetPriority() const { return 0; }
    virtual void SetPriority(int priority) { (void)priority; }
    virtual bool GetAllowSceneActivation() const { return true; }
    virtual void SetAllowSceneActivation(bool allow) { (void)allow; }

    void Retain();
    // Drops one reference; the last one destroys the operation and frees it under its label.
    void Release();
    int GetReferenceCount() const { return m_ReferenceCount.load(std::memory_order_acquire); }
    MemLabelIdentifier GetMemoryLabel() const { return m_MemLabel; }

    // Stores the callback, its cleanup and user data and the behaviour's InstanceID (0 without a
    // behaviour), replacing an earlier setting without running its cleanup. All null clears it.
    void SetCoroutineCallback(CoroutineCallback* callback, Object* behaviour, void* userData,
                              CoroutineCleanup* cleanup);
    bool HasCoroutineCallback() const { return m_CoroutineCallback != nullptr; }
    // Called by the owner once the operation has completed: calls the callback with the behaviour
    // (found by InstanceID, loaded if it lives in a file; skipped when it is gone or was never
    // given), then the cleanup. The setting is taken before either runs, so a second call, also
    // one made from inside the callback, does nothing.
    void InvokeCoroutine();
    // Called by an owner that drops the operation without completing it: only the cleanup runs.
    void CancelCoroutineCallback();

protected:
    // Only Release destroys an operation.
    virtual ~AsyncOperation();

private:
    MemLabelIdentifier m_MemLabel;
    std::atomic<std::int32_t> m_ReferenceCount;
    CoroutineCallback* m_CoroutineCallback;
    CoroutineCleanup* m_CoroutineCleanup;
    void* m_UserData;
    InstanceID m_BehaviourInstanceID;
};

// The priority setter as scripts reach it: a negative priority is reported with the error
// "Priority can't be set to negative value" and set as 0.
void SetAsyncOperationPriorityFromScript(AsyncOperation& operation, int priority);
