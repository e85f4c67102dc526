#pragma once
// Tells engine systems which transforms changed since they last asked. Up to 32 systems register
// with interest flags; the transform setters set one bit per interested system in the changed
// nodes (TransformHierarchy::MarkSubtreeChanged with the hierarchy's mask copies) and queue the
// hierarchy once. A system's scan walks the queued hierarchies in parallel jobs, hands the nodes
// whose bit is set to its batch callback (1 to 32 nodes a call, several jobs at once) and clears
// the bit; each system consumes its own bits, so systems never take changes from one another.
// One process-wide dispatch exists between CreateTransformChangeDispatch and
// DestroyTransformChangeDispatch (a run-time initialiser pair of order -2). Everything runs on the
// main thread; nothing may touch transforms or queue hierarchies while a scan runs.

#include <cstdint>

#include "Runtime/BaseClasses/TransformAccess.h"
#include "Runtime/Core/Containers/DynamicArray.h"

struct TransformHierarchy;

class TransformChangeDispatch
{
public:
    static constexpr int kMaxSystems = 32;
    static constexpr std::uint32_t kBatchSize = 32;

    // Interest flags of RegisterSystem.
    enum InterestFlags : std::uint32_t
    {
        kInterestedInPosition = 1,  // every change of position, rotation or scale
        kInterestedInRotation = 2,  // rotation and scale changes
        kInterestedInScale = 4,     // scale changes
        kInterestedInAuxiliary = 8, // never flagged by itself; groups systems for GetInterestMask(8)
    };

    // Called concurrently from several jobs; within one job the calls come one after another.
    typedef void (*BatchCallback)(void* userData, std::uint32_t jobIndex, const TransformAccess* transforms,
                                  std::uint32_t count);
    typedef void (*CompletionCallback)(void* userData);

    TransformChangeDispatch();
    ~TransformChangeDispatch();
    TransformChangeDispatch(const TransformChangeDispatch&) = delete;
    TransformChangeDispatch& operator=(const TransformChangeDispatch&) = delete;

    // The lowest free index with its bits set in the masks the flags choose; -1, reported, when
    // all 32 are taken. Hierarchies made earlier see the system once SetSystemInterested refreshed
    // their mask copies.
    std::int32_t RegisterSystem(std::uint32_t flags);
    // Frees *systemIndex and sets it to -1 (-1 is left alone). The system's bits are cleared from
    // every live hierarchy: mask copies, node bits and pending changes; hierarchies left with
    // nothing pending leave the queue.
    void UnregisterSystem(std::int32_t* systemIndex);
    // Records a registered system whose pending changes alone never queue a hierarchy (the
    // transforms' own hasChanged flag, read straight from the nodes).
    void SetNonQueuedSystem(std::int32_t systemIndex);

    // OR of the masks chosen by the flags 1, 2, 4 and 8.
    std::uint32_t GetInterestMask(std::uint32_t flags) const;
    std::uint32_t GetRegisteredSystems() const { return m_RegisteredSystems; }
    void CopyInterestMasks(TransformHierarchy* hierarchy) const;

    // Appends the hierarchy unless it is queued already or has nothing pending for a queuing system.
    void QueueChangedHierarchy(TransformHierarchy* hierarchy);
    // Takes it out of the queue (the last entry moves into its place).
    void RemoveHierarchyFromQueue(TransformHierarchy* hierarchy);
    std::uint32_t GetQueueLength() const { return static_cast<std::uint32_t>(m_Queue.size()); }

    // Refreshes the hierarchy's mask copies, then sets or clears the system's interest bit of the
    // node; clearing also drops a pending change.
    void SetSystemInterested(TransformHierarchy* hierarchy, std::uint32_t nodeIndex, std::int32_t systemIndex,
                             bool interested);
    bool IsSystemInterested(const TransformHierarchy* hierarchy, std::uint32_t nodeIndex,
                            std::int32_t systemIndex) const;

    // Hands every queued node with the system's bit set to batch and clears the bit, then calls
    // completion (when given) on this thread. Returns when all jobs are done. Jobs run on the job
    // system's workers, or on this thread when there is no job system. A bad index or a null batch
    // callback is reported and scans nothing.
    void ForEachChangedTransform(std::int32_t systemIndex, BatchCallback batch, void* userData,
                                 CompletionCallback completion);
    // Whether the system had changes; consumes them like any scan.
    bool HasChanges(std::int32_t systemIndex);
    // The changed nodes of the system, in no fixed order between jobs; returns their count. 0 with
    // the changes kept when out cannot be sized.
    std::uint32_t GetChangedTransforms(std::int32_t systemIndex, dynamic_array<TransformAccess>& out);

private:
    friend TransformHierarchy* CreateTransformHierarchy(std::uint32_t capacity, MemLabelIdentifier label);
    friend void DestroyTransformHierarchy(TransformHierarchy* hierarchy);

    void LinkHierarchy(TransformHierarchy* hierarchy);
    void UnlinkHierarchy(TransformHierarchy* hierarchy);
    bool CheckSystemIndex(std::int32_t systemIndex) const;
    void ClearSystemFromHierarchy(TransformHierarchy* hierarchy, std::uint32_t bit);

    dynamic_array<TransformHierarchy*> m_Queue;
    std::uint32_t m_PositionInterestMask = 0;
    std::uint32_t m_RotationInterestMask = 0;
    std::uint32_t m_ScaleInterestMask = 0;
    std::uint32_t m_AuxiliaryMask = 0;
    std::uint32_t m_RegisteredSystems = 0;
    std::uint32_t m_NonQueuedSystems = 0;
    TransformHierarchy* m_HierarchyListHead = nullptr;
};

// The process-wide dispatch; null outside its lifetime.
TransformChangeDispatch* GetTransformChangeDispatch();
// Creates it empty (label Default) unless it exists. The run-time initialiser of order -2 calls it.
void CreateTransformChangeDispatch();
// Frees it; hierarchies still alive are detached from it first (they count as not queued).
void DestroyTransformChangeDispatch();
