#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
struct JobCountCase
{
    int itemCount;
    int minItemsPerJob;
    int workers;
    int jobs;
    int busyWorkers;
};

TEST(BlockRange, JobCountIsCappedBySixteenAndTwiceTheWorkersPlusTwo)
{
    const JobCountCase cases[] = {
        {1000, 64, 3, 8, 3},                       // ceil 16, 2w + 2 = 8
        {10, 4, 7, 3, 3},                          // ceil(10 / 4) = 3
        {100000, 1, 100, 16, 16}, {5, 1, 1, 4, 1}, // 2w + 2 = 4, one worker
        {64, 64, 3, 1, 1},                         // exactly one job's minimum
        {65, 64, 3, 2, 2},                         // one item more opens a second job
        {1000, 1, 0, 1, 0},                        // no workers: one job, no worker busy
        {0, 4, 3, 0, 1},                           // nothing to do still counts one worker
    };
    for (const JobCountCase& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.itemCount << " items, min " << c.minItemsPerJob << ", " << c.workers << " workers");
        EXPECT_EQ(c.jobs, CalculateJobCountForWorkers(c.itemCount, c.minItemsPerJob, c.workers));
        EXPECT_EQ(c.busyWorkers, CalculateJobWorkerCountForWorkers(c.itemCount, c.minItemsPerJob, c.workers));
    }
}

TEST(BlockRange, WorkerCountNeverExceedsTheWorkers)
{
    for (int workers = 0; workers <= 20; ++workers)
    {
        for (int items : {1, 7, 100, 5000})
        {
            const int busy = CalculateJobWorkerCountForWorkers(items, 3, workers);
            EXPECT_LE(busy, workers);
            EXPECT_EQ(workers == 0, busy == 0);
        }
    }
}

std::vector<std::vector<std::uint64_t>> Describe(const BlockRange* ranges, int count)
{
    std::vector<std::vector<std::uint64_t>> result;
    for (int i = 0; i < count; ++i)
        result.push_back({ranges[i].startIndex, ranges[i].rangeSize, ranges[i].rangesTotal});
    return result;
}

TEST(BlockRange, RangesSplitItemsEvenlyWithTheRestInTheLast)
{
    BlockRange ranges[kMaxJobBlockRanges] = {};
    ASSERT_EQ(3, ConfigureJobBlockRangesForJobCount(ranges, 10, 3));
    EXPECT_EQ((std::vector<std::vector<std::uint64_t>>{{0, 4, 3}, {4, 4, 3}, {8, 2, 3}}),
              Describe(ranges, 3));

    // 9 items over 4 jobs need only 3 ranges of 3.
    ASSERT_EQ(3, ConfigureJobBlockRangesForJobCount(ranges, 9, 4));
    EXPECT_EQ((std::vector<std::vector<std::uint64_t>>{{0, 3, 3}, {3, 3, 3}, {6, 3, 3}}),
              Describe(ranges, 3));

    ASSERT_EQ(8, ConfigureJobBlockRangesForJobCount(ranges, 1000, CalculateJobCountForWorkers(1000, 64, 3)));
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(std::uint64_t(i) * 125, ranges[i].startIndex);
        EXPECT_EQ(125u, ranges[i].rangeSize);
    }

    ASSERT_EQ(1, ConfigureJobBlockRangesForJobCount(ranges, 2, 1));
    EXPECT_EQ((std::vector<std::vector<std::uint64_t>>{{0, 2, 1}}), Describe(ranges, 1));
}

// The same cases through the main queue's real worker count.
TEST(BlockRange, RangesFollowTheMainQueueWorkers)
{
    ASSERT_EQ(nullptr, GetJobQueue());
    BlockRange ranges[kMaxJobBlockRanges] = {};
    ASSERT_EQ(1, ConfigureJobBlockRanges(ranges, 1000, 64));
    EXPECT_EQ((std::vector<std::vector<std::uint64_t>>{{0, 1000, 1}}), Describe(ranges, 1));
    EXPECT_EQ(0, CalculateJobWorkerCount(1000, 64));

    ASSERT_TRUE(CreateJobQueue("Test Job System", "Worker Thread", 3));
    EXPECT_EQ(8, ConfigureJobBlockRanges(ranges, 1000, 64));
    EXPECT_EQ(125u, ranges[7].rangeSize);
    EXPECT_EQ(3, CalculateJobWorkerCount(1000, 64));
    DestroyJobQueue();

    ASSERT_TRUE(CreateJobQueue("Test Job System", "Worker Thread", 7));
    ASSERT_EQ(3, ConfigureJobBlockRanges(ranges, 10, 4));
    EXPECT_EQ((std::vector<std::vector<std::uint64_t>>{{0, 4, 3}, {4, 4, 3}, {8, 2, 3}}),
              Describe(ranges, 3));
    DestroyJobQueue();
}

