#include "Runtime/Allocator/MemoryManager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryMapAllocator.h"
#include "Runtime/Allocator/SystemHeapAllocator.h"
#include "Runtime/Allocator/TemporaryAllocators.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/ThreadIdentity.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
constexpr size_t kArenaAlignment = 64;

constexpr size_t ArenaSlot(size_t size)
{
    return (size + kArenaAlignment - 1) & ~(kArenaAlignment - 1);
}

// The arena holds exactly the manager and the allocator objects it creates itself, for the larger
// of the two routings.
constexpr size_t kSystemHeapArenaSize =
    ArenaSlot(sizeof(MemoryManager)) + 2 * ArenaSlot(sizeof(SystemHeapAllocator));
constexpr size_t kNormalSetSize =
    2 * 5 * ArenaSlot(sizeof(DynamicHeapAllocator)) /* the parts of the five pairs */ +
    5 * ArenaSlot(sizeof(DualThreadAllocator)) + ArenaSlot(sizeof(ThreadsafeLinearAllocator));
constexpr size_t kDebugSetSize = ArenaSlot(sizeof(MemoryMapAllocator));
// The manager, the fallback heap, one of the two allocator sets, and the temp front.
constexpr size_t kEngineArenaSize = ArenaSlot(sizeof(MemoryManager)) + ArenaSlot(sizeof(DynamicHeapAllocator)) +
                                    (kNormalSetSize > kDebugSetSize ? kNormalSetSize : kDebugSetSize) +
                                    ArenaSlot(sizeof(TLSAllocator));
constexpr size_t kArenaSize = kEngineArenaSize > kSystemHeapArenaSize ? kEngineArenaSize : kSystemHeapArenaSize;

alignas(kArenaAlignment) unsigned char s_Arena[kArenaSize];
size_t s_ArenaUsed = 0;

MemoryManager* s_MemoryManager = nullptr;

template <class T, class... Args>
T* NewInArena(Args&&... args)
{
    const size_t slot = ArenaSlot(sizeof(T));
    if (s_ArenaUsed + slot > kArenaSize)
    {
        // Nothing else is safe to call here: the allocators themselves could not be built.
        fputs("Fatal: the memory manager's static arena is exhausted\n", stderr);
        abort();
    }
    void* memory = s_Arena + s_ArenaUsed;
    s_ArenaUsed += slot;
    return new (memory) T(std::forward<Args>(args)...);
}

constexpr size_t kMB = 1024 * 1024;

// Builds made for the sanitizers (MOXEL_SYSTEM_HEAP_SWITCH) serve every label from the system
// heap, so that the address sanitizer sees each block on its own instead of the inside of a pool,
// unless the environment variable MOXEL_SYSTEM_HEAP_ALLOCATOR is "0": then the engine's own
// allocators serve them. The choice is made once, when the manager is built, so that the same test
// binaries run over both routings.
bool SystemHeapRoutingRequested()
{
#if MOXEL_SYSTEM_HEAP_SWITCH
    const char* value = getenv("MOXEL_SYSTEM_HEAP_ALLOCATOR");
    return value == nullptr || value[0] != '0' || value[1] != '\0';
#else
    return false;
#endif
}

// 1 MB is the smallest pool size, so every rounded request of the default pairs is below it.
constexpr size_t kDefaultSmallRequestThreshold = 1024;

// A free custom slot holds the index of the next free slot (kMemCustomLabelCount ends the list);
// an occupied one holds an allocator's address, which is always larger.
bool IsFreeCustomSlotValue(std::uint64_t value)
{
    return value <= kMemCustomLabelCount;
}

// Kept out of line so that the entry points, which run on every allocation, stay small.
[[gnu::noinline, gnu::cold]] MemoryManager& BuildMemoryManager()
{
    s_MemoryManager = NewInArena<MemoryManager>();
    return *s_MemoryManager;
}
} // namespace

MemoryManager& GetMemoryManager()
{
    if (__builtin_expect(s_MemoryManager != nullptr, 1))
        return *s_MemoryManager;
    return BuildMemoryManager();
}

