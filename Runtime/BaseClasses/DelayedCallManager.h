#pragma once
// DelayedCallManager: the engine's timer queue, a global manager (manager slot 8). A call belongs
// to an object by instance ID and runs after a delay, once or repeatedly, on the fixed-step or the
// frame clock, at the points of the frame its mode names; a call whose object is gone by its due
// time is dropped with its clean-up instead of run. Calls with equal due times run in queuing
// order. Main thread only; callbacks may queue and cancel calls freely: a call queued during an
// update waits for a later update, and cancelling (also the call whose callback is running) keeps
// the walk valid and never frees user data a running callback still holds.

#include <cstdint>
#include <functional>
#include <map>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/STLAllocator.h"

// The delayed work; for a single call a result of 1 lets the manager run the clean-up afterwards.
typedef int DelayedCallback(Object* object, void* userData);
// Frees the user data when the call ends.
typedef void DelayedCallCleanup(void* userData);
// Chooses which calls a cancellation or query matches.
typedef bool DelayedCallMatch(void* userData, void* matchData);

class DelayedCallManager : public GlobalGameManager
{
    MOXEL_DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager)

    // Mode bits: which clocks make the base time, which updates may run the call, two options.
    enum : std::int32_t
    {
        kRunInFixedStep = 1,
        kRunInFrame = 2,
        kRunAtStartup = 4,
        kNotBeforeNextFrame = 8,
        kRunAfterAssetUnload = 16,
        kRunAtEndOfFrame = 32,
        kRunOnClear = 64,
    };

    explicit DelayedCallManager(MemLabelIdentifier label);
    // Drops calls still queued (clean-up only) when the manager is freed without being cleared.
    ~DelayedCallManager() override;

    void CleanupBeforeDelete() override;

    // Queues a call due delay seconds after the base time of its mode's clocks; a repeating call
    // (repeatRate not 0) comes due again every repeatRate seconds. Refused with an error, the
    // clean-up run at once, when delay or repeatRate is not finite or the callback is null.
    bool CallDelayed(DelayedCallback* callback, InstanceID object, void* userData,
                     DelayedCallCleanup* cleanup, std::int32_t mode, float delay, float repeatRate);

    // Removes the queued calls of the object with the callback that the predicate accepts (all
    // when there is none), in time order; each one's clean-up runs once all are removed, except
    // for the call whose callback is running, whose clean-up waits until the callback returns.
    void CancelCallDelayed(InstanceID object, DelayedCallback* callback, DelayedCallMatch* predicate,
                           void* matchData);
    // The same for the object's calls whose callback is either one, without a predicate.
    void CancelCallDelayed2(InstanceID object, DelayedCallback* callbackA, DelayedCallback* callbackB);
    bool HasDelayedCall(InstanceID object, DelayedCallback* callback, DelayedCallMatch* predicate,
                        void* matchData) const;

    // Runs the due calls whose mode shares a bit with mode. Not re-entrant: a call from inside a
    // callback is refused with an error.
    virtual void Update(std::int32_t mode);

    // Empties the queue in time order: a call with kRunOnClear whose object is live runs its
    // callback first; every call's clean-up runs. Calls queued by those callbacks are dropped
    // with their clean-up, without running.
    void ClearAll();

    std::size_t GetQueuedCallCount() const { return m_Queue.size(); }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }

private:
    struct DelayedCall
    {
        std::int32_t frame;
        float repeatRate;
        bool repeat;
        void* userData;
        DelayedCallback* callback;
        DelayedCallCleanup* cleanup;
        InstanceID object;
        std::int32_t mode;
        std::int32_t addedInUpdate;
    };
    // Keyed by due time; an insertion goes after the calls of equal time.
    typedef std::multimap<double, DelayedCall, std::less<double>,
                          stl_allocator<std::pair<const double, DelayedCall>, kMemManager>>
        Queue;

    // The repeating call whose callback runs now: its renewed entry, and whether that entry was
    // removed meanwhile (its clean-up is then owed once the callback returns).
    struct RunningCall
    {
        Queue::iterator entry;
        bool removed;
    };

    typedef bool MatchCall(const DelayedCall& call, void* context);
    void RemoveMatching(InstanceID object, MatchCall* match, void* context);
    // Erases an entry, moving the update cursor past it first; true when its clean-up must run now
    // (false for the running call's entry, whose clean-up is owed later).
    bool Erase(Queue::iterator entry);
    void DropAll();

    Queue m_Queue;
    Queue::iterator m_Cursor;
    std::int32_t m_UpdateCount;
    RunningCall* m_Running;
    bool m_InUpdate;
};

// The manager of slot 8; null (reported) when there is none.
DelayedCallManager* GetDelayedCallManager();