TEST(BlockRange, NoItemsGiveNoRangesAndTouchNothing)
{
    BlockRange ranges[kMaxJobBlockRanges];
    std::fill(std::begin(ranges), std::end(ranges), BlockRange{7, 7, 7});
    EXPECT_EQ(0, ConfigureJobBlockRangesForJobCount(ranges, 0, 4));
    EXPECT_EQ(0, ConfigureJobBlockRangesForJobCount(ranges, -3, 4));
    EXPECT_EQ(0, ConfigureJobBlockRanges(ranges, 0, 16));
    EXPECT_EQ(7u, ranges[0].startIndex);
    EXPECT_EQ(7u, ranges[0].rangeSize);
}

TEST(BlockRange, NonPositiveDivisorsAreReportedAndTreatedAsOne)
{
    LogCapture capture;
    BlockRange ranges[kMaxJobBlockRanges] = {};
    ASSERT_EQ(1, ConfigureJobBlockRangesForJobCount(ranges, 5, 0));
    EXPECT_EQ((std::vector<std::vector<std::uint64_t>>{{0, 5, 1}}), Describe(ranges, 1));
    EXPECT_EQ(5, CalculateJobCountForWorkers(5, 0, 3));
    const auto entries = capture.Entries();
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ("Job block ranges need at least 1 job.", entries[0].message);
    EXPECT_EQ("Job block ranges need at least 1 item per job.", entries[1].message);
    EXPECT_EQ(kLogModeError, entries[0].mode);
}

TEST(BlockRange, LargeItemCountsDoNotOverflow)
{
    BlockRange ranges[kMaxJobBlockRanges] = {};
    const int items = INT32_MAX;
    const int count = ConfigureJobBlockRangesForJobCount(ranges, items, kMaxJobBlockRanges);
    ASSERT_EQ(kMaxJobBlockRanges, count);
    EXPECT_EQ(std::uint64_t(items), ranges[count - 1].startIndex + ranges[count - 1].rangeSize);
    EXPECT_EQ(kMaxJobBlockRanges, CalculateJobCountForWorkers(items, 1, 64));
}

TEST(BlockRange, SplitSpreadsListsOverBlocksAndSharesBlocksBetweenLists)
{
    BlockRange blocks[4] = {};
    JobBlockCursor cursor(blocks, 4, 100);
    dynamic_array<BlockRange> ranges(kMemTempAlloc);
    dynamic_array<std::uint64_t> listIndices(kMemTempAlloc);

    JobBlockSplit first{};
    ASSERT_TRUE(SplitItemsIntoJobBlocks(first, cursor, 150, ranges, listIndices));
    EXPECT_EQ(0u, first.firstRange);
    EXPECT_EQ(2u, first.rangeCount);
    JobBlockSplit second{};
    ASSERT_TRUE(SplitItemsIntoJobBlocks(second, cursor, 30, ranges, listIndices));
    EXPECT_EQ(2u, second.firstRange);
    EXPECT_EQ(1u, second.rangeCount);

    EXPECT_EQ(1, cursor.currentBlock);
    // Block 0: items 0-99 of list 0; block 1: items 100-149 of list 0, then 0-29 of list 1.
    EXPECT_EQ((std::vector<std::vector<std::uint64_t>>{{0, 1, 0}, {1, 2, 0}}), Describe(blocks, 2));
    EXPECT_EQ((std::vector<std::vector<std::uint64_t>>{{0, 100, 0}, {100, 50, 0}, {0, 30, 0}}),
              Describe(ranges.data(), 3));
    EXPECT_EQ((std::vector<std::uint64_t>{0, 0, 1}),
              std::vector<std::uint64_t>(listIndices.begin(), listIndices.end()));

    // An empty list adds no range but takes its list index.
    JobBlockSplit empty{};
    ASSERT_TRUE(SplitItemsIntoJobBlocks(empty, cursor, 0, ranges, listIndices));
    EXPECT_EQ(0u, empty.rangeCount);
    // Block 1 has room for 20 more items; the other 5 open block 2.
    JobBlockSplit fourth{};
    ASSERT_TRUE(SplitItemsIntoJobBlocks(fourth, cursor, 25, ranges, listIndices));
    EXPECT_EQ(2u, fourth.rangeCount);
    EXPECT_EQ((std::vector<std::vector<std::uint64_t>>{{0, 20, 0}, {20, 5, 0}}),
              Describe(ranges.data() + 3, 2));
    EXPECT_EQ((std::vector<std::uint64_t>{0, 0, 1, 3, 3}),
              std::vector<std::uint64_t>(listIndices.begin(), listIndices.end()));
    EXPECT_EQ((std::vector<std::vector<std::uint64_t>>{{1, 3, 0}, {4, 1, 0}}), Describe(blocks + 1, 2));
    EXPECT_EQ(5u, cursor.usedInBlock);
    EXPECT_EQ(2, cursor.currentBlock);
}

