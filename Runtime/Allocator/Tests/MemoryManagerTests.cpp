#include <gtest/gtest.h>

#include "Tests/Support/BuildConfiguration.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/TemporaryAllocators.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Threads/ThreadIdentity.h"

namespace
{
#define SKIP_IN_SYSTEM_HEAP_BUILD()                                                                          \
    do                                                                                                       \
    {                                                                                                        \
        if (RunsOnTheSystemHeap())                                                                                \
        {                                                                                                    \
            GTEST_SKIP() << "every label is served by the system heap in this run";                        \
        }                                                                                                    \
    } while (false)

// Made by a static constructor, before the test entry point initialises the allocators.
void* const s_BlockFromBeforeStartup = AllocateWithLabel(200, 16, kMemDefault, kAllocDefault, "", __LINE__);

bool IsAligned(const void* ptr, size_t align)
{
    return reinterpret_cast<std::uintptr_t>(ptr) % align == 0;
}

TEST(MemoryManager, SizeZeroGivesAUsableBlock)
{
    void* block = AllocateWithLabel(0, 16, kMemDefault, kAllocDefault, "", __LINE__);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(GetMemoryManager().GetAllocator(kMemDefault)->GetPtrSize(block), 1u);
    FreeWithLabel(block, kMemDefault);
}

TEST(MemoryManager, AlignmentIsRaisedToSixteenAndLargerOnesAreKept)
{
    struct Case
    {
        size_t requested;
        size_t guaranteed;
    };
    const Case cases[] = {{1, 16}, {8, 16}, {16, 16}, {32, 32}, {64, 64}, {4096, 4096}};
    const MemLabelIdentifier labels[] = {kMemDefault, kMemTempAlloc, kMemTempJobAlloc,
                                         kMemTexture, kMemNewDelete, kMemTypeTree};
    for (MemLabelIdentifier label : labels)
    {
        for (const Case& c : cases)
        {
            // An odd size so that a block's end never hides a wrong start.
            void* block = AllocateWithLabel(24 + 3, c.requested, label, kAllocDefault, "", __LINE__);
            ASSERT_NE(block, nullptr);
            EXPECT_TRUE(IsAligned(block, c.guaranteed))
                << "label " << GetMemoryLabelName(label) << " alignment " << c.requested;
            memset(block, 0x5A, 27);
            FreeWithLabel(block, label);
        }
    }
}

TEST(MemoryManager, SizesThatWouldOverflowAreRefusedAndReported)
{
    struct Case
    {
        size_t size;
        size_t align;
        MemLabelIdentifier label;
        int options;
        int expectedMode;
    };
    const size_t firstTooLarge = SIZE_MAX - 65537 - 15 + 1;
    const Case cases[] = {
        {firstTooLarge, 16, kMemDefault, kAllocDefault, kLogModeRegistrationError},
        {firstTooLarge, 16, kMemDefault, kAllocNullOnFailure, kLogModeWarning},
        {firstTooLarge - 48, 64, kMemTexture, kAllocDefault,
         kLogModeRegistrationError}, // the alignment counts
        {SIZE_MAX, 16, kMemTempAlloc, kAllocNullOnFailure, kLogModeWarning},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        EXPECT_EQ(AllocateWithLabel(c.size, c.align, c.label, c.options, "", __LINE__), nullptr);
        const auto entries = capture.Entries();
        ASSERT_EQ(entries.size(), 1u) << c.size;
        EXPECT_EQ(entries[0].message, "Overflow in memory allocator.");
        EXPECT_EQ(entries[0].mode, c.expectedMode);
    }

    // Just below the limit the request is not an overflow (it fails as an ordinary large request).
    {
        LogCapture capture;
        EXPECT_EQ(AllocateWithLabel(firstTooLarge - 1, 16, kMemDefault, kAllocNullOnFailure, "", __LINE__),
                  nullptr);
        for (const auto& entry : capture.Entries())
            EXPECT_NE(entry.message, "Overflow in memory allocator.");
    }

    LogCapture capture;
    // count x size overflowing is a size overflow too.
    EXPECT_EQ(AllocateZeroedWithLabel(SIZE_MAX / 2, 3, 16, kMemDefault, kAllocNullOnFailure, "", __LINE__),
              nullptr);
    void* block = AllocateWithLabel(64, 16, kMemDefault, kAllocDefault, "", __LINE__);
    EXPECT_EQ(ReallocateWithLabel(block, firstTooLarge, 16, kMemDefault, kAllocNullOnFailure, "", __LINE__),
              nullptr);
    FreeWithLabel(block, kMemDefault);
    ASSERT_EQ(capture.Entries().size(), 2u);
    EXPECT_EQ(capture.Entries()[1].message, "Overflow in memory allocator.");
}

TEST(MemoryManager, NullFreeReallocOfNullAndReallocToZero)
{
    for (MemLabelIdentifier label : {kMemTempLabels, kMemTempAlloc, kMemTempJobAlloc, kMemTempOverflow,
                                     kMemDefault, kMemTexture, kMemFirstCustomLabel})
        FreeWithLabel(nullptr, label);

    void* block = ReallocateWithLabel(nullptr, 40, 16, kMemDefault, kAllocDefault, "", __LINE__);
    ASSERT_NE(block, nullptr);
    memset(block, 1, 40);
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemDefault);
    const int liveBefore = allocator->GetNumberOfAllocations();
    EXPECT_EQ(ReallocateWithLabel(block, 0, 16, kMemDefault, kAllocDefault, "", __LINE__), nullptr);
    EXPECT_EQ(allocator->GetNumberOfAllocations(), liveBefore - 1);
}

