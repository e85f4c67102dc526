#include "Runtime/BaseClasses/TransformHierarchyChangeDispatch.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/TransformHierarchy.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
TransformHierarchyChangeDispatch* s_HierarchyDispatch = nullptr;

// Buffers whose byte size plus 7 fits this stay on the stack.
constexpr size_t kStackBufferBytes = 1999;
constexpr size_t kStackBufferEntries = (kStackBufferBytes - 7) / sizeof(TransformAccess);

void InitializeDispatchCallback(void*)
{
    CreateTransformHierarchyChangeDispatch();
}

void CleanupDispatchCallback(void*)
{
    DestroyTransformHierarchyChangeDispatch();
}

RegisterRuntimeInitializeAndCleanup s_DispatchInitializer(InitializeDispatchCallback, CleanupDispatchCallback,
                                                          -2);
} // namespace

std::int32_t TransformHierarchyChangeDispatch::RegisterSystem(std::uint32_t interest, Callback callback)
{
    // An entry with no interest counts as free, and a dispatch would call a null callback.
    if (interest == 0 || callback == nullptr)
    {
        ErrorString("TransformHierarchyChangeDispatch systems need a change kind and a callback");
        return -1;
    }
    for (std::int32_t s = 0; s < kMaxSystems; ++s)
    {
        if (m_Systems[s].interest != 0)
            continue;
        m_Systems[s] = System{interest, callback};
        m_RegisteredSystems |= 1u << s;
        return s;
    }
    ErrorString("TransformHierarchyChangeDispatch only supports up to 31 systems");
    return -1;
}

void TransformHierarchyChangeDispatch::UnregisterSystem(std::int32_t* systemIndex)
{
    if (systemIndex == nullptr || *systemIndex == -1)
        return;
    if (!CheckSystemIndex(*systemIndex))
        return;
    m_RegisteredSystems &= ~(1u << *systemIndex);
    m_Systems[*systemIndex] = System{0, nullptr};
    *systemIndex = -1;
}

bool TransformHierarchyChangeDispatch::IsSystemRegistered(std::uint32_t index) const
{
    return index < static_cast<std::uint32_t>(kMaxSystems) && m_Systems[index].interest != 0;
}

bool TransformHierarchyChangeDispatch::CheckSystemIndex(std::int32_t systemIndex) const
{
    if (systemIndex >= 0 && IsSystemRegistered(static_cast<std::uint32_t>(systemIndex)))
        return true;
    ErrorString("TransformHierarchyChangeDispatch was given a system index that is not registered.");
    return false;
}

void TransformHierarchyChangeDispatch::SetSystemInterested(TransformHierarchy* hierarchy,
                                                           std::uint32_t nodeIndex, std::int32_t systemIndex,
                                                           bool interested)
{
    if (!CheckSystemIndex(systemIndex))
        return;
    const std::uint32_t bit = 1u << systemIndex;
    if (interested)
        hierarchy->hierarchySystemInterested[nodeIndex] |= bit;
    else
        hierarchy->hierarchySystemInterested[nodeIndex] &= ~bit;
}

bool TransformHierarchyChangeDispatch::IsSystemInterested(const TransformHierarchy* hierarchy,
                                                          std::uint32_t nodeIndex,
                                                          std::int32_t systemIndex) const
{
    if (!CheckSystemIndex(systemIndex))
        return false;
    return (hierarchy->hierarchySystemInterested[nodeIndex] >> systemIndex) & 1u;
}

template <class WalkNodes>
void TransformHierarchyChangeDispatch::Dispatch(TransformHierarchy* hierarchy, std::uint32_t nodeCount,
                                                std::uint32_t kinds, WalkNodes walkNodes) const
{
    TransformAccess stackBuffer[kStackBufferEntries];
    TransformAccess* buffer = stackBuffer;
    if (nodeCount > kStackBufferEntries)
    {
        buffer =
            static_cast<TransformAccess*>(MOXEL_MALLOC(kMemTempAlloc, nodeCount * sizeof(TransformAccess)));
        // The memory manager has reported the failure.
        if (buffer == nullptr)
            return;
    }
    for (std::int32_t s = 0; s < kMaxSystems; ++s)
    {
        const System& system = m_Systems[s];
        if ((system.interest & kinds) == 0)
            continue;
        const std::uint32_t bit = 1u << s;
        std::uint32_t count = 0;
        walkNodes(
            [&](std::uint32_t node)
            {
                if (hierarchy->hierarchySystemInterested[node] & bit)
                    buffer[count++] = TransformAccess{hierarchy, node};
            });
        if (count != 0)
            system.callback(buffer, count);
    }
    if (buffer != stackBuffer)
        MOXEL_FREE(kMemTempAlloc, buffer);
}

void TransformHierarchyChangeDispatch::DispatchSelfAndParents(TransformHierarchy* hierarchy,
                                                              std::uint32_t nodeIndex,
                                                              std::uint32_t kinds) const
{
    if (hierarchy == nullptr || static_cast<std::int32_t>(nodeIndex) == -1)
        return;
    std::uint32_t count = 0;
    for (std::int32_t n = static_cast<std::int32_t>(nodeIndex); n != -1; n = hierarchy->parentIndices[n])
        ++count;
    Dispatch(hierarchy, count, kinds,
             [&](auto&& visit)
             {
                 for (std::int32_t n = static_cast<std::int32_t>(nodeIndex); n != -1;
                      n = hierarchy->parentIndices[n])
                     visit(static_cast<std::uint32_t>(n));
             });
}

void TransformHierarchyChangeDispatch::DispatchSelfAndAllChildren(TransformHierarchy* hierarchy,
                                                                  std::uint32_t nodeIndex,
                                                                  std::uint32_t kinds) const
{
    if (hierarchy == nullptr || static_cast<std::int32_t>(nodeIndex) == -1)
        return;
    const std::uint32_t count = hierarchy->deepChildCount[nodeIndex];
    Dispatch(hierarchy, count, kinds,
             [&](auto&& visit)
             {
                 std::int32_t n = static_cast<std::int32_t>(nodeIndex);
                 for (std::uint32_t k = 0; k < count && n != -1; ++k, n = hierarchy->nextIndices[n])
                     visit(static_cast<std::uint32_t>(n));
             });
}

TransformHierarchyChangeDispatch* GetTransformHierarchyChangeDispatch()
{
    return s_HierarchyDispatch;
}

void CreateTransformHierarchyChangeDispatch()
{
    if (s_HierarchyDispatch == nullptr)
        s_HierarchyDispatch = MOXEL_NEW(TransformHierarchyChangeDispatch, kMemDefault);
}

void DestroyTransformHierarchyChangeDispatch()
{
    MOXEL_DELETE(s_HierarchyDispatch, kMemDefault);
    s_HierarchyDispatch = nullptr;
}
