#include "Runtime/Jobs/BlockRange.h"

#include <algorithm>

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// A division by a zero or negative divisor would crash or split nonsense; the loop still runs with
// one item per job (or one job).
int PositiveDivisor(int value, const char* message)
{
    if (value >= 1)
        return value;
    ErrorString(message);
    return 1;
}

// ceil(itemCount / divisor) for a positive itemCount, without the overflow of itemCount + divisor.
std::int64_t CeilDivide(std::int64_t itemCount, std::int64_t divisor)
{
    return (itemCount + divisor - 1) / divisor;
}

std::int64_t CappedJobCount(int itemCount, int minItemsPerJob, int workerCount)
{
    const int minimum = PositiveDivisor(minItemsPerJob, "Job block ranges need at least 1 item per job.");
    const std::int64_t wanted = itemCount > 0 ? CeilDivide(itemCount, minimum) : 0;
    const std::int64_t cap = std::min<std::int64_t>(kMaxJobBlockRanges, 2 * std::int64_t(workerCount) + 2);
    return std::min(wanted, cap);
}
} // namespace

int CalculateJobCountForWorkers(int itemCount, int minItemsPerJob, int workerCount)
{
    if (workerCount <= 0)
        return 1;
    return static_cast<int>(CappedJobCount(itemCount, minItemsPerJob, workerCount));
}

int CalculateJobWorkerCountForWorkers(int itemCount, int minItemsPerJob, int workerCount)
{
    if (workerCount <= 0)
        return 0;
    const std::int64_t jobs =
        std::max<std::int64_t>(1, CappedJobCount(itemCount, minItemsPerJob, workerCount));
    return static_cast<int>(std::min<std::int64_t>(workerCount, jobs));
}

int CalculateJobCount(int itemCount, int minItemsPerJob)
{
    return CalculateJobCountForWorkers(itemCount, minItemsPerJob, GetJobWorkerThreadCount());
}

int CalculateJobWorkerCount(int itemCount, int minItemsPerJob)
{
    return CalculateJobWorkerCountForWorkers(itemCount, minItemsPerJob, GetJobWorkerThreadCount());
}

int ConfigureJobBlockRanges(BlockRange* ranges, int itemCount, int minItemsPerJob)
{
    if (itemCount <= 0)
        return 0;
    return ConfigureJobBlockRangesForJobCount(ranges, itemCount,
                                              CalculateJobCount(itemCount, minItemsPerJob));
}

int ConfigureJobBlockRangesForJobCount(BlockRange* ranges, int itemCount, int jobCount)
{
    if (itemCount <= 0)
        return 0;
    const std::int64_t jobs = PositiveDivisor(jobCount, "Job block ranges need at least 1 job.");
    const std::int64_t perRange = CeilDivide(itemCount, jobs);
    const std::int64_t rangeCount = CeilDivide(itemCount, perRange);
    for (std::int64_t i = 0; i < rangeCount; ++i)
    {
        const std::int64_t start = i * perRange;
        ranges[i].startIndex = static_cast<std::uint64_t>(start);
        ranges[i].rangeSize = static_cast<std::uint64_t>(i + 1 < rangeCount ? perRange : itemCount - start);
        ranges[i].rangesTotal = static_cast<std::uint64_t>(rangeCount);
    }
    return static_cast<int>(rangeCount);
}

bool SplitItemsIntoJobBlocks(JobBlockSplit& out, JobBlockCursor& cursor, std::uint64_t itemCount,
                             dynamic_array<BlockRange>& ranges, dynamic_array<std::uint64_t>& listIndices)
{
    out.firstRange = ranges.size();
    out.rangeCount = 0;
    const std::uint64_t listIndex = cursor.listIndex++;
    if (cursor.blockCapacity == 0 && itemCount > 0)
    {
        // No item would ever fit: blocks would be opened without end.
        ErrorString("Job blocks need room for at least 1 item.");
        return false;
    }
    for (std::uint64_t offset = 0; offset < itemCount;)
    {
        if (cursor.usedInBlock >= cursor.blockCapacity)
        {
            const std::uint64_t next = static_cast<std::uint64_t>(cursor.currentBlock + 1);
            if (next >= cursor.blockCount)
            {
                ErrorString("The job block array is full.");
                return false;
            }
            cursor.currentBlock = static_cast<std::int64_t>(next);
            cursor.blocks[next] = BlockRange{ranges.size(), 0, 0};
            cursor.usedInBlock = 0;
        }
        const std::uint64_t count = std::min(cursor.blockCapacity - cursor.usedInBlock, itemCount - offset);
        // The memory manager reports a failed growth itself.
        if (!ranges.push_back(BlockRange{offset, count, 0}))
            return false;
        if (!listIndices.push_back(listIndex))
        {
            ranges.pop_back();
            return false;
        }
        cursor.blocks[cursor.currentBlock].rangeSize += 1;
        cursor.usedInBlock += count;
        offset += count;
        out.rangeCount += 1;
    }
    return true;
}

int GetBlockRangesEnd(const BlockRange* ranges, int rangeCount)
{
    for (int i = rangeCount - 1; i >= 0; --i)
    {
        if (ranges[i].rangeSize != 0)
            return static_cast<int>(ranges[i].startIndex + ranges[i].rangeSize);
    }
    return 0;
}

int TakeLastItemFromLaterRanges(BlockRange* ranges, int rangeCount, int afterIndex)
{
    for (int i = rangeCount - 1; i > afterIndex; --i)
    {
        if (ranges[i].rangeSize != 0)
        {
            ranges[i].rangeSize -= 1;
            return static_cast<int>(ranges[i].startIndex + ranges[i].rangeSize);
        }
    }
    return -1;
}
