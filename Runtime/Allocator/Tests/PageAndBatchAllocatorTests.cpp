#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "Runtime/Allocator/BatchAllocator.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Tests/Support/RecordingAllocator.h"

namespace
{
std::uintptr_t Address(const void* ptr)
{
    return reinterpret_cast<std::uintptr_t>(ptr);
}
} // namespace

TEST(PageAllocator, PagesComeFromTheLabelAndAreAllFreedTogether)
{
    RecordingAllocator recording;
    auto* pages = new PageAllocator();
    pages->Initialize("Test", recording.GetLabel());
    void* first = pages->NewPage();
    void* second = pages->NewPageOfSize(40000);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Address(first) % 64, 0u);
    EXPECT_EQ(recording.GetLastRequestSize(), 40000u);
    EXPECT_EQ(recording.GetLastAlignment() % 64, 0);
    EXPECT_EQ(recording.GetLiveCount(), 2);
    EXPECT_EQ(pages->GetPageCount(), 2);

    PageAllocatedBuffer buffer(pages);
    EXPECT_NE(buffer.page, nullptr);
    EXPECT_EQ(buffer.capacity, 32768u);
    EXPECT_EQ(buffer.used, 0u);
    EXPECT_EQ(recording.GetLastRequestSize(), 32768u);
    buffer.used = 100;
    EXPECT_NE(buffer.NewPage(65536), nullptr);
    EXPECT_EQ(buffer.used, 0u);
    EXPECT_EQ(buffer.capacity, 65536u);

    EXPECT_EQ(pages->ReleaseAll(), 4);
    EXPECT_EQ(recording.GetLiveCount(), 0);
    EXPECT_EQ(pages->GetPageCount(), 0);
    buffer.Clear();
    EXPECT_EQ(buffer.page, nullptr);
    EXPECT_EQ(buffer.allocator, nullptr);
    delete pages;
}

TEST(PageAllocator, RequestPastTheLimitFailsWithTheReportAndReleaseFreesOnlyRealPages)
{
    auto* pages = new PageAllocator();
    pages->Initialize("Test", kMemTempJobAlloc);
    // Small pages keep the test light; the limit counts pages, not bytes.
    for (int i = 0; i < PageAllocator::kMaxPages; ++i)
        ASSERT_NE(pages->NewPageOfSize(64), nullptr) << i;
    LogCapture capture;
    EXPECT_EQ(pages->NewPageOfSize(65536), nullptr);
    EXPECT_EQ(pages->NewPage(), nullptr);
    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "Test Page Allocator out of memory. Maximum allowed memory: 256.0 MB");
    EXPECT_EQ(entries[0].mode, kLogModeRegistrationError);
    EXPECT_EQ(pages->GetPageCount(), PageAllocator::kMaxPages + 2);
    EXPECT_EQ(pages->ReleaseAll(), PageAllocator::kMaxPages + 2);
    // After the release the allocator serves pages again.
    void* again = pages->NewPage();
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(pages->ReleaseAll(), 1);
    delete pages;
}

TEST(PageAllocator, ConcurrentRequestsGetDistinctPages)
{
    auto* pages = new PageAllocator();
    pages->Initialize("Test", kMemTempJobAlloc);
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    std::vector<std::vector<void*>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kPerThread; ++i)
                    got[t].push_back(pages->NewPageOfSize(128));
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::set<void*> distinct;
    for (const std::vector<void*>& list : got)
        distinct.insert(list.begin(), list.end());
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kPerThread));
    EXPECT_EQ(distinct.count(nullptr), 0u);
    EXPECT_EQ(pages->ReleaseAll(), kThreads * kPerThread);
    delete pages;
}

TEST(BatchAllocator, RecordsPointAtTheirSubArrayInsideTheSameBlock)
{
    struct Record
    {
        std::uint64_t id;
        int* values;
    };
    static_assert(sizeof(Record) == 16);
    RecordingAllocator recording;
    Record* records = nullptr;
    BatchAllocator batch;
    batch.AllocateField(&records, -1, sizeof(Record), 3, 8);
    batch.AllocateField(reinterpret_cast<void*>(offsetof(Record, values)), 0, sizeof(int), 10, 4);
    EXPECT_EQ(batch.GetTotalSize(), 48u + 40u);
    EXPECT_EQ(batch.GetAlignment(), 8u);
    ASSERT_TRUE(batch.Commit(recording.GetLabel()));
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(recording.GetAllocateCalls(), 1);
    EXPECT_EQ(recording.GetLastRequestSize(), 88u);
    char* base = reinterpret_cast<char*>(records);
    EXPECT_EQ(reinterpret_cast<char*>(records[0].values), base + 48);
    for (int i = 0; i < 10; ++i)
        records[0].values[i] = i;
    FreeWithLabel(records, recording.GetLabel());
    EXPECT_EQ(recording.GetLiveCount(), 0);
}

