#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Allocator/TemporaryAllocators.h"
#include "Runtime/Allocator/Tests/TemporaryAllocatorTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
constexpr const char* kInvalidPointerMessage =
    "Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!";
constexpr const char* kOldAllocationMessage = "Internal: JobTempAlloc has allocations that are more than 4 "
                                              "frames old - this is not allowed and likely a leak";
constexpr const char* kRemainingAllocationsMessage =
    "Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact "
    "performance";

struct JobHeader
{
    std::uint64_t size;
    std::uint32_t location;
    std::uint32_t magicAndFrame;
};

JobHeader ReadHeader(const void* ptr)
{
    JobHeader header;
    memcpy(&header, static_cast<const std::uint8_t*>(ptr) - 16, sizeof(header));
    return header;
}

int BlockIndex(const JobHeader& header)
{
    return static_cast<int>(header.location & 0xFF);
}

bool IsOverflow(const JobHeader& header)
{
    return (header.location & 0x100) != 0;
}

std::uintptr_t RawStart(const void* ptr)
{
    return reinterpret_cast<std::uintptr_t>(ptr) - (ReadHeader(ptr).location >> 9);
}

std::uint32_t Magic(const void* ptr)
{
    return ReadHeader(ptr).magicAndFrame & 0x0FFFFFFF;
}

int Frame(const void* ptr)
{
    return static_cast<int>(ReadHeader(ptr).magicAndFrame >> 28);
}

std::vector<LogCapture::Entry> ReportsWith(const LogCapture& capture, const std::string& message)
{
    std::vector<LogCapture::Entry> found;
    for (const LogCapture::Entry& entry : capture.Entries())
    {
        if (entry.message == message)
            found.push_back(entry);
    }
    return found;
}

TEST(ThreadsafeLinearAllocator, HeaderRecordsSizeBlockDistanceMagicAndFrame)
{
    ThreadsafeLinearAllocator allocator(4096, 4, "TestJob");
    EXPECT_EQ(allocator.GetReservedMemorySize(), 4096u);

    void* first = allocator.Allocate(100, 16);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(IsAlignedTo(first, 16));
    EXPECT_TRUE(allocator.Contains(first));
    EXPECT_EQ(allocator.GetPtrSize(first), 100u);
    EXPECT_EQ(ReadHeader(first).size, 100u);
    EXPECT_EQ(BlockIndex(ReadHeader(first)), 0);
    EXPECT_FALSE(IsOverflow(ReadHeader(first)));
    EXPECT_EQ(Magic(first), 0x0D06F00Du);
    EXPECT_EQ(Frame(first), 0);
    // The first allocation starts at the block's start: the need is 100 + 16 + 15 bytes.
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 131u);

    allocator.FrameMaintenance(false);
    void* second = allocator.Allocate(10, 64);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(IsAlignedTo(second, 64));
    EXPECT_EQ(RawStart(second), RawStart(first) + 131);
    EXPECT_EQ(Frame(second), 1);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 131u + 10 + 64 + 15);

    allocator.Deallocate(first);
    EXPECT_EQ(Magic(first), 0x0DCDCDCDu);
    EXPECT_EQ(Frame(first), 0) << "freeing keeps the frame index";
    EXPECT_TRUE(allocator.TryDeallocate(second));
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
}