TEST(MemoryManager, ZeroedAllocationIsZeroFilled)
{
    // Dirty a block first so that a reused one would show old bytes.
    void* dirty = AllocateWithLabel(256, 16, kMemDefault, kAllocDefault, "", __LINE__);
    memset(dirty, 0xFF, 256);
    FreeWithLabel(dirty, kMemDefault);

    auto* zeroed =
        static_cast<unsigned char*>(AllocateZeroedWithLabel(16, 16, 16, kMemDefault, kAllocDefault, "", 0));
    ASSERT_NE(zeroed, nullptr);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(zeroed[i], 0) << i;
    FreeWithLabel(zeroed, kMemDefault);
}

TEST(MemoryManager, AFreeUnderAnotherLabelReachesTheRealOwner)
{
    SKIP_IN_SYSTEM_HEAP_BUILD();
    MemoryManager& manager = GetMemoryManager();
    BaseAllocator* gfx = manager.GetAllocator(kMemTexture);
    BaseAllocator* defaultAllocator = manager.GetAllocator(kMemDefault);
    ASSERT_NE(gfx, defaultAllocator);

    const int gfxLive = gfx->GetNumberOfAllocations();
    const int defaultLive = defaultAllocator->GetNumberOfAllocations();
    void* texture = AllocateWithLabel(300, 16, kMemTexture, kAllocDefault, "", __LINE__);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(gfx->GetNumberOfAllocations(), gfxLive + 1);

    FreeWithLabel(texture, kMemDefault);
    EXPECT_EQ(gfx->GetNumberOfAllocations(), gfxLive);
    EXPECT_EQ(defaultAllocator->GetNumberOfAllocations(), defaultLive);
}

TEST(MemoryManager, ReallocUnderAnotherLabelMovesTheBlockAndKeepsItsBytes)
{
    SKIP_IN_SYSTEM_HEAP_BUILD();
    MemoryManager& manager = GetMemoryManager();
    auto* block =
        static_cast<unsigned char*>(AllocateWithLabel(100, 16, kMemTexture, kAllocDefault, "", __LINE__));
    for (int i = 0; i < 100; ++i)
        block[i] = static_cast<unsigned char>(i);
    const int gfxLive = manager.GetAllocator(kMemTexture)->GetNumberOfAllocations();

    auto* moved =
        static_cast<unsigned char*>(ReallocateWithLabel(block, 400, 16, kMemTypeTree, kAllocDefault, "", 0));
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(manager.GetAllocator(kMemTypeTree)->Contains(moved));
    EXPECT_EQ(manager.GetAllocator(kMemTexture)->GetNumberOfAllocations(), gfxLive - 1);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(moved[i], i);
    FreeWithLabel(moved, kMemTypeTree);
}

