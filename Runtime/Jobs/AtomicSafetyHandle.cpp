#include "Runtime/Jobs/AtomicSafetyHandle.h"

#include <atomic>
#include <cstddef>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/AtomicStack.h"

namespace
{
constexpr std::uint32_t kAccessFlags = AtomicSafetyHandle::kReadFlag | AtomicSafetyHandle::kWriteFlag;
constexpr std::uint32_t kAllFlags = kAccessFlags | AtomicSafetyHandle::kUndisposableFlag;
constexpr std::uint32_t kStep = AtomicSafetyHandle::kVersionStep;

// A pooled node: the stack link, then the primary and secondary version words. Both words keep
// their values while the node waits in the pool, so handles of the node's earlier lives stay
// invalid.
struct SafetyHandleNode
{
    AtomicNode link;
    alignas(8) std::uint32_t versions[2];
};

static_assert(offsetof(SafetyHandleNode, versions) % 8 == 0, "the primary word lies on an 8-byte boundary");
static_assert(sizeof(AtomicNode) % 16 == 0, "nodes are 16-byte aligned");

// A stale handle may read its node's word while another thread reuses and releases that node, so
// the words are accessed as relaxed atomics: plain loads and stores on this processor.
std::uint32_t LoadWord(const std::uint32_t* word)
{
    return std::atomic_ref<const std::uint32_t>(*word).load(std::memory_order_relaxed);
}

void StoreWord(std::uint32_t* word, std::uint32_t value)
{
    std::atomic_ref<std::uint32_t>(*word).store(value, std::memory_order_relaxed);
}

SafetyHandleNode* NewNode()
{
    void* memory = AllocateWithLabel(sizeof(SafetyHandleNode), alignof(SafetyHandleNode), kMemPoolAlloc,
                                     kAllocDefault, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    SafetyHandleNode* node = new (memory) SafetyHandleNode();
    node->versions[0] = 0;
    node->versions[1] = 0;
    return node;
}

void DeleteNode(SafetyHandleNode* node)
{
    node->~SafetyHandleNode();
    FreeWithLabel(node, kMemPoolAlloc);
}

class SafetyHandlePool
{
public:
    SafetyHandlePool()
    {
        for (int i = 0; i < kAtomicSafetyHandleInitialNodes; ++i)
        {
            SafetyHandleNode* node = NewNode();
            if (node == nullptr)
                break;
            m_FreeNodes.Push(&node->link);
        }
    }

    ~SafetyHandlePool()
    {
        for (AtomicNode* node = m_FreeNodes.PopAll(); node != nullptr;)
        {
            AtomicNode* next = node->Next();
            DeleteNode(reinterpret_cast<SafetyHandleNode*>(node));
            node = next;
        }
    }

    SafetyHandleNode* Take()
    {
        AtomicNode* node = m_FreeNodes.Pop();
        return node != nullptr ? reinterpret_cast<SafetyHandleNode*>(node) : NewNode();
    }

    void Give(SafetyHandleNode* node) { m_FreeNodes.Push(&node->link); }

private:
    AtomicStack m_FreeNodes;
};

// Created at run-time initialisation, or by the first handle made before it; threads that race to
// create it keep the first pool installed.
std::atomic<SafetyHandlePool*> s_Pool{nullptr};

SafetyHandlePool* GetPool()
{
    SafetyHandlePool* pool = s_Pool.load(std::memory_order_acquire);
    if (pool != nullptr)
        return pool;
    SafetyHandlePool* created = MOXEL_NEW(SafetyHandlePool, kMemPoolAlloc);
    if (created == nullptr)
        return nullptr;
    if (s_Pool.compare_exchange_strong(pool, created, std::memory_order_acq_rel))
        return created;
    MOXEL_DELETE(created, kMemPoolAlloc);
    return pool;
}

void CreatePool(void*)
{
    GetPool();
}

void DestroyPool(void*)
{
    MOXEL_DELETE(s_Pool.exchange(nullptr, std::memory_order_acq_rel), kMemPoolAlloc);
}

RegisterRuntimeInitializeAndCleanup s_PoolRegistration(&CreatePool, &DestroyPool);

std::uint32_t* PrimaryWord(std::uint32_t* versionWord)
{
    const bool secondary = (reinterpret_cast<std::uintptr_t>(versionWord) & 7) == 4;
    return secondary ? versionWord - 1 : versionWord;
}

SafetyHandleNode* NodeOf(std::uint32_t* versionWord)
{
    return reinterpret_cast<SafetyHandleNode*>(reinterpret_cast<char*>(PrimaryWord(versionWord)) -
                                               offsetof(SafetyHandleNode, versions));
}

std::uint32_t VersionBits(const AtomicSafetyHandle& handle)
{
    return static_cast<std::uint32_t>(handle.version);
}

// The handle still belongs to its node's current life; the access flags do not take part.
bool IsValid(const AtomicSafetyHandle& handle)
{
    return handle.versionNode != nullptr &&
           ((VersionBits(handle) ^ LoadWord(handle.versionNode)) & ~kAccessFlags) == 0;
}

AtomicSafetyResult ReportReleased(int line)
{
    ReportLogMessage(GetAtomicSafetyResultMessage(kAtomicSafetyHandleReleased), 0, "", line, kLogModeError, 0,
                     0, 0);
    return kAtomicSafetyHandleReleased;
}

// A handle whose own flag grants the access passes; otherwise the node's word must not block it
// and the handle must not ask for the other access.
AtomicSafetyResult CheckAccess(const AtomicSafetyHandle& handle, std::uint32_t access)
{
    if (handle.versionNode == nullptr)
        return kAtomicSafetyBufferDeallocated;
    const std::uint32_t word = LoadWord(handle.versionNode);
    const std::uint32_t version = VersionBits(handle);
    // The version proper must match first, whatever flags either side carries.
    if (((version ^ word) & ~kAllFlags) != 0)
        return kAtomicSafetyBufferDeallocated;
    if ((version & access) != 0)
        return kAtomicSafetyOk;
    const std::uint32_t other = kAccessFlags & ~access;
    const bool blocked = (word & access) != 0 || (version & other) != 0;
    return blocked ? kAtomicSafetyBufferDeallocated : kAtomicSafetyOk;
}
} // namespace

const char* GetAtomicSafetyResultMessage(AtomicSafetyResult result)
{
    switch (result)
    {
    case kAtomicSafetyOk:
        return "";
    case kAtomicSafetyHandleReleased:
        return "The Handle has already been released.";
    case kAtomicSafetyBufferDeallocated:
        return "The Buffer has been deallocated.";
    case kAtomicSafetyOutOfMemory:
        return "Out of memory while creating a safety handle.";
    }
    return "";
}

AtomicSafetyResult AtomicSafetyHandle::Create(AtomicSafetyHandle& handle)
{
    SafetyHandlePool* pool = GetPool();
    SafetyHandleNode* node = pool != nullptr ? pool->Take() : nullptr;
    if (node == nullptr)
    {
        handle = AtomicSafetyHandle{nullptr, 0};
        return kAtomicSafetyOutOfMemory;
    }
    handle.versionNode = &node->versions[0];
    handle.version = static_cast<std::int32_t>(LoadWord(&node->versions[0]));
    return kAtomicSafetyOk;
}

AtomicSafetyResult AtomicSafetyHandle::Release(const AtomicSafetyHandle& handle)
{
    if (!IsValid(handle))
        return ReportReleased(62);
    SafetyHandleNode* node = NodeOf(handle.versionNode);
    // Both words move on by one step from their version proper, so no earlier value can recur
    // before the counter wraps.
    StoreWord(&node->versions[0], (LoadWord(&node->versions[0]) & ~kAccessFlags) + kStep);
    StoreWord(&node->versions[1], (LoadWord(&node->versions[1]) & ~kAccessFlags) + kStep);
    if (SafetyHandlePool* pool = GetPool())
        pool->Give(node);
    return kAtomicSafetyOk;
}

AtomicSafetyResult AtomicSafetyHandle::UseSecondaryVersion(AtomicSafetyHandle& handle)
{
    if (!IsValid(handle))
        return ReportReleased(84);
    std::uint32_t* secondary = &NodeOf(handle.versionNode)->versions[1];
    handle.versionNode = secondary;
    handle.version = static_cast<std::int32_t>(LoadWord(secondary));
    return kAtomicSafetyOk;
}

void AtomicSafetyHandle::BumpSecondaryVersion(const AtomicSafetyHandle& handle)
{
    // The word after a secondary word lies outside the node.
    if (handle.versionNode == nullptr || handle.IsSecondary())
    {
        ErrorString("BumpSecondaryVersion needs a primary safety handle.");
        return;
    }
    StoreWord(&handle.versionNode[1], LoadWord(&handle.versionNode[1]) + kStep);
}

AtomicSafetyResult AtomicSafetyHandle::CheckRead(const AtomicSafetyHandle& handle)
{
    return CheckAccess(handle, kReadFlag);
}

AtomicSafetyResult AtomicSafetyHandle::CheckWrite(const AtomicSafetyHandle& handle)
{
    return CheckAccess(handle, kWriteFlag);
}

AtomicSafetyResult AtomicSafetyHandle::CheckDeallocate(const AtomicSafetyHandle& handle)
{
    if (handle.versionNode == nullptr || (VersionBits(handle) & kUndisposableFlag) != 0)
        return kAtomicSafetyBufferDeallocated;
    return VersionBits(handle) == (LoadWord(handle.versionNode) & ~kUndisposableFlag)
               ? kAtomicSafetyOk
               : kAtomicSafetyBufferDeallocated;
}