TEST(ThreadsafeLinearAllocator, ANeedOfTheBlockSizeOrMoreOverflows)
{
    struct Case
    {
        size_t size;
        int align;
        bool overflow;
    };
    const size_t kBlockSize = 1024 * 1024;
    // The need is size + alignment + 15 and must stay below the block size.
    const Case cases[] = {
        {kBlockSize - 32, 16, false},     {kBlockSize - 31, 16, true}, {kBlockSize - 64 - 16, 64, false},
        {kBlockSize - 64 - 15, 64, true}, {3 * kBlockSize, 16, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        ThreadsafeLinearAllocator allocator(static_cast<int>(kBlockSize), 64, "TestJob");
        void* block = allocator.Allocate(c.size, c.align);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(IsAlignedTo(block, static_cast<size_t>(c.align)));
        EXPECT_EQ(IsOverflow(ReadHeader(block)), c.overflow);
        EXPECT_EQ(allocator.GetPtrSize(block), c.size);
        EXPECT_EQ(Magic(block), 0x0D06F00Du);
        memset(block, 0x3C, c.size);
        if (!c.overflow)
        {
            EXPECT_TRUE(allocator.Contains(block));
        }
        // Overflow blocks take no room in the blocks, and never add one.
        EXPECT_EQ(allocator.GetAllocatedMemorySize(), c.overflow ? 0u : c.size + c.align + 15);
        EXPECT_EQ(allocator.GetReservedMemorySize(), kBlockSize);
        allocator.Deallocate(block);
        EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    }
}

TEST(ThreadsafeLinearAllocator, FreeingTwiceOrFreeingAForeignPointerIsReported)
{
    ThreadsafeLinearAllocator allocator(4096, 2, "TestJob");
    LogCapture capture;

    void* block = allocator.Allocate(64, 16);
    allocator.Deallocate(block);
    EXPECT_TRUE(ReportsWith(capture, kInvalidPointerMessage).empty());
    allocator.Deallocate(block);
    std::vector<LogCapture::Entry> reports = ReportsWith(capture, kInvalidPointerMessage);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mode, kLogModeError);

    // Sixteen zero bytes before a pointer are no header of ours.
    alignas(16) std::uint8_t foreign[64] = {};
    allocator.Deallocate(foreign + 32);
    EXPECT_EQ(ReportsWith(capture, kInvalidPointerMessage).size(), 2u);

    // A refused free changes no count: the block still holds no live allocation, and one new
    // allocation makes it count its used bytes again.
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    void* again = allocator.Allocate(64, 16);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 2 * (64u + 16 + 15));
    allocator.Deallocate(again);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
}

TEST(ThreadsafeLinearAllocator, AnAllocationOlderThanFourFramesIsReportedOnce)
{
    ThreadsafeLinearAllocator allocator(4096, 2, "TestJob");
    LogCapture capture;

    void* freedInTime = allocator.Allocate(32, 16);
    void* leaked = allocator.Allocate(32, 16);
    allocator.FrameMaintenance(false);
    allocator.Deallocate(freedInTime);
    allocator.FrameMaintenance(false);
    allocator.FrameMaintenance(false);
    EXPECT_TRUE(ReportsWith(capture, kOldAllocationMessage).empty());

    allocator.FrameMaintenance(false);
    std::vector<LogCapture::Entry> reports = ReportsWith(capture, kOldAllocationMessage);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mode, kLogModeWarning);

    for (int frame = 0; frame < 8; ++frame)
        allocator.FrameMaintenance(false);
    EXPECT_EQ(ReportsWith(capture, kOldAllocationMessage).size(), 1u);
    allocator.Deallocate(leaked);
    EXPECT_TRUE(ReportsWith(capture, kInvalidPointerMessage).empty());
}

TEST(ThreadsafeLinearAllocator, CleanupReportsRemainingAllocationsOnce)
{
    ThreadsafeLinearAllocator allocator(4096, 4, "TestJob");
    LogCapture capture;

    allocator.FrameMaintenance(true);
    EXPECT_TRUE(ReportsWith(capture, kRemainingAllocationsMessage).empty());

    // Live allocations in two blocks still give one report.
    std::vector<void*> blocks;
    for (int i = 0; i < 6; ++i)
        blocks.push_back(allocator.Allocate(1000, 16));
    ASSERT_EQ(allocator.GetReservedMemorySize(), 2 * 4096u);
    allocator.FrameMaintenance(true);
    std::vector<LogCapture::Entry> reports = ReportsWith(capture, kRemainingAllocationsMessage);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mode, kLogModeWarning);
    for (void* block : blocks)
        allocator.Deallocate(block);
}

TEST(ThreadsafeLinearAllocator, AnEmptiedBlockIsReusedBeforeANewOneIsTaken)
{
    // Each 1000-byte request needs 1031 bytes: three fit in a 4096-byte block.
    ThreadsafeLinearAllocator allocator(4096, 4, "TestJob");
    void* firstBlock[3];
    for (void*& block : firstBlock)
        block = allocator.Allocate(1000, 16);
    void* secondBlock[3];
    for (void*& block : secondBlock)
        block = allocator.Allocate(1000, 16);
    EXPECT_EQ(BlockIndex(ReadHeader(secondBlock[0])), 1);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 2 * 4096u);

    for (void* block : firstBlock)
        allocator.Deallocate(block);
    void* reused = allocator.Allocate(1000, 16);
    EXPECT_EQ(reused, firstBlock[0]);
    EXPECT_EQ(BlockIndex(ReadHeader(reused)), 0);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 2 * 4096u);

    allocator.Deallocate(reused);
    for (void* block : secondBlock)
        allocator.Deallocate(block);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
}

