#pragma once
// Coroutine: the engine's record of one running script coroutine, a managed enumerator that its
// behaviour steps over several frames. Each step calls MoveNext; the yielded Current decides when
// the next step runs: the next frame, after some seconds, at the next fixed step, at the end of the
// frame, when another coroutine finishes, or when an asynchronous operation completes.
//
// A record lives as long as it has references: every pending wait owns one (a queued delayed call,
// an asynchronous operation's completion callback, or the link from the coroutine it waits for)
// and a running step holds one more. Its behaviour's list holds none. A managed Coroutine handed
// to a script keeps a finished record until the managed object is finalized. The enumerator is
// held through a strong GC handle. Main thread, except ReleaseFromManaged (the finalizer thread).

#include <cstdint>

#include "Runtime/BaseClasses/ListNode.h"
#include "Runtime/BaseClasses/ObjectScriptingBridge.h"
#include "Runtime/Mono/ScriptingMethods.h"

class AsyncOperation;
class MonoBehaviour;
class Object;

struct Coroutine
{
    Coroutine();
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;

    ScriptingObjectPtr GetEnumerator() const { return m_CoroutineEnumeratorGCHandle.Resolve(); }
    // The name of the script method that made the enumerator; null when started from an
    // enumerator object.
    const char* GetMethodName() const;

    // One step: MoveNext, then (while it goes on and is not stopped) the yielded value's wait.
    // Returns 0 when the record was cleaned up during the step, else 1. *threw (may be null) tells
    // whether MoveNext threw.
    static int Run(Coroutine& coroutine, bool* threw);
    // The delayed calls' and asynchronous operations' resumption of a waiting coroutine.
    static int ContinueCoroutine(Object* behaviour, void* userData);
    static void ContinueAfterAsyncOperation(Object* behaviour, void* userData);
    // Drops one reference; the last one cleans the record up. Also the clean-up of its waits.
    static void Release(void* userData);
    // The managed Coroutine of the record was finalized (any thread).
    static void ReleaseFromManaged(Coroutine* coroutine);
    // Takes a reference for a wait.
    void Retain() { ++m_RefCount; }

    ListNode<Coroutine> m_Link;
    ScriptingGCHandle m_CoroutineEnumeratorGCHandle;
    ScriptingMethodHandle m_CoroutineMethod;
    ScriptingMethodHandle m_MoveNext;
    ScriptingMethodHandle m_Current;
    // Null once the coroutine was stopped.
    MonoBehaviour* m_Behaviour = nullptr;
    std::int32_t m_RefCount = 1;
    bool m_IsReferencedByManaged = false;
    bool m_DoneRunning = false;
    bool m_IsNested = false;
    // The one coroutine that waits for this one, and the one this one waits for.
    Coroutine* m_ContinueWhenFinished = nullptr;
    Coroutine* m_WaitingFor = nullptr;
    // The operation this one waits for, with one count of it held.
    AsyncOperation* m_AsyncOperation = nullptr;

private:
    // The yielded value decides the wait.
    void ProcessCurrent();
    void HandleYieldInstruction(ScriptingObjectPtr value);
    // Queues the next step with one reference the caller took.
    void QueueStep(std::int32_t mode, float delay);
    // The last reference went: links undone, the operation and the enumerator given back, and the
    // record freed unless a managed Coroutine still points to it.
    static void Cleanup(Coroutine& coroutine);

    // Set once Cleanup ran; guarded with the managed reference flag by the release lock, since
    // finalizers run on their own thread.
    bool m_CleanedUp = false;
};

// The managed Coroutine for a record (its native pointer is the record); null when the engine
// assembly has no Coroutine class.
ScriptingObjectPtr CreateManagedCoroutine(Coroutine& coroutine);
