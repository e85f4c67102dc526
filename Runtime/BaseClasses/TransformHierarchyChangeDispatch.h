#pragma once
// Tells the few systems that must react at once to structural changes of transform trees: the
// transform code calls a Dispatch function right after the change, and each registered system
// whose interest shares a kind with it is called, before the function returns, with the nodes of
// the affected range that it marked as interesting. Up to 31 systems. One process-wide instance
// exists between CreateTransformHierarchyChangeDispatch and DestroyTransformHierarchyChangeDispatch
// (a run-time initialiser pair of order -2). Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/TransformAccess.h"

struct TransformHierarchy;

class TransformHierarchyChangeDispatch
{
public:
    static constexpr int kMaxSystems = 31;

    // Structural change kinds; one dispatch may combine them.
    enum ChangeKind : std::uint32_t
    {
        kHierarchyChangeStorage = 1,  // the block was rebuilt or reallocated: the nodes' handles changed
        kHierarchyChangeChildren = 2, // a child was attached, detached or moved among a node's children
        kHierarchyChangeParent = 4,   // a node's parent changed
        kHierarchyChangeDestroy = 8,  // the subtree is about to be destroyed
    };

    typedef void (*Callback)(const TransformAccess* transforms, std::uint32_t count);

    TransformHierarchyChangeDispatch() = default;
    TransformHierarchyChangeDispatch(const TransformHierarchyChangeDispatch&) = delete;
    TransformHierarchyChangeDispatch& operator=(const TransformHierarchyChangeDispatch&) = delete;

    // The lowest free index; -1, reported, when all 31 are taken or the interest or callback is empty.
    std::int32_t RegisterSystem(std::uint32_t interest, Callback callback);
    // Frees *systemIndex and sets it to -1 (-1 is left alone).
    void UnregisterSystem(std::int32_t* systemIndex);
    bool IsSystemRegistered(std::uint32_t index) const;

    void SetSystemInterested(TransformHierarchy* hierarchy, std::uint32_t nodeIndex, std::int32_t systemIndex,
                             bool interested);
    bool IsSystemInterested(const TransformHierarchy* hierarchy, std::uint32_t nodeIndex,
                            std::int32_t systemIndex) const;

    // The node and its ancestors, nearest first. A node index of -1 dispatches nothing.
    void DispatchSelfAndParents(TransformHierarchy* hierarchy, std::uint32_t nodeIndex,
                                std::uint32_t kinds) const;
    // The node's subtree in depth-first order, the node first.
    void DispatchSelfAndAllChildren(TransformHierarchy* hierarchy, std::uint32_t nodeIndex,
                                    std::uint32_t kinds) const;

private:
    struct System
    {
        std::uint32_t interest; // 0 when free
        Callback callback;
    };

    template <class WalkNodes>
    void Dispatch(TransformHierarchy* hierarchy, std::uint32_t nodeCount, std::uint32_t kinds,
                  WalkNodes walkNodes) const;
    bool CheckSystemIndex(std::int32_t systemIndex) const;

    std::uint32_t m_RegisteredSystems = 0;
    System m_Systems[kMaxSystems] = {};
};

// The process-wide instance; null outside its lifetime.
TransformHierarchyChangeDispatch* GetTransformHierarchyChangeDispatch();
// Creates it zero-filled (label Default) unless it exists; the run-time initialiser calls it.
void CreateTransformHierarchyChangeDispatch();
void DestroyTransformHierarchyChangeDispatch();