MemoryManager::MemoryManager()
{
    for (std::uint64_t slot = 0; slot < kMemCustomLabelCount; ++slot)
        m_CustomSlots[slot] = slot + 1;
    m_FreeSlotHead = 0;
    m_SystemHeapMode = SystemHeapRoutingRequested();
    if (m_SystemHeapMode)
        m_FallbackAllocator = NewInArena<SystemHeapAllocator>("ALLOC_FALLBACK");
    else
        m_FallbackAllocator =
            NewInArena<DynamicHeapAllocator>(static_cast<std::uint32_t>(1 * kMB), 0, true, 0, "ALLOC_FALLBACK");
    for (int label = 0; label < kMemRegularLabelCount; ++label)
        m_Routes[label] = {m_FallbackAllocator, static_cast<MemLabelIdentifier>(0), nullptr, nullptr};
}

void MemoryManager::RouteLabel(MemLabelIdentifier label, DualThreadAllocator* pair,
                               DynamicHeapAllocator* mainHeap)
{
    m_Routes[label].allocator = pair;
    m_Routes[label].pair = pair;
    m_Routes[label].mainHeap = mainHeap;
}

int MemoryManager::RegisterAllocator(BaseAllocator* allocator, BaseAllocator* mainPart,
                                     BaseAllocator* threadPart)
{
    if (m_AllocatorCount >= kMaxAllocators)
    {
        fputs("Fatal: more allocators registered than the memory manager holds\n", stderr);
        abort();
    }
    const int index = m_AllocatorCount++;
    m_Allocators[index] = allocator;
    m_MainParts[index] = mainPart;
    m_ThreadParts[index] = threadPart;
    return index;
}

namespace
{
struct PairParts
{
    DualThreadAllocator* pair;
    DynamicHeapAllocator* mainHeap;
};
} // namespace

void MemoryManager::BuildAllocatorSet()
{
    auto makePair = [this](const char* name, const char* mainName, const char* threadName, size_t mainPool,
                           size_t threadPool, size_t threshold)
    {
        auto* mainPart = NewInArena<DynamicHeapAllocator>(static_cast<std::uint32_t>(mainPool), threshold,
                                                          false, 0, mainName);
        auto* threadPart = NewInArena<DynamicHeapAllocator>(static_cast<std::uint32_t>(threadPool), threshold,
                                                            true, 0, threadName);
        // Worker threads allocate and free small blocks mostly in a cache of their own.
        threadPart->EnableThreadCaches();
        auto* pair = NewInArena<DualThreadAllocator>(name, 0, mainPart, threadPart);
        RegisterAllocator(pair, mainPart, threadPart);
        return PairParts{pair, mainPart};
    };
    auto routePair = [this](MemLabelIdentifier label, const PairParts& parts)
    { RouteLabel(label, parts.pair, parts.mainHeap); };

    const PairParts defaultAllocator = makePair("ALLOC_DEFAULT", "ALLOC_DEFAULT_MAIN", "ALLOC_DEFAULT_THREAD",
                                                4 * kMB, 1 * kMB, kDefaultSmallRequestThreshold);
    for (int label = 0; label < kMemRegularLabelCount; ++label)
        routePair(static_cast<MemLabelIdentifier>(label), defaultAllocator);

    auto* jobAllocator =
        NewInArena<ThreadsafeLinearAllocator>(static_cast<int>(1 * kMB), 64, "ALLOC_TEMP_JOB");
    RegisterAllocator(jobAllocator, nullptr, nullptr);
    RouteLabel(kMemTempJobAlloc, jobAllocator);

    const PairParts gfx = makePair("ALLOC_GFX", "ALLOC_GFX_MAIN", "ALLOC_GFX_THREAD", 4 * kMB, 1 * kMB, 0);
    for (MemLabelIdentifier label : {kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry,
                                     kMemBatchedGeometry, kMemTexture})
        routePair(label, gfx);
    RouteLabel(kMemGfxThread, gfx.pair->GetThreadPart());

    const PairParts cacheObjects = makePair("ALLOC_CACHEOBJECTS", "ALLOC_CACHEOBJECTS_MAIN",
                                            "ALLOC_CACHEOBJECTS_THREAD", 8 * kMB, 2 * kMB, 0);
    for (MemLabelIdentifier label : {kMemTextureCache, kMemSerialization, kMemFile})
        routePair(label, cacheObjects);

    const PairParts typeTree =
        makePair("ALLOC_TYPETREE", "ALLOC_TYPETREE_MAIN", "ALLOC_TYPETREE_THREAD", 4 * kMB, 1 * kMB, 0);
    routePair(kMemTypeTree, typeTree);

    const PairParts profiler =
        makePair("ALLOC_PROFILER", "ALLOC_PROFILER_MAIN", "ALLOC_PROFILER_THREAD", 4 * kMB, 4 * kMB, 0);
    for (MemLabelIdentifier label : {kMemProfiler, kMemMemoryProfiler, kMemMemoryProfilerString})
        routePair(label, profiler);

    // Thread labels, in this order: geometry and textures share GfxThread; every label still on
    // the default allocator (Bootstrap included) shares Thread; then Bootstrap moves to the
    // fallback allocator.
    for (MemLabelIdentifier label : {kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry,
                                     kMemBatchedGeometry, kMemTexture})
        m_Routes[label].threadLabel = kMemGfxThread;
    for (int label = 0; label < kMemRegularLabelCount; ++label)
    {
        if (m_Routes[label].allocator == defaultAllocator.pair)
            m_Routes[label].threadLabel = kMemThread;
    }
    RouteLabel(kMemBootstrap, m_FallbackAllocator);
}