TEST(MemoryManager, BlocksFromBeforeStartupAreServedByTheFallbackAndFreedAfterIt)
{
    MemoryManager& manager = GetMemoryManager();
    ASSERT_NE(s_BlockFromBeforeStartup, nullptr);
    BaseAllocator* fallback = manager.GetFallbackAllocator();
    ASSERT_EQ(manager.GetAllocatorContainingPtr(s_BlockFromBeforeStartup), fallback);
    if (RunsOnTheSystemHeap())
        return; // the system heap claims every block; nothing more to tell apart

    EXPECT_STREQ(fallback->GetName(), "ALLOC_FALLBACK");
    const int liveBefore = fallback->GetNumberOfAllocations();
    FreeWithLabel(s_BlockFromBeforeStartup, kMemDefault);
    EXPECT_EQ(fallback->GetNumberOfAllocations(), liveBefore - 1);
}

TEST(MemoryManager, LargeRequestsBypassThePools)
{
    SKIP_IN_SYSTEM_HEAP_BUILD();
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemDefault);
    const size_t reservedBefore = allocator->GetReservedMemorySize();
    // The pool size of the main thread's default heap or more never fits a pool (smaller large
    // requests may still be served by a pool that happens to have room).
    const size_t size = 4 * 1024 * 1024 + 7;
    void* block = AllocateWithLabel(size, 16, kMemDefault, kAllocDefault, "", __LINE__);
    ASSERT_NE(block, nullptr);
    // A pool block would be rounded up; a large one reports exactly what was asked.
    EXPECT_EQ(allocator->GetPtrSize(block), size);
    EXPECT_EQ(allocator->GetReservedMemorySize(), reservedBefore + size);
    FreeWithLabel(block, kMemDefault);
    EXPECT_EQ(allocator->GetReservedMemorySize(), reservedBefore);
}

TEST(MemoryManager, RegisteredAllocatorsAndNames)
{
    MemoryManager& manager = GetMemoryManager();
    EXPECT_STREQ(GetMemoryLabelName(kMemFirstCustomLabel), "Custom");
    EXPECT_STREQ(GetMemoryLabelName(kMemNewDelete), "NewDelete");
    EXPECT_STREQ(GetMemoryLabelName(kMemAssetReference), "AssetReference");
    EXPECT_STREQ(manager.GetAllocatorName(manager.GetAllocatorCount()), "Custom");
    EXPECT_EQ(manager.GetAllocatorIndex(manager.GetFallbackAllocator()), manager.GetAllocatorCount());
    if (RunsOnTheSystemHeap())
        return;

    const char* const expected[] = {"ALLOC_DEFAULT",      "ALLOC_TEMP_JOB", "ALLOC_GFX",
                                    "ALLOC_CACHEOBJECTS", "ALLOC_TYPETREE", "ALLOC_PROFILER",
                                    "ALLOC_TEMP_THREAD"};
    ASSERT_EQ(manager.GetAllocatorCount(), 7);
    for (int index = 0; index < 7; ++index)
    {
        EXPECT_STREQ(manager.GetAllocatorName(index), expected[index]);
        EXPECT_EQ(manager.GetAllocatorIndex(manager.GetAllocatorAtIndex(index)), index);
    }
}