TEST(ThreadsafeLinearAllocator, WhenEveryBlockIsFullRequestsOverflowUntilABlockEmpties)
{
    ThreadsafeLinearAllocator allocator(4096, 2, "TestJob");
    std::vector<void*> resident;
    for (int i = 0; i < 6; ++i)
        resident.push_back(allocator.Allocate(1000, 16));
    for (void* block : resident)
        ASSERT_FALSE(IsOverflow(ReadHeader(block)));

    void* spilled = allocator.Allocate(1000, 16);
    void* spilledToo = allocator.Allocate(16, 16);
    EXPECT_TRUE(IsOverflow(ReadHeader(spilled)));
    EXPECT_TRUE(IsOverflow(ReadHeader(spilledToo)));
    EXPECT_TRUE(allocator.Contains(spilled));
    EXPECT_EQ(allocator.GetReservedMemorySize(), 2 * 4096u);

    // The last free of block 1 makes it current again.
    for (int i = 3; i < 6; ++i)
        allocator.Deallocate(resident[i]);
    void* back = allocator.Allocate(1000, 16);
    EXPECT_FALSE(IsOverflow(ReadHeader(back)));
    EXPECT_EQ(back, resident[3]);

    allocator.Deallocate(back);
    allocator.Deallocate(spilled);
    allocator.Deallocate(spilledToo);
    for (int i = 0; i < 3; ++i)
        allocator.Deallocate(resident[i]);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
}

TEST(ThreadsafeLinearAllocator, ReallocateKeepsLargeEnoughBlocksAndMovesOthers)
{
    ThreadsafeLinearAllocator allocator(4096, 2, "TestJob");
    LogCapture capture;
    void* block = allocator.Allocate(100, 16);
    FillPattern(block, 100, 21);

    EXPECT_EQ(allocator.Reallocate(block, 80, 16), block);
    EXPECT_EQ(allocator.GetPtrSize(block), 100u) << "the recorded size is kept";

    void* grown = allocator.Reallocate(block, 300, 16);
    ASSERT_NE(grown, nullptr);
    EXPECT_NE(grown, block);
    EXPECT_EQ(allocator.GetPtrSize(grown), 300u);
    EXPECT_TRUE(HasPattern(grown, 100, 21));
    EXPECT_EQ(Magic(block), 0x0DCDCDCDu) << "the old block was freed";

    void* fromNull = allocator.Reallocate(nullptr, 50, 16);
    ASSERT_NE(fromNull, nullptr);
    EXPECT_EQ(allocator.GetPtrSize(fromNull), 50u);

    allocator.Deallocate(fromNull);
    allocator.Deallocate(grown);
    EXPECT_TRUE(ReportsWith(capture, kInvalidPointerMessage).empty());
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
}
TEST(ThreadsafeLinearAllocator, RequestsTheHeaderCannotRecordAreRefusedWithAReport)
{
    struct Case
    {
        size_t size;
        int align;
        const char* message;
    };
    const Case cases[] = {
        {64, 8 * 1024 * 1024,
         "ThreadsafeLinearAllocator: the alignment is larger than 4 MB, which the allocation "
         "header cannot record."},
        {SIZE_MAX - 20, 16, "Overflow in memory allocator."},
    };
    ThreadsafeLinearAllocator allocator(4096, 2, "TestJob");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        LogCapture capture;
        EXPECT_EQ(allocator.Allocate(c.size, c.align), nullptr);
        std::vector<LogCapture::Entry> reports = ReportsWith(capture, c.message);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].mode & kLogModeError, 0);
    }
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);

    // Alignments below 16 still leave room for an aligned header.
    void* block = allocator.Allocate(10, 1);
    EXPECT_TRUE(IsAlignedTo(block, 16));
    allocator.Deallocate(block);
}

TEST(ThreadsafeLinearAllocator, MoreBlocksThanTheHeaderCanAddressAreReported)
{
    LogCapture capture;
    ThreadsafeLinearAllocator allocator(4096, 300, "TestJob");
    EXPECT_EQ(ReportsWith(capture,
                          "ThreadsafeLinearAllocator: at most 256 blocks can be addressed; the rest are not "
                          "used.")
                  .size(),
              1u);
    void* block = allocator.Allocate(100, 16);
    EXPECT_EQ(BlockIndex(ReadHeader(block)), 0);
    allocator.Deallocate(block);
}
} // namespace