void MemoryManager::BuildDebugAllocatorSet()
{
    // "-debugallocator 1" keeps the guard pages readable, "-debugallocator 0" has none; anything
    // else, or no value, makes them inaccessible.
    const core::string value = GetCommandLineOptionValue("debugallocator");
    int guardMode = MemoryMapAllocator::kGuardInaccessible;
    if (!value.empty() && value[0] == '1')
        guardMode = MemoryMapAllocator::kGuardReadOnly;
    else if (!value.empty() && value[0] == '0')
        guardMode = MemoryMapAllocator::kGuardNone;

    auto* debugAllocator = NewInArena<MemoryMapAllocator>("ALLOC_DEBUG", guardMode);
    RegisterAllocator(debugAllocator, nullptr, nullptr);
    for (int label = 0; label < kMemRegularLabelCount; ++label)
        RouteLabel(static_cast<MemLabelIdentifier>(label), debugAllocator);
    m_DebugAllocatorMode = true;
}

void MemoryManager::BuildSystemHeapAllocatorSet()
{
    auto* systemHeap = NewInArena<SystemHeapAllocator>("ALLOC_SYSTEM");
    RegisterAllocator(systemHeap, nullptr, nullptr);
    for (int label = 0; label < kMemRegularLabelCount; ++label)
        RouteLabel(static_cast<MemLabelIdentifier>(label), systemHeap);
}

void MemoryManager::InitializeMainThreadAllocators()
{
    if (m_MainThreadInitialized)
        return;
    InitializeAllocatorSet();
    if (m_TempAllocatorFront != nullptr && !m_DebugAllocatorMode)
        m_TempAllocatorFront->ThreadInitialize(CreateStackAllocator(kMainThreadTempAllocatorSize));
}

void MemoryManager::InitializeAllocatorSet()
{
    if (m_SystemHeapMode)
    {
        BuildSystemHeapAllocatorSet();
    }
    else
    {
        if (HasCommandLineArgument("debugallocator"))
            BuildDebugAllocatorSet();
        else
            BuildAllocatorSet();
        // In debug allocator mode no thread gets a stack allocator, so every temporary request
        // falls through the front to the debug allocator.
        m_TempAllocatorFront = NewInArena<TLSAllocator>("ALLOC_TEMP_THREAD");
        RegisterAllocator(m_TempAllocatorFront, nullptr, nullptr);
        m_Routes[kMemTempAlloc] = {m_TempAllocatorFront, kMemTempJobAlloc, nullptr, nullptr};
    }
    m_MainThreadInitialized = true;
    m_AllocatorsReady = true;
}

