#include "Runtime/BaseClasses/TransformHierarchy.h"

#include <cmath>

#include "Runtime/Allocator/BatchAllocator.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr float kScaleEpsilon = 1e-4f;
constexpr std::uint32_t kMaxCapacity = 0x7FFFFFFFu; // node indices are stored as i32

std::uint32_t ClassifyScale(float x, float y, float z)
{
    // Sign bits, so that -0 counts as negative.
    const bool oddNegative = (std::signbit(x) != std::signbit(y)) != std::signbit(z);
    const bool nonUniform = oddNegative || std::fabs(z - x) > kScaleEpsilon ||
                            std::fabs(x - y) > kScaleEpsilon || std::fabs(y - z) > kScaleEpsilon;
    std::uint32_t type = oddNegative ? kTransformTypeOddNegativeScale : 0u;
    if (nonUniform)
        type |= kTransformTypeNonUniformScale;
    else if (std::fabs(x - 1.0f) > kScaleEpsilon && std::fabs(y - 1.0f) > kScaleEpsilon &&
             std::fabs(z - 1.0f) > kScaleEpsilon)
        type |= kTransformTypeUniformScale;
    return type;
}

// The per-node copy shared by CopySubtreeCompact and MoveSubtreeInto.
void CopyNode(const TransformHierarchy& from, std::uint32_t s, TransformHierarchy& to, std::uint32_t d,
              std::uint32_t systemBits, bool fresh)
{
    to.localTransforms[d] = from.localTransforms[s];
    to.transformType[d] = from.transformType[s];
    to.deepChildCount[d] = from.deepChildCount[s];
    to.transforms[d] = from.transforms[s];
    to.SetTransformChangedInterest(d, from.GetTransformChangedInterest(s));
    to.pendingTransformChanged[d] = 0;
    if (fresh)
    {
        to.systemChanged[d] = systemBits;
        to.systemInterested[d] = systemBits;
        to.hierarchySystemInterested[d] = 0;
    }
    else
    {
        to.systemInterested[d] = from.systemInterested[s];
        to.systemChanged[d] = (systemBits & from.systemInterested[s]) | from.systemChanged[s];
        to.hierarchySystemInterested[d] = from.hierarchySystemInterested[s];
    }
    // combinedSystemChanged holds every bit set in a node, so a scan finds fresh bits too.
    to.combinedSystemChanged |= to.systemChanged[d];
}
} // namespace

void TransformHierarchy::TakeFirstNodes(std::uint32_t last)
{
    firstFreeIndex = nextIndices[last];
    if (firstFreeIndex != -1)
        prevIndices[firstFreeIndex] = -1;
    nextIndices[last] = -1;
}

void TransformHierarchy::UnlinkChain(std::uint32_t first, std::uint32_t last)
{
    const std::int32_t previous = prevIndices[first];
    const std::int32_t next = nextIndices[last];
    prevIndices[first] = -1;
    nextIndices[previous] = next;
    nextIndices[last] = -1;
    if (next != -1)
        prevIndices[next] = previous;
}

void TransformHierarchy::SpliceChainAfter(std::uint32_t after, std::uint32_t first, std::uint32_t last)
{
    const std::int32_t next = nextIndices[after];
    nextIndices[after] = static_cast<std::int32_t>(first);
    prevIndices[first] = static_cast<std::int32_t>(after);
    nextIndices[last] = next;
    if (next != -1)
        prevIndices[next] = static_cast<std::int32_t>(last);
}

void TransformHierarchy::ReleaseChain(std::uint32_t first, std::uint32_t last)
{
    nextIndices[last] = firstFreeIndex;
    if (firstFreeIndex != -1)
        prevIndices[firstFreeIndex] = static_cast<std::int32_t>(last);
    firstFreeIndex = static_cast<std::int32_t>(first);
}

void TransformHierarchy::AddToDeepChildCount(std::uint32_t index, std::int32_t delta)
{
    for (std::int32_t i = static_cast<std::int32_t>(index); i != -1; i = parentIndices[i])
        deepChildCount[i] += static_cast<std::uint32_t>(delta);
}

bool TransformHierarchy::CopySubtreeCompact(std::uint32_t source, TransformHierarchy& destination,
                                            std::uint32_t systemBits, bool fresh) const
{
    const std::uint32_t count = deepChildCount[source];
    if (count == 0 || count > destination.capacity || destination.firstFreeIndex != 0)
    {
        ErrorString("A transform subtree was copied into a hierarchy that is not new or too small for it.");
        return false;
    }
    destination.TakeFirstNodes(count - 1);
    std::int32_t s = static_cast<std::int32_t>(source);
    for (std::uint32_t d = 0; d < count; ++d, s = nextIndices[s])
        CopyNode(*this, static_cast<std::uint32_t>(s), destination, d, systemBits, fresh);
    return true;
}

bool TransformHierarchy::MoveSubtreeInto(std::uint32_t source, TransformHierarchy& destination,
                                         std::uint32_t& first, std::uint32_t& last, std::uint32_t systemBits,
                                         bool fresh) const
{
    const std::uint32_t count = deepChildCount[source];
    // Walking the free chain first keeps a short destination from being written out of bounds.
    std::int32_t free = destination.firstFreeIndex;
    for (std::uint32_t k = 1; k < count && free != -1; ++k)
        free = destination.nextIndices[free];
    if (count == 0 || free == -1)
    {
        ErrorString("A transform subtree was moved into a hierarchy without enough free nodes for it.");
        return false;
    }
    std::int32_t s = static_cast<std::int32_t>(source);
    std::int32_t d = destination.firstFreeIndex;
    first = static_cast<std::uint32_t>(d);
    for (std::uint32_t k = 0; k < count; ++k)
    {
        CopyNode(*this, static_cast<std::uint32_t>(s), destination, static_cast<std::uint32_t>(d), systemBits,
                 fresh);
        last = static_cast<std::uint32_t>(d);
        s = nextIndices[s];
        d = destination.nextIndices[d];
    }
    destination.firstFreeIndex = d;
    if (d != -1)
        destination.prevIndices[d] = -1;
    destination.nextIndices[last] = -1;
    return true;
}