TEST(MemoryManager, LabelRoutingAndThreadLabels)
{
    SKIP_IN_SYSTEM_HEAP_BUILD();
    MemoryManager& manager = GetMemoryManager();
    struct Case
    {
        MemLabelIdentifier label;
        const char* allocator;
        MemLabelIdentifier threadLabel;
    };
    const Case cases[] = {
        {kMemTempLabels, "ALLOC_DEFAULT", kMemThread},
        {kMemTempAlloc, "ALLOC_TEMP_THREAD", kMemTempJobAlloc},
        {kMemTempJobAlloc, "ALLOC_TEMP_JOB", kMemTempJobAlloc},
        {kMemTempOverflow, "ALLOC_DEFAULT", kMemThread},
        {kMemDefault, "ALLOC_DEFAULT", kMemThread},
        {kMemNewDelete, "ALLOC_DEFAULT", kMemThread},
        {kMemVertexData, "ALLOC_GFX", kMemGfxThread},
        {kMemTexture, "ALLOC_GFX", kMemGfxThread},
        {kMemGfxThread, "ALLOC_GFX_THREAD", kMemGfxThread},
        {kMemTextureCache, "ALLOC_CACHEOBJECTS", kMemTextureCache},
        {kMemSerialization, "ALLOC_CACHEOBJECTS", kMemSerialization},
        {kMemFile, "ALLOC_CACHEOBJECTS", kMemFile},
        {kMemTypeTree, "ALLOC_TYPETREE", kMemTypeTree},
        {kMemProfiler, "ALLOC_PROFILER", kMemProfiler},
        {kMemMemoryProfilerString, "ALLOC_PROFILER", kMemMemoryProfilerString},
        {kMemBootstrap, "ALLOC_FALLBACK", kMemThread},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(manager.GetAllocator(c.label)->GetName(), c.allocator) << GetMemoryLabelName(c.label);
        EXPECT_EQ(manager.GetCorrespondingThreadLabel(c.label), c.threadLabel) << GetMemoryLabelName(c.label);
    }
    EXPECT_EQ(manager.GetCorrespondingThreadLabel(static_cast<MemLabelIdentifier>(200)), 200);
}

TEST(MemoryManager, CustomAllocatorsGetTheirOwnLabels)
{
    MemoryManager& manager = GetMemoryManager();
    DynamicHeapAllocator custom(1024 * 1024, 0, true, 0, "TestCustom");
    const MemLabelIdentifier label = manager.AddCustomAllocator(&custom);
    ASSERT_GE(label, kMemFirstCustomLabel);
    EXPECT_EQ(manager.GetAllocator(label), &custom);
    EXPECT_EQ(manager.GetCorrespondingThreadLabel(label), label);

    void* block = AllocateWithLabel(128, 16, label, kAllocDefault, "", __LINE__);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(custom.Contains(block));
    EXPECT_GE(manager.GetTotalAllocatedMemory(), custom.GetAllocatedMemorySize());
    if (!RunsOnTheSystemHeap())
    {
        EXPECT_EQ(manager.GetAllocatorContainingPtr(block), &custom);
    }
    FreeWithLabel(block, label);
    EXPECT_EQ(custom.GetNumberOfAllocations(), 0);

    manager.RemoveCustomAllocator(label);
    EXPECT_EQ(manager.GetAllocator(label), nullptr);
    EXPECT_EQ(AllocateWithLabel(16, 16, label, kAllocDefault, "", __LINE__), nullptr);
    // The freed slot is the first to be handed out again.
    const MemLabelIdentifier again = manager.AddCustomAllocator(&custom);
    EXPECT_EQ(again, label);
    manager.RemoveCustomAllocator(again);
}

TEST(MemoryManager, CustomSlotsRunOutAndARemovedSlotIsNotLinkedTwice)
{
    MemoryManager& manager = GetMemoryManager();
    DynamicHeapAllocator custom(1024 * 1024, 0, true, 0, "TestCustom");
    std::vector<MemLabelIdentifier> labels;
    for (;;)
    {
        const MemLabelIdentifier label = manager.AddCustomAllocator(&custom);
        if (label == kMemInvalidCustomLabel)
            break;
        labels.push_back(label);
        ASSERT_LE(labels.size(), static_cast<size_t>(kMemCustomLabelCount));
    }
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.back(), kMemFirstCustomLabel + kMemCustomLabelCount - 1);

    // Removing one label twice must not let two allocators share it.
    manager.RemoveCustomAllocator(labels.front());
    manager.RemoveCustomAllocator(labels.front());
    EXPECT_EQ(manager.AddCustomAllocator(&custom), labels.front());
    EXPECT_EQ(manager.AddCustomAllocator(&custom), kMemInvalidCustomLabel);
    for (MemLabelIdentifier label : labels)
        manager.RemoveCustomAllocator(label);
}