StackAllocator* MemoryManager::CreateStackAllocator(size_t blockSize)
{
    const MemLabelIdentifier overflowLabel =
        CurrentThreadIsMainThread() ? kMemTempJobAlloc : kMemTempOverflow;
    return MOXEL_NEW(StackAllocator, kMemManager, blockSize, overflowLabel, "ALLOC_TEMP_THREAD");
}

void MemoryManager::ThreadInitialize(size_t tempAllocatorSize)
{
    if (!m_MainThreadInitialized && CurrentThreadIsMainThread())
        InitializeAllocatorSet();
    if (m_TempAllocatorFront == nullptr || m_DebugAllocatorMode)
        return;
    StackAllocator* stackAllocator = CreateStackAllocator(tempAllocatorSize);
    if (stackAllocator != nullptr)
        m_TempAllocatorFront->ThreadInitialize(stackAllocator);
}

void MemoryManager::ThreadCleanup()
{
    for (int index = 0; index < m_AllocatorCount; ++index)
        m_Allocators[index]->ThreadCleanup();
}

void MemoryManager::FrameMaintenance(bool cleanup)
{
    for (int index = 0; index < m_AllocatorCount; ++index)
        m_Allocators[index]->FrameMaintenance(cleanup);
}

void MemoryManager::TempAllocatorFrameMaintenance()
{
    if (m_TempAllocatorFront != nullptr)
        m_TempAllocatorFront->FrameMaintenance(false);
}

BaseAllocator* MemoryManager::GetAllocator(MemLabelIdentifier label)
{
    if (label >= kMemFirstCustomLabel)
        return GetAllocatorFromCustomLabel(label);
    if (label < 0)
        return nullptr;
    if (m_DebugAllocatorMode)
        return m_Allocators[0];
    return m_Routes[label].allocator;
}

MemLabelIdentifier MemoryManager::GetCorrespondingThreadLabel(MemLabelIdentifier label) const
{
    if (label >= kMemRegularLabelCount || label < 0)
        return label;
    const MemLabelIdentifier threadLabel = m_Routes[label].threadLabel;
    return threadLabel == 0 ? label : threadLabel;
}

bool MemoryManager::OverflowCheck(size_t size, size_t align, int options)
{
    const size_t mask = (align - 1) | 15;
    if (size <= SIZE_MAX - mask - 65537)
        return true;
    const bool nullOnFailure = (options & kAllocNullOnFailure) != 0;
    ReportLogMessage("Overflow in memory allocator.", 0, "", __LINE__,
                     nullOnFailure ? kLogModeWarning : kLogModeRegistrationError, 0, 0, 0);
    return false;
}

static size_t RoundAlignment(size_t align)
{
    return ((align - 1) | 15) + 1;
}

void* MemoryManager::Allocate(size_t size, size_t align, MemLabelIdentifier label, int options,
                              const char* file, int line)
{
    if (size == 0)
        size = 1;
    if (!OverflowCheck(size, align, options))
        return nullptr;
    align = RoundAlignment(align);

    if (!m_AllocatorsReady)
        return m_FallbackAllocator->Allocate(size, static_cast<int>(align));

    void* block = nullptr;
    if (label == kMemTempAlloc && m_TempAllocatorFront != nullptr)
    {
        block = m_TempAllocatorFront->Allocate(size, static_cast<int>(align));
        if (block == nullptr)
            return Allocate(size, align, kMemTempOverflow, options, file, line);
        return block;
    }

    BaseAllocator* allocator = GetAllocator(label);
    if (allocator == nullptr)
    {
        ReportLogMessage("Allocation under a memory label that has no allocator.", 0, "", __LINE__,
                         kLogModeError, 0, 0, 0);
        return nullptr;
    }
    block = allocator->Allocate(size, static_cast<int>(align));
    if (block == nullptr && (options & kAllocNullOnFailure) == 0)
        OutOfMemoryError(size, align, label, line, file);
    return block;
}