void TransformHierarchy::SetLocalTRS(std::uint32_t index, const Vector3f& position,
                                     const Quaternionf& rotation, const Vector3f& scale)
{
    TransformTRS& trs = localTransforms[index];
    trs.position = Vector4f(position.x, position.y, position.z, 0.0f);
    trs.rotation = rotation;
    trs.scale = Vector4f(scale.x, scale.y, scale.z, 0.0f);
    UpdateTransformType(index);
}

void TransformHierarchy::UpdateTransformType(std::uint32_t index)
{
    const Vector4f& scale = localTransforms[index].scale;
    transformType[index] = ClassifyScale(scale.x, scale.y, scale.z);
}

std::uint32_t TransformHierarchy::GetWorldTransformType(std::uint32_t index) const
{
    std::uint32_t type = transformType[index];
    for (std::int32_t a = parentIndices[index]; a != -1; a = parentIndices[a])
    {
        const std::uint32_t ancestor = transformType[a];
        // Two odd flips cancel; every other flag accumulates.
        type = ((type ^ ancestor) & kTransformTypeOddNegativeScale) |
               ((type | ancestor) & ~static_cast<std::uint32_t>(kTransformTypeOddNegativeScale));
    }
    if (type & kTransformTypeNonUniformScale)
        type &= ~static_cast<std::uint32_t>(kTransformTypeUniformScale);
    return type;
}

void TransformHierarchy::MarkSubtreeChanged(std::uint32_t index, std::uint32_t systemMask)
{
    std::int32_t node = static_cast<std::int32_t>(index);
    const std::uint32_t count = deepChildCount[index];
    for (std::uint32_t k = 0; k < count; ++k, node = nextIndices[node])
    {
        const std::uint32_t bits = systemMask & systemInterested[node];
        systemChanged[node] |= bits;
        combinedSystemChanged |= bits;
    }
}

TransformHierarchy* CreateTransformHierarchy(std::uint32_t capacity, MemLabelIdentifier label)
{
    if (capacity == 0 || capacity > kMaxCapacity)
    {
        ErrorString("A transform hierarchy needs a capacity of 1 to 2147483647 nodes.");
        return nullptr;
    }
    TransformHierarchy* h = nullptr;
    TransformTRS* localTransforms = nullptr;
    Transform** transforms = nullptr;
    std::uint8_t* pending = nullptr;
    std::uint32_t* interestBits = nullptr;
    std::int32_t* parentIndices = nullptr;
    std::uint32_t* deepChildCount = nullptr;
    std::uint32_t* transformType = nullptr;
    std::uint32_t* systemChanged = nullptr;
    std::uint32_t* systemInterested = nullptr;
    std::uint32_t* hierarchySystemInterested = nullptr;
    std::int32_t* nextIndices = nullptr;
    std::int32_t* prevIndices = nullptr;

    BatchAllocator batch;
    batch.Allocate(h, 1);
    batch.AllocateField(&localTransforms, -1, sizeof(TransformTRS), capacity, 16);
    batch.Allocate(transforms, capacity);
    batch.Allocate(pending, capacity);
    batch.Allocate(interestBits, (static_cast<size_t>(capacity) + 31) / 32);
    batch.Allocate(parentIndices, capacity);
    batch.Allocate(deepChildCount, capacity);
    batch.Allocate(transformType, capacity);
    batch.Allocate(systemChanged, capacity);
    batch.Allocate(systemInterested, capacity);
    batch.Allocate(hierarchySystemInterested, capacity);
    batch.Allocate(nextIndices, capacity);
    batch.Allocate(prevIndices, capacity);
    if (!batch.Commit(label))
        return nullptr;

    h->capacity = capacity;
    h->firstFreeIndex = 0;
    h->dispatchQueueIndex = -1;
    h->combinedSystemChanged = 0;
    h->positionInterestMask = 0;
    h->rotationInterestMask = 0;
    h->scaleInterestMask = 0;
    h->memLabel = label;
    h->dispatchListPrevious = nullptr;
    h->dispatchListNext = nullptr;
    h->localTransforms = localTransforms;
    h->parentIndices = parentIndices;
    h->deepChildCount = deepChildCount;
    h->transforms = transforms;
    h->transformChangedInterest = interestBits;
    h->pendingTransformChanged = pending;
    h->transformType = transformType;
    h->systemChanged = systemChanged;
    h->systemInterested = systemInterested;
    h->hierarchySystemInterested = hierarchySystemInterested;
    h->nextIndices = nextIndices;
    h->prevIndices = prevIndices;
    for (std::uint32_t i = 0; i < capacity; ++i)
    {
        nextIndices[i] = static_cast<std::int32_t>(i) + 1;
        prevIndices[i] = static_cast<std::int32_t>(i) - 1;
    }
    nextIndices[capacity - 1] = -1;

    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
    {
        dispatch->CopyInterestMasks(h);
        dispatch->LinkHierarchy(h);
    }
    return h;
}

void DestroyTransformHierarchy(TransformHierarchy* hierarchy)
{
    if (hierarchy == nullptr)
        return;
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
    {
        dispatch->RemoveHierarchyFromQueue(hierarchy);
        dispatch->UnlinkHierarchy(hierarchy);
    }
    MOXEL_FREE(hierarchy->memLabel, hierarchy);
}