TEST(BatchAllocator, OffsetsFollowEachAlignmentAndCacheLineAlignmentRoundsTheTotal)
{
    RecordingAllocator recording;
    char* bytes = nullptr;
    double* doubles = nullptr;
    std::uint32_t* words = nullptr;
    BatchAllocator batch;
    batch.Allocate(bytes, 3);
    batch.Allocate(doubles, 2);
    batch.AllocateField(&words, -1, 4, 5, 32);
    EXPECT_EQ(batch.GetTotalSize(), 32u + 20u);
    EXPECT_EQ(batch.GetAlignment(), 32u);
    batch.AlignToCacheLine();
    EXPECT_EQ(batch.GetTotalSize(), 64u);
    EXPECT_EQ(batch.GetAlignment(), 64u);
    ASSERT_TRUE(batch.Commit(recording.GetLabel()));
    EXPECT_EQ(reinterpret_cast<char*>(doubles), bytes + 8);
    EXPECT_EQ(reinterpret_cast<char*>(words), bytes + 32);
    EXPECT_EQ(Address(bytes) % 64, 0u);
    FreeWithLabel(bytes, recording.GetLabel());
}

TEST(BatchAllocator, BadEntriesAndRefusedMemoryGiveNullAndAFailedCommit)
{
    RecordingAllocator recording;
    struct Case
    {
        const char* what;
        void (*fill)(BatchAllocator& batch, void** first);
        bool expectReport;
    };
    const Case cases[] = {
        {"too many entries",
         [](BatchAllocator& batch, void** first)
         {
             static void* others[BatchAllocator::kMaxEntries];
             batch.AllocateField(first, -1, 4, 1, 4);
             for (int i = 0; i < BatchAllocator::kMaxEntries; ++i)
                 batch.AllocateField(&others[i], -1, 4, 1, 4);
         },
         true},
        {"size overflow",
         [](BatchAllocator& batch, void** first) { batch.AllocateField(first, -1, SIZE_MAX / 2, 3, 4); },
         true},
        {"parent not yet recorded",
         [](BatchAllocator& batch, void** first)
         {
             batch.AllocateField(first, -1, 16, 1, 8);
             batch.AllocateField(nullptr, 1, 4, 1, 4);
         },
         true},
        {"field outside the parent",
         [](BatchAllocator& batch, void** first)
         {
             batch.AllocateField(first, -1, 16, 1, 8);
             batch.AllocateField(reinterpret_cast<void*>(12), 0, 4, 1, 4);
         },
         true},
        {"alignment not a power of two",
         [](BatchAllocator& batch, void** first)
         {
             batch.AllocateField(first, -1, 16, 1, 8);
             batch.AllocateField(first, -1, 16, 1, 12);
         },
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        void* first = reinterpret_cast<void*>(1);
        LogCapture capture;
        BatchAllocator batch;
        c.fill(batch, &first);
        EXPECT_FALSE(batch.Commit(recording.GetLabel()));
        EXPECT_EQ(first, nullptr);
        EXPECT_EQ(!capture.Entries().empty(), c.expectReport);
    }
    // An empty batch succeeds without a block that no one could free.
    BatchAllocator empty;
    EXPECT_TRUE(empty.Commit(recording.GetLabel()));
    EXPECT_EQ(recording.GetAllocateCalls(), 0);

    // Memory refused: the variables are cleared, not left dangling.
    recording.SetRefuseRequests(true);
    void* array = reinterpret_cast<void*>(1);
    BatchAllocator batch;
    batch.AllocateField(&array, -1, 8, 8, 8);
    {
        LogCapture capture;
        EXPECT_FALSE(batch.Commit(recording.GetLabel()));
    }
    EXPECT_EQ(array, nullptr);
}