void MemoryManager::Deallocate(void* ptr, MemLabelIdentifier label)
{
    if (ptr == nullptr)
        return;

    if (!m_AllocatorsReady)
    {
        if (BaseAllocator* owner = FindOwner(ptr))
            owner->Deallocate(ptr);
        return;
    }

    if (label > kMemTempOverflow)
    {
        BaseAllocator* allocator = GetAllocator(label);
        if (allocator == nullptr || !allocator->TryDeallocate(ptr))
            DeallocateByPointer(ptr);
        return;
    }

    if (label == kMemTempAlloc && m_TempAllocatorFront != nullptr)
    {
        if (!m_TempAllocatorFront->TryDeallocate(ptr))
            GetAllocator(kMemTempOverflow)->Deallocate(ptr);
        return;
    }

    GetAllocator(label)->Deallocate(ptr);
}

BaseAllocator* MemoryManager::FindOwner(const void* ptr)
{
    for (int index = 0; index < m_AllocatorCount; ++index)
    {
        BaseAllocator* allocator = m_Allocators[index];
        if (allocator != nullptr && allocator->IsAssigned() && allocator->Contains(ptr))
            return allocator;
    }
    return GetAllocatorContainingPtr(ptr);
}

void MemoryManager::DeallocateByPointer(void* ptr)
{
    if (ptr == nullptr)
        return;
    if (BaseAllocator* owner = FindOwner(ptr))
    {
        owner->Deallocate(ptr);
        return;
    }
    // No engine allocator owns it: it came from the system heap directly.
    if (m_AllocatorsReady)
        free(ptr);
}

void* MemoryManager::Reallocate(void* ptr, size_t size, size_t align, MemLabelIdentifier label, int options,
                                const char* file, int line)
{
    if (ptr == nullptr)
        return Allocate(size, align, label, options, file, line);
    if (size == 0)
    {
        Deallocate(ptr, label);
        return nullptr;
    }
    if (!OverflowCheck(size, align, options))
        return nullptr;
    align = RoundAlignment(align);
    const bool reportFailure = (options & kAllocNullOnFailure) == 0;

    if (!m_AllocatorsReady)
        return m_FallbackAllocator->Reallocate(ptr, size, static_cast<int>(align));

    if (label <= kMemTempOverflow && label >= 0)
    {
        void* block = nullptr;
        if (label == kMemTempAlloc && m_TempAllocatorFront != nullptr)
        {
            // A thread without a stack allocator only ever held temporary overflow blocks.
            if (!m_TempAllocatorFront->IsAssigned())
                return Reallocate(ptr, size, align, kMemTempOverflow, options, file, line);
            block = m_TempAllocatorFront->Reallocate(ptr, size, static_cast<int>(align));
        }
        else
        {
            block = GetAllocator(label)->Reallocate(ptr, size, static_cast<int>(align));
        }
        if (block == nullptr && reportFailure)
            OutOfMemoryError(size, align, label, line, file);
        return block;
    }

    BaseAllocator* allocator = GetAllocator(label);
    if (allocator != nullptr && allocator->Contains(ptr))
    {
        void* block = allocator->Reallocate(ptr, size, static_cast<int>(align));
        if (block == nullptr && reportFailure)
            OutOfMemoryError(size, align, label, line, file);
        return block;
    }

    // The block lives in another allocator than the label's: move it.
    void* block = Allocate(size, align, label, options, file, line);
    if (block == nullptr)
        return nullptr;
    BaseAllocator* owner = FindOwner(ptr);
    const size_t oldSize = owner != nullptr ? owner->GetPtrSize(ptr) : malloc_usable_size(ptr);
    memcpy(block, ptr, oldSize < size ? oldSize : size);
    DeallocateByPointer(ptr);
    return block;
}

BaseAllocator* MemoryManager::GetAllocatorContainingPtr(const void* ptr)
{
    if (m_FallbackAllocator->Contains(ptr))
        return m_FallbackAllocator;
    {
        Mutex::AutoLock lock(m_CustomLock);
        for (std::uint64_t value : m_CustomSlots)
        {
            if (IsFreeCustomSlotValue(value))
                continue;
            auto* allocator = reinterpret_cast<BaseAllocator*>(value);
            if (allocator->Contains(ptr))
                return allocator;
        }
    }
    if (m_TempAllocatorFront != nullptr && m_TempAllocatorFront->Contains(ptr))
        return m_TempAllocatorFront;
    return nullptr;
}