TEST(BlockRange, SplitRefusesToWritePastTheBlockArrayOrLoopOnEmptyBlocks)
{
    LogCapture capture;
    dynamic_array<BlockRange> ranges(kMemTempAlloc);
    dynamic_array<std::uint64_t> listIndices(kMemTempAlloc);

    BlockRange blocks[3] = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
    JobBlockCursor cursor(blocks, 2, 10);
    JobBlockSplit out{};
    EXPECT_FALSE(SplitItemsIntoJobBlocks(out, cursor, 25, ranges, listIndices));
    // Two blocks were filled; the third element of the caller's array is untouched.
    EXPECT_EQ(2u, out.rangeCount);
    EXPECT_EQ(9u, blocks[2].startIndex);
    EXPECT_EQ(2u, ranges.size());

    JobBlockCursor noRoom(blocks, 3, 0);
    EXPECT_FALSE(SplitItemsIntoJobBlocks(out, noRoom, 1, ranges, listIndices));
    EXPECT_EQ(0u, out.rangeCount);

    const auto entries = capture.Entries();
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ("The job block array is full.", entries[0].message);
    EXPECT_EQ("Job blocks need room for at least 1 item.", entries[1].message);
}

TEST(BlockRange, TakeLastItemSkipsEmptyRangesAndStopsAtTheGivenRange)
{
    BlockRange ranges[] = {{0, 3, 4}, {4, 2, 4}, {8, 0, 4}, {12, 1, 4}};
    EXPECT_EQ(13, GetBlockRangesEnd(ranges, 4));
    EXPECT_EQ(12, TakeLastItemFromLaterRanges(ranges, 4, 0));
    EXPECT_EQ(0u, ranges[3].rangeSize);
    EXPECT_EQ(6, GetBlockRangesEnd(ranges, 4));
    // Range 2 is empty, so the next item comes from range 1.
    EXPECT_EQ(5, TakeLastItemFromLaterRanges(ranges, 4, 0));
    EXPECT_EQ(4, TakeLastItemFromLaterRanges(ranges, 4, 0));
    // Only range 0 and earlier hold items now.
    EXPECT_EQ(-1, TakeLastItemFromLaterRanges(ranges, 4, 0));
    EXPECT_EQ(3u, ranges[0].rangeSize);
    EXPECT_EQ(3, GetBlockRangesEnd(ranges, 4));

    BlockRange empty[] = {{0, 0, 2}, {5, 0, 2}};
    EXPECT_EQ(0, GetBlockRangesEnd(empty, 2));
    EXPECT_EQ(-1, TakeLastItemFromLaterRanges(empty, 2, -1));
}

// A parallel filter leaves each range's kept items at the front of its range; compaction moves
// items from later ranges into the gaps so that all results end up at the front of the array.
TEST(BlockRange, CompactionAfterAParallelFilterGathersEveryKeptItem)
{
    const int itemCount = 103;
    std::vector<int> items(itemCount);
    BlockRange ranges[kMaxJobBlockRanges] = {};
    const int rangeCount = ConfigureJobBlockRangesForJobCount(ranges, itemCount, 7);
    ASSERT_EQ(7, rangeCount);

    // Filter per range: keep multiples of 3, and nothing at all in range 2.
    std::vector<int> expected;
    for (int r = 0; r < rangeCount; ++r)
    {
        std::uint64_t kept = 0;
        for (std::uint64_t i = ranges[r].startIndex; i < ranges[r].startIndex + ranges[r].rangeSize; ++i)
        {
            if (i % 3 == 0 && r != 2)
            {
                items[ranges[r].startIndex + kept++] = int(i);
                expected.push_back(int(i));
            }
        }
        ranges[r].rangeSize = kept;
    }

    for (int b = 0; b < rangeCount; ++b)
    {
        const std::uint64_t gapEnd = b + 1 < rangeCount ? ranges[b + 1].startIndex : itemCount;
        while (ranges[b].startIndex + ranges[b].rangeSize < gapEnd)
        {
            const int taken = TakeLastItemFromLaterRanges(ranges, rangeCount, b);
            if (taken < 0)
                break;
            items[ranges[b].startIndex + ranges[b].rangeSize] = items[taken];
            ranges[b].rangeSize += 1;
        }
    }

    const int total = GetBlockRangesEnd(ranges, rangeCount);
    ASSERT_EQ(int(expected.size()), total);
    std::vector<int> gathered(items.begin(), items.begin() + total);
    std::sort(gathered.begin(), gathered.end());
    EXPECT_EQ(expected, gathered);
}
} // namespace