TEST(MemoryManager, TempAllocatorSizeOfTheMainThread)
{
    SKIP_IN_SYSTEM_HEAP_BUILD();
    MemoryManager& manager = GetMemoryManager();
    EXPECT_EQ(manager.GetTempAllocatorSize(), MemoryManager::kMainThreadTempAllocatorSize);
    EXPECT_FALSE(manager.SetTempAllocatorRequestedSize(1024 * 1024 - 1));
    EXPECT_TRUE(manager.SetTempAllocatorRequestedSize(2 * 1024 * 1024));
    manager.TempAllocatorFrameMaintenance();
    EXPECT_EQ(manager.GetTempAllocatorSize(), 2u * 1024 * 1024);
    EXPECT_TRUE(manager.SetTempAllocatorRequestedSize(MemoryManager::kMainThreadTempAllocatorSize));
    manager.TempAllocatorFrameMaintenance();
    EXPECT_EQ(manager.GetTempAllocatorSize(), MemoryManager::kMainThreadTempAllocatorSize);
}

// The main thread's requests and frees of paired labels end in the main heap's cache without the
// pair; a block another thread freed meanwhile waits in the pair's queue and must be released
// before the main thread takes another block, also when the cache could serve the request.
TEST(MemoryManager, MainThreadRequestsReleaseTheBlocksOtherThreadsFreedFirst)
{
    SKIP_IN_SYSTEM_HEAP_BUILD();
    ASSERT_TRUE(CurrentThreadIsMainThread());
    auto* pair = static_cast<DualThreadAllocator*>(GetMemoryManager().GetAllocator(kMemTypeTree));
    ASSERT_STREQ(pair->GetName(), "ALLOC_TYPETREE");
    BaseAllocator* mainPart = pair->GetMainPart();

    void* keep = AllocateWithLabel(200, 16, kMemTypeTree, kAllocDefault, "", __LINE__);
    void* freedElsewhere = AllocateWithLabel(200, 16, kMemTypeTree, kAllocDefault, "", __LINE__);
    void* cached = AllocateWithLabel(200, 16, kMemTypeTree, kAllocDefault, "", __LINE__);
    ASSERT_TRUE(keep != nullptr && freedElsewhere != nullptr && cached != nullptr);
    const int live = mainPart->GetNumberOfAllocations();
    const size_t bytes = mainPart->GetAllocatedMemorySize();
    const size_t blockSize = mainPart->GetPtrSize(cached);
    // Freed on the main thread, the block waits in the cache for a request of its size.
    FreeWithLabel(cached, kMemTypeTree);
    EXPECT_EQ(mainPart->GetNumberOfAllocations(), live - 1);
    EXPECT_EQ(mainPart->GetAllocatedMemorySize(), bytes - blockSize);

    std::thread worker([&] { FreeWithLabel(freedElsewhere, kMemTypeTree); });
    worker.join();
    EXPECT_EQ(mainPart->GetNumberOfAllocations(), live - 1) << "queued for the main thread, not freed";

    void* next = AllocateWithLabel(200, 16, kMemTypeTree, kAllocDefault, "", __LINE__);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(mainPart->GetNumberOfAllocations(), live - 1)
        << "the queued block went before the new one came";
    EXPECT_EQ(mainPart->GetAllocatedMemorySize(), bytes - blockSize);
    EXPECT_TRUE(pair->CheckIntegrity());

    FreeWithLabel(next, kMemTypeTree);
    FreeWithLabel(keep, kMemTypeTree);
    EXPECT_EQ(mainPart->GetNumberOfAllocations(), live - 3);
    EXPECT_EQ(mainPart->GetAllocatedMemorySize(), bytes - 3 * blockSize);
}