MemLabelIdentifier MemoryManager::AddCustomAllocator(BaseAllocator* allocator)
{
    Mutex::AutoLock lock(m_CustomLock);
    if (m_FreeSlotHead >= kMemCustomLabelCount)
    {
        ReportLogMessage("No custom memory label is left: every custom allocator slot is taken.", 0, "",
                         __LINE__, kLogModeError, 0, 0, 0);
        return kMemInvalidCustomLabel;
    }
    const std::uint64_t slot = m_FreeSlotHead;
    m_FreeSlotHead = m_CustomSlots[slot];
    m_CustomSlots[slot] = reinterpret_cast<std::uint64_t>(allocator);
    return static_cast<MemLabelIdentifier>(kMemFirstCustomLabel + static_cast<int>(slot));
}

BaseAllocator* MemoryManager::GetAllocatorFromCustomLabel(MemLabelIdentifier label)
{
    const int slot = label - kMemFirstCustomLabel;
    if (slot < 0 || slot >= kMemCustomLabelCount)
        return nullptr;
    Mutex::AutoLock lock(m_CustomLock);
    const std::uint64_t value = m_CustomSlots[slot];
    return IsFreeCustomSlotValue(value) ? nullptr : reinterpret_cast<BaseAllocator*>(value);
}

void MemoryManager::RemoveCustomAllocator(MemLabelIdentifier label)
{
    const int slot = label - kMemFirstCustomLabel;
    Mutex::AutoLock lock(m_CustomLock);
    // Freeing a slot twice would link it into the free list twice and hand one label out twice.
    if (slot < 0 || slot >= kMemCustomLabelCount || IsFreeCustomSlotValue(m_CustomSlots[slot]))
    {
        ReportLogMessage("Removing a custom memory label that has no allocator.", 0, "", __LINE__,
                         kLogModeError, 0, 0, 0);
        return;
    }
    m_CustomSlots[slot] = m_FreeSlotHead;
    m_FreeSlotHead = static_cast<std::uint64_t>(slot);
}

BaseAllocator* MemoryManager::GetAllocatorAtIndex(int index) const
{
    return index >= 0 && index < m_AllocatorCount ? m_Allocators[index] : nullptr;
}

int MemoryManager::GetAllocatorIndex(const BaseAllocator* allocator) const
{
    for (int index = 0; index < m_AllocatorCount; ++index)
    {
        if (m_Allocators[index] == allocator)
            return index;
    }
    return m_AllocatorCount;
}

const char* MemoryManager::GetAllocatorName(int index) const
{
    if (index < 0 || index >= m_AllocatorCount)
        return "Custom";
    return m_Allocators[index]->GetName();
}

template <class Query>
size_t MemoryManager::SumOverAllocators(Query query)
{
    size_t total = 0;
    for (int index = 0; index < m_AllocatorCount; ++index)
        total += query(*m_Allocators[index]);
    Mutex::AutoLock lock(m_CustomLock);
    for (std::uint64_t value : m_CustomSlots)
    {
        if (!IsFreeCustomSlotValue(value))
            total += query(*reinterpret_cast<BaseAllocator*>(value));
    }
    return total;
}

size_t MemoryManager::GetTotalAllocatedMemory()
{
    return SumOverAllocators([](const BaseAllocator& allocator)
                             { return allocator.GetAllocatedMemorySize(); });
}

size_t MemoryManager::GetTotalReservedMemory()
{
    return SumOverAllocators([](const BaseAllocator& allocator)
                             { return allocator.GetReservedMemorySize(); });
}

size_t MemoryManager::GetTotalUnusedReservedMemory()
{
    return GetTotalReservedMemory() - GetTotalAllocatedMemory();
}

size_t MemoryManager::GetTempAllocatorSize()
{
    if (m_TempAllocatorFront == nullptr)
        return 0;
    StackAllocator* stackAllocator = m_TempAllocatorFront->GetCurrentAllocator();
    return stackAllocator != nullptr ? stackAllocator->GetBlockSize() : 0;
}

