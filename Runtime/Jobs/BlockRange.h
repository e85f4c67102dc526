#pragma once
// Splitting a parallel loop's items into ranges, one per job, and the bookkeeping around them:
// spreading several item lists over fixed-size job blocks, and compacting per-range results after
// a parallel filter. Everything here belongs to the calling thread; only the job count reads the
// main job queue (its worker count). Empty loops give no ranges; non-positive per-job minimums or
// job counts are reported and treated as 1.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"

// One job's share of a parallel loop. rangesTotal repeats the number of ranges in every element.
// A filtering job overwrites rangeSize with the number of results it kept at the front of its range.
struct BlockRange
{
    std::uint64_t startIndex;
    std::uint64_t rangeSize;
    std::uint64_t rangesTotal;
};

// The most ranges ConfigureJobBlockRanges produces: arrays passed to it need this many elements.
constexpr int kMaxJobBlockRanges = 16;

// min(ceil(itemCount / minItemsPerJob), 16, 2w + 2) for w workers; 1 when there are no workers.
int CalculateJobCount(int itemCount, int minItemsPerJob);
// How many workers such a loop keeps busy: never more than w, 0 without workers.
int CalculateJobWorkerCount(int itemCount, int minItemsPerJob);
// The same for an explicit worker count (the functions above pass the main queue's).
int CalculateJobCountForWorkers(int itemCount, int minItemsPerJob, int workerCount);
int CalculateJobWorkerCountForWorkers(int itemCount, int minItemsPerJob, int workerCount);

// Fills ranges (room for kMaxJobBlockRanges) for CalculateJobCount jobs; returns the range count.
int ConfigureJobBlockRanges(BlockRange* ranges, int itemCount, int minItemsPerJob);
// Splits itemCount items into at most jobCount equal ranges, the last taking the rest; ranges needs
// room for jobCount elements. Returns the number of ranges written.
int ConfigureJobBlockRangesForJobCount(BlockRange* ranges, int itemCount, int jobCount);

// Where SplitItemsIntoJobBlocks stands while several item lists are spread over job blocks. Start
// with JobBlockCursor(blocks, blockArrayLength, itemsPerBlock). Each block record is a BlockRange
// whose startIndex is its first range record and rangeSize its number of range records.
struct JobBlockCursor
{
    JobBlockCursor(BlockRange* blockArray, std::uint64_t blockArrayLength, std::uint64_t itemsPerBlock)
        : currentBlock(-1), usedInBlock(UINT64_MAX), listIndex(0), blocks(blockArray),
          blockCount(blockArrayLength), blockCapacity(itemsPerBlock)
    {
    }

    std::int64_t currentBlock;
    std::uint64_t usedInBlock;
    std::uint64_t listIndex;
    BlockRange* blocks;
    std::uint64_t blockCount;    // elements of blocks
    std::uint64_t blockCapacity; // items per block
};

// The range records one SplitItemsIntoJobBlocks call appended.
struct JobBlockSplit
{
    std::uint64_t firstRange;
    std::uint64_t rangeCount;
};

// Appends the items of the next list to the cursor's blocks: a block may end one list and begin the
// next. Each range record {offset in the list, count, 0} goes to ranges and the list's index to
// listIndices. False, reported, when the block array is full, a block holds no items, or an array
// cannot grow; the records appended so far stay and out describes them.
bool SplitItemsIntoJobBlocks(JobBlockSplit& out, JobBlockCursor& cursor, std::uint64_t itemCount,
                             dynamic_array<BlockRange>& ranges, dynamic_array<std::uint64_t>& listIndices);

// startIndex + rangeSize of the last non-empty range; 0 when every range is empty.
int GetBlockRangesEnd(const BlockRange* ranges, int rangeCount);
// Takes the last item of the last non-empty range after afterIndex and returns that item's index;
// -1 when every later range is empty. Repeating it fills the gap after range afterIndex's results.
int TakeLastItemFromLaterRanges(BlockRange* ranges, int rangeCount, int afterIndex);