TEST(MemoryManager, TotalsFollowAllocations)
{
    MemoryManager& manager = GetMemoryManager();
    const size_t before = manager.GetTotalAllocatedMemory();
    void* block = AllocateWithLabel(64 * 1024, 16, kMemTypeTree, kAllocDefault, "", __LINE__);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(manager.GetTotalAllocatedMemory(), before + 64 * 1024);
    EXPECT_GE(manager.GetTotalReservedMemory(), manager.GetTotalAllocatedMemory());
    EXPECT_EQ(manager.GetTotalUnusedReservedMemory(),
              manager.GetTotalReservedMemory() - manager.GetTotalAllocatedMemory());
    FreeWithLabel(block, kMemTypeTree);
    EXPECT_EQ(manager.GetTotalAllocatedMemory(), before);
}

// Runs body in a child process with its standard output captured; returns what it printed and
// sets exitCode.
template <class Body>
std::string RunInChild(Body body, int& exitCode)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return "pipe failed";
    fflush(stdout);
    const pid_t child = fork();
    if (child == 0)
    {
        close(pipeEnds[0]);
        dup2(pipeEnds[1], STDOUT_FILENO);
        const int code = body();
        fflush(stdout);
        _exit(code);
    }
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof(buffer))) > 0)
        output.append(buffer, static_cast<size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

TEST(MemoryManager, OutOfMemoryIsReportedWithAnOverviewAndTheCallerGetsNull)
{
    int exitCode = -1;
    const std::string output = RunInChild(
        []
        {
            // The sanitizers reserve huge shadow ranges, so only the plain builds can lower the
            // address-space limit; there a request far beyond any machine fails on its own.
            size_t request = size_t(1) << 44;
            if (!kSanitizerBuild)
            {
                rlimit limit{};
                limit.rlim_cur = limit.rlim_max = size_t(4) << 30;
                if (setrlimit(RLIMIT_AS, &limit) != 0)
                    return 2;
                request = size_t(6) << 30;
            }
            void* block = AllocateWithLabel(request, 16, kMemTexture, kAllocDefault, "OomTest.cpp", 77);
            if (block != nullptr)
                return 3;
            // The program goes on: later requests still work.
            void* small = AllocateWithLabel(32, 16, kMemDefault, kAllocDefault, "", __LINE__);
            FreeWithLabel(small, kMemDefault);
            return small != nullptr ? 0 : 4;
        },
        exitCode);
    ASSERT_EQ(exitCode, 0) << output;
    const std::string size = std::to_string(kSanitizerBuild ? (size_t(1) << 44) : (size_t(6) << 30));
    const std::string header =
        "Could not allocate memory: System out of memory!\nTrying to allocate: " + size +
        "B with 16 alignment. MemoryLabel: Texture\nAllocation happend at: Line:77 in "
        "OomTest.cpp\n";
    EXPECT_NE(output.find(header), std::string::npos) << output;
    EXPECT_NE(output.find("Memory overview\n\n"), std::string::npos) << output;
    if (RunsOnTheSystemHeap())
    {
        EXPECT_NE(output.find("[ ALLOC_SYSTEM ] used: "), std::string::npos) << output;
        return;
    }
    // Every registered allocator, in registration order.
    size_t position = 0;
    for (const char* name : {"ALLOC_DEFAULT", "ALLOC_TEMP_JOB", "ALLOC_GFX", "ALLOC_CACHEOBJECTS",
                             "ALLOC_TYPETREE", "ALLOC_PROFILER", "ALLOC_TEMP_THREAD"})
    {
        const size_t found = output.find(std::string("[ ") + name + " ] used: ", position);
        ASSERT_NE(found, std::string::npos) << name << "\n" << output;
        position = found;
    }
}
} // namespace