bool MemoryManager::SetTempAllocatorRequestedSize(size_t size)
{
    if (m_TempAllocatorFront == nullptr || size < kMinimumTempAllocatorRequest)
        return false;
    StackAllocator* stackAllocator = m_TempAllocatorFront->GetCurrentAllocator();
    if (stackAllocator == nullptr)
        return false;
    stackAllocator->RequestSize(size);
    return true;
}

void MemoryManager::OutOfMemoryError(size_t size, size_t align, MemLabelIdentifier label, int line,
                                     const char* file)
{
    constexpr size_t kReportBufferSize = 32768;
    constexpr size_t kStackBufferSize = 512;
    static const char kShortReport[] = "Could not allocate memory: System out of memory!\n";

    char stackBuffer[kStackBufferSize];
    char* heapBuffer = static_cast<char*>(
        AllocateWithLabel(kReportBufferSize, 16, kMemTempAlloc, kAllocNullOnFailure, "", __LINE__));
    char* buffer = heapBuffer != nullptr ? heapBuffer : stackBuffer;
    const size_t capacity = heapBuffer != nullptr ? kReportBufferSize : kStackBufferSize;

    const int written = snprintf(
        buffer, capacity,
        "Could not allocate memory: System out of memory!\nTrying to allocate: %zuB with %zu alignment. "
        "MemoryLabel: %s\nAllocation happend at: Line:%d in %s\n",
        size, align, GetMemoryLabelName(label), line, file != nullptr ? file : "");
    if (written < 0 || static_cast<size_t>(written) >= capacity)
    {
        LogPrintf("%s", kShortReport);
        ReportLogMessage(kShortReport, 0, "", __LINE__, kLogModeOutOfMemory, 0, 0, 0);
        FreeWithLabel(heapBuffer, kMemTempAlloc);
        return;
    }

    if (heapBuffer != nullptr)
    {
        size_t used = static_cast<size_t>(written);
        if (capacity - used > 16)
        {
            static const char kOverviewTitle[] = "Memory overview\n\n";
            memcpy(buffer + used, kOverviewTitle, sizeof(kOverviewTitle));
            used += sizeof(kOverviewTitle) - 1;
            for (int index = 0; index < m_AllocatorCount; ++index)
            {
                const BaseAllocator* allocator = m_Allocators[index];
                if (allocator == nullptr)
                    continue;
                char lineBuffer[256];
                const int lineLength = snprintf(
                    lineBuffer, sizeof(lineBuffer), "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n",
                    allocator->GetName(), allocator->GetAllocatedMemorySize(),
                    allocator->GetPeakAllocatedMemorySize(), allocator->GetReservedMemorySize());
                if (lineLength < 0 || lineLength > 255)
                    continue;
                if (used + static_cast<size_t>(lineLength) + 1 > capacity)
                    break;
                memcpy(buffer + used, lineBuffer, static_cast<size_t>(lineLength) + 1);
                used += static_cast<size_t>(lineLength);
            }
        }
    }

    LogPrintf("%s", buffer);
    ReportLogMessage(buffer, 0, "", __LINE__, kLogModeOutOfMemory, 0, 0, 0);
    FreeWithLabel(heapBuffer, kMemTempAlloc);
}

// The main thread's route through the entry points: a request under a label served by a pair,
// small enough that the manager's size test cannot refuse it and asking for no more than the
// manager's 16-byte alignment, goes straight to the pair's main part (flushing the frees other
// threads queued first), as the pair itself would send it; its free comes back the same way.
// Everything else takes Allocate and Deallocate.
[[gnu::noinline]] void* MemoryManager::AllocateRouted(size_t size, size_t align, MemLabelIdentifier label,
                                                      int options, const char* file, int line)
{
    constexpr size_t kRoutedSizeLimit = size_t(1) << 40;
    if (__builtin_expect(size - 1 < kRoutedSizeLimit && align <= kDefaultMemoryAlignment, 1))
    {
        DualThreadAllocator* pair = MainThreadPair(label);
        if (pair != nullptr && CurrentThreadIsMainThread())
        {
            void* block = pair->AllocateOnMainThread(size, static_cast<int>(kDefaultMemoryAlignment));
            if (__builtin_expect(block == nullptr, 0) && (options & kAllocNullOnFailure) == 0)
                OutOfMemoryError(size, kDefaultMemoryAlignment, label, line, file);
            return block;
        }
    }
    return Allocate(size, align, label, options, file, line);
}

