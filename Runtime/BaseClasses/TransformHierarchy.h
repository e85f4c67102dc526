#pragma once
// The storage of one transform tree: a single labelled block holding a header and parallel per-node
// arrays, with the used nodes chained in depth-first pre-order from node 0 (the root) and the free
// nodes in a second chain. A subtree is always a run of consecutive nodes of the used chain, so the
// walks here are linear and never recurse. Main thread only and without a lock; the change dispatch
// reads and clears the change bits of queued hierarchies from its jobs while the main thread waits.
// The node-level primitives trust their indices: callers keep them inside the used or free chain.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class Transform;

// Scale classification of a node (its own local scale) or of its world scale.
enum TransformType : std::uint32_t
{
    kTransformTypeIdentityScale = 0,
    kTransformTypeUniformScale = 1,
    kTransformTypeNonUniformScale = 2,
    kTransformTypeOddNegativeScale = 4,
};

// Local position (x, y, z, 0), rotation (kept normalised by the setters) and scale (x, y, z, 0), each
// 16-byte aligned so that it loads as one SIMD register. The fourth float of position and scale is
// written as 0 and never compared.
struct alignas(16) TransformTRS
{
    Vector4f position;
    Quaternionf rotation;
    Vector4f scale;
};

struct TransformHierarchy
{
    std::uint32_t capacity;
    std::int32_t firstFreeIndex;
    // Position in the change dispatch's queue; -1 when not queued, -2 while a scan keeps it.
    std::int32_t dispatchQueueIndex;
    std::uint32_t combinedSystemChanged;
    std::uint32_t positionInterestMask;
    std::uint32_t rotationInterestMask;
    std::uint32_t scaleInterestMask;
    MemLabelIdentifier memLabel;
    // The change dispatch's list of live hierarchies, through which it clears a system's bits from
    // every block when the system leaves.
    TransformHierarchy* dispatchListPrevious;
    TransformHierarchy* dispatchListNext;

    TransformTRS* localTransforms;
    std::int32_t* parentIndices;
    std::uint32_t* deepChildCount;
    Transform** transforms;
    std::uint32_t* transformChangedInterest; // bit set: node i is bit i % 32 of word i / 32
    std::uint8_t* pendingTransformChanged;
    std::uint32_t* transformType;
    std::uint32_t* systemChanged;
    std::uint32_t* systemInterested;
    std::uint32_t* hierarchySystemInterested;
    std::int32_t* nextIndices;
    std::int32_t* prevIndices;

    // Nodes 0..last leave the head of the free chain (filling a new hierarchy in index order).
    void TakeFirstNodes(std::uint32_t last);
    // Cuts the piece first..last out of the used chain; never node 0.
    void UnlinkChain(std::uint32_t first, std::uint32_t last);
    // Inserts the piece first..last right after node after.
    void SpliceChainAfter(std::uint32_t after, std::uint32_t first, std::uint32_t last);
    // Puts the piece first..last at the head of the free chain; the nodes keep their stale contents.
    void ReleaseChain(std::uint32_t first, std::uint32_t last);
    // Adds delta to the deep child count of index and of every ancestor.
    void AddToDeepChildCount(std::uint32_t index, std::int32_t delta);

    // Copies the subtree of source into nodes 0..count-1 of destination, a new hierarchy with room
    // for it; parent indices are left to the caller. With fresh, the copies start with systemChanged
    // and systemInterested = systemBits and no hierarchy-change interest; otherwise the interest is
    // copied and systemChanged = (systemBits & interest) | the source's bits. False, reported, when
    // destination has no room (nothing is copied).
    bool CopySubtreeCompact(std::uint32_t source, TransformHierarchy& destination, std::uint32_t systemBits,
                            bool fresh) const;
    // The same copy into the free chain of destination, node after node; the taken nodes come out
    // chained in depth-first order from first to last. The source nodes are left for the caller to
    // unlink and release. False, reported, when the free chain is too short (nothing is copied).
    bool MoveSubtreeInto(std::uint32_t source, TransformHierarchy& destination, std::uint32_t& first,
                         std::uint32_t& last, std::uint32_t systemBits, bool fresh) const;

    // Stores the node's local values as given and reclassifies its scale.
    void SetLocalTRS(std::uint32_t index, const Vector3f& position, const Quaternionf& rotation,
                     const Vector3f& scale);
    void UpdateTransformType(std::uint32_t index);
    std::uint32_t GetWorldTransformType(std::uint32_t index) const;
    // For the subtree of index: systemChanged |= mask & systemInterested, also into the header.
    void MarkSubtreeChanged(std::uint32_t index, std::uint32_t systemMask);

    bool GetTransformChangedInterest(std::uint32_t index) const
    {
        return (transformChangedInterest[index >> 5] >> (index & 31)) & 1u;
    }
    void SetTransformChangedInterest(std::uint32_t index, bool interested)
    {
        const std::uint32_t bit = 1u << (index & 31);
        if (interested)
            transformChangedInterest[index >> 5] |= bit;
        else
            transformChangedInterest[index >> 5] &= ~bit;
    }
};

// A new hierarchy of capacity nodes, all free, allocated as one block with label. The change
// dispatch, when it exists, copies its interest masks into it and lists it. Null, reported, for a
// capacity of 0 or above the 31-bit node index range, or when the block cannot be allocated.
TransformHierarchy* CreateTransformHierarchy(std::uint32_t capacity, MemLabelIdentifier label);
// Takes the hierarchy out of the dispatch's queue and list and frees its block; null does nothing.
void DestroyTransformHierarchy(TransformHierarchy* hierarchy);