[[gnu::noinline]] void MemoryManager::DeallocateRouted(void* ptr, MemLabelIdentifier label)
{
    // Labels up to TempOverflow keep their own rules in Deallocate.
    DualThreadAllocator* pair = label > kMemTempOverflow ? MainThreadPair(label) : nullptr;
    if (pair != nullptr && CurrentThreadIsMainThread())
    {
        if (!pair->TryDeallocateOnMainThread(ptr))
            DeallocateByPointer(ptr);
        return;
    }
    Deallocate(ptr, label);
}

[[gnu::always_inline]] inline void* MemoryManager::AllocateCachedOnMainThread(size_t size, size_t align,
                                                                              MemLabelIdentifier label)
{
    if (align > kDefaultMemoryAlignment || label < 0 || label >= kMemRegularLabelCount)
        return nullptr;
    const LabelRoute& route = m_Routes[label];
    if (route.mainHeap == nullptr || !CurrentThreadIsKnownMainThread() || route.pair->HasQueuedFrees())
        return nullptr;
    return route.mainHeap->AllocateCached(size);
}

[[gnu::always_inline]] inline bool MemoryManager::DeallocateCachedOnMainThread(void* ptr,
                                                                               MemLabelIdentifier label)
{
    if (label <= kMemTempOverflow || label >= kMemRegularLabelCount)
        return false;
    DynamicHeapAllocator* heap = m_Routes[label].mainHeap;
    return heap != nullptr && CurrentThreadIsKnownMainThread() && heap->DeallocateCached(ptr);
}

// The free entry points; each builds the manager on first use. The cached main-thread requests
// finish without a call; everything else continues on the full route, a function of its own with
// the same arguments, so that the cached case keeps them where they came and saves no registers.

namespace
{
[[gnu::noinline]] void* AllocateOnFullRoute(size_t size, size_t align, MemLabelIdentifier label, int options,
                                            const char* file, int line)
{
    return GetMemoryManager().AllocateRouted(size, align, label, options, file, line);
}

[[gnu::noinline]] void DeallocateOnFullRoute(void* ptr, MemLabelIdentifier label)
{
    GetMemoryManager().DeallocateRouted(ptr, label);
}
} // namespace

void* AllocateWithLabel(size_t size, size_t align, MemLabelIdentifier label, int options, const char* file,
                        int line)
{
    if (MemoryManager* manager = s_MemoryManager)
    {
        if (void* block = manager->AllocateCachedOnMainThread(size, align, label))
            return block;
    }
    return AllocateOnFullRoute(size, align, label, options, file, line);
}

void* NewWithLabel(size_t size, MemLabelIdentifier label, size_t align, const char* file, int line)
{
    if (MemoryManager* manager = s_MemoryManager)
    {
        if (void* block = manager->AllocateCachedOnMainThread(size, align, label))
            return block;
    }
    return AllocateOnFullRoute(size, align, label, kAllocDefault, file, line);
}

void* AllocateZeroedWithLabel(size_t count, size_t size, size_t align, MemLabelIdentifier label, int options,
                              const char* file, int line)
{
    size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total))
        total = SIZE_MAX; // refused by the manager's size overflow test
    void* block = GetMemoryManager().Allocate(total, align, label, options, file, line);
    if (block != nullptr)
        memset(block, 0, total);
    return block;
}

void* ReallocateWithLabel(void* ptr, size_t size, size_t align, MemLabelIdentifier label, int options,
                          const char* file, int line)
{
    return GetMemoryManager().Reallocate(ptr, size, align, label, options, file, line);
}

void FreeWithLabel(void* ptr, MemLabelIdentifier label)
{
    MemoryManager* manager = s_MemoryManager;
    if (manager == nullptr || !manager->DeallocateCachedOnMainThread(ptr, label))
        DeallocateOnFullRoute(ptr, label);
}
