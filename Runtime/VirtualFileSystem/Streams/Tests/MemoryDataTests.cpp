#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/VirtualFileSystem/Streams/BlockedMemoryData.h"
#include "Runtime/VirtualFileSystem/Streams/ContiguousMemoryData.h"
#include "Runtime/VirtualFileSystem/Streams/Tests/CountedLabel.h"

namespace
{
std::vector<std::uint8_t> Pattern(size_t size, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

std::vector<std::uint8_t> ReadAll(MemoryData& data, std::uint64_t offset, std::uint64_t size)
{
    std::vector<std::uint8_t> out(size, 0xEE);
    out.resize(data.Read(offset, size, out.data()));
    return out;
}

bool AllZero(const std::vector<std::uint8_t>& bytes)
{
    for (std::uint8_t b : bytes)
    {
        if (b != 0)
            return false;
    }
    return true;
}

TEST(BlockedMemoryData, AFarWriteAllocatesOnlyItsBlockAndTheBytesBeforeReadAsZero)
{
    BlockedMemoryData* data = BlockedMemoryData::Create(kMemFile, 8192);
    ASSERT_NE(data, nullptr);
    const std::vector<std::uint8_t> bytes = Pattern(10, 1);
    EXPECT_EQ(data->Write(20000, bytes.size(), bytes.data()), 10u);
    EXPECT_EQ(data->GetSize(), 20010u);
    EXPECT_FALSE(data->IsBlockAllocated(0));
    EXPECT_FALSE(data->IsBlockAllocated(1));
    EXPECT_TRUE(data->IsBlockAllocated(2));

    const std::vector<std::uint8_t> front = ReadAll(*data, 0, 16384);
    ASSERT_EQ(front.size(), 16384u);
    EXPECT_TRUE(AllZero(front));
    // Block 2 before the write was never written either.
    EXPECT_TRUE(AllZero(ReadAll(*data, 16384, 20000 - 16384)));
    EXPECT_EQ(ReadAll(*data, 20000, 100), bytes);
    EXPECT_EQ(ReadAll(*data, 20005, 100).size(), 5u);
    EXPECT_TRUE(ReadAll(*data, 20010, 1).empty());
    EXPECT_TRUE(ReadAll(*data, 50000, 1).empty());
    data->Release();
}

TEST(BlockedMemoryData, WritesAndReadsAcrossBlockBoundaries)
{
    BlockedMemoryData* data = BlockedMemoryData::Create(kMemFile, 16);
    ASSERT_NE(data, nullptr);
    const std::vector<std::uint8_t> bytes = Pattern(100, 3);
    EXPECT_EQ(data->Write(7, bytes.size(), bytes.data()), 100u);
    EXPECT_EQ(data->GetSize(), 107u);
    // Pieces that start and end inside blocks, on block edges and across several blocks.
    const std::uint64_t pieces[][2] = {{7, 9}, {16, 16}, {15, 2}, {20, 50}, {7, 100}, {90, 40}};
    for (const auto& piece : pieces)
    {
        const std::uint64_t offset = piece[0];
        const std::uint64_t wanted = piece[1];
        const std::uint64_t expected = offset + wanted <= 107 ? wanted : 107 - offset;
        const std::vector<std::uint8_t> got = ReadAll(*data, offset, wanted);
        ASSERT_EQ(got.size(), expected) << offset;
        EXPECT_EQ(0, std::memcmp(got.data(), bytes.data() + (offset - 7), expected)) << offset;
    }
    // Overwriting inside keeps the size.
    const std::uint8_t patch[3] = {0xA1, 0xA2, 0xA3};
    EXPECT_EQ(data->Write(31, 3, patch), 3u);
    EXPECT_EQ(data->GetSize(), 107u);
    EXPECT_EQ(ReadAll(*data, 31, 3), std::vector<std::uint8_t>(patch, patch + 3));
    data->Release();
}

TEST(BlockedMemoryData, ResizeFreesBlocksAndOldBytesDoNotComeBack)
{
    CountedLabel counted;
    BlockedMemoryData* data = BlockedMemoryData::Create(counted.Label(), 16);
    ASSERT_NE(data, nullptr);
    const std::vector<std::uint8_t> bytes = Pattern(64, 9);
    data->Write(0, bytes.size(), bytes.data());
    const int withFourBlocks = counted.LiveAllocations();

    data->Resize(20);
    EXPECT_EQ(data->GetSize(), 20u);
    EXPECT_TRUE(data->IsBlockAllocated(1));
    EXPECT_FALSE(data->IsBlockAllocated(2));
    EXPECT_EQ(counted.LiveAllocations(), withFourBlocks - 2);
    EXPECT_EQ(ReadAll(*data, 0, 100), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 20));

    // Growing again shows zeros, not the bytes cut off before.
    data->Resize(64);
    EXPECT_EQ(data->GetSize(), 64u);
    EXPECT_TRUE(AllZero(ReadAll(*data, 20, 44)));
    // A block reached by a write after its start is cleared in front of the write.
    const std::uint8_t one = 0x55;
    data->Write(70, 1, &one);
    EXPECT_TRUE(AllZero(ReadAll(*data, 64, 6)));

    data->Release();
    EXPECT_EQ(counted.LiveAllocations(), 0);
}

TEST(BlockedMemoryData, MapGivesBlockZeroInPlaceOrACopyOfALargerStore)
{
    BlockedMemoryData* data = BlockedMemoryData::Create(kMemFile, 32);
    ASSERT_NE(data, nullptr);
    void* view = reinterpret_cast<void*>(1);
    ASSERT_TRUE(data->Map(&view));
    EXPECT_EQ(view, nullptr);
    data->Unmap(view);

    // Exactly one block: the view is the block itself, so a change through it is the store's.
    const std::vector<std::uint8_t> bytes = Pattern(64, 5);
    data->Write(0, 32, bytes.data());
    ASSERT_TRUE(data->Map(&view));
    ASSERT_NE(view, nullptr);
    static_cast<std::uint8_t*>(view)[0] = 0xC3;
    data->Unmap(view);
    EXPECT_EQ(ReadAll(*data, 0, 1), std::vector<std::uint8_t>{0xC3});
    EXPECT_EQ(ReadAll(*data, 1, 31), std::vector<std::uint8_t>(bytes.begin() + 1, bytes.begin() + 32));

    // Larger: a copy of every byte, unwritten blocks as zeros; changes to it are not kept.
    data->Write(80, 10, bytes.data() + 40);
    ASSERT_TRUE(data->Map(&view));
    ASSERT_NE(view, nullptr);
    const std::uint8_t* mapped = static_cast<const std::uint8_t*>(view);
    EXPECT_EQ(mapped[0], 0xC3);
    EXPECT_EQ(0, std::memcmp(mapped + 1, bytes.data() + 1, 31));
    EXPECT_TRUE(AllZero(std::vector<std::uint8_t>(mapped + 32, mapped + 80)));
    EXPECT_EQ(0, std::memcmp(mapped + 80, bytes.data() + 40, 10));
    static_cast<std::uint8_t*>(view)[85] = 0;
    data->Unmap(view);
    EXPECT_EQ(ReadAll(*data, 85, 1), std::vector<std::uint8_t>{bytes[45]});
    data->Release();
}

TEST(BlockedMemoryData, MapOfASizedButUnwrittenStoreGivesZeros)
{
    BlockedMemoryData* data = BlockedMemoryData::Create(kMemFile, 64);
    ASSERT_NE(data, nullptr);
    data->Resize(40);
    void* view = nullptr;
    ASSERT_TRUE(data->Map(&view));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(AllZero(
        std::vector<std::uint8_t>(static_cast<std::uint8_t*>(view), static_cast<std::uint8_t*>(view) + 40)));
    data->Unmap(view);
    data->Release();
}

TEST(BlockedMemoryData, ABlockSizeOfZeroIsRefused)
{
    LogCapture capture;
    EXPECT_EQ(BlockedMemoryData::Create(kMemFile, 0), nullptr);
    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mode, kLogModeError);
}

TEST(ContiguousMemoryData, ABorrowedBufferIsWrittenInPlaceAndNeverGrows)
{
    std::uint8_t buffer[16] = {};
    ContiguousMemoryData* data = ContiguousMemoryData::Create(kMemFile, buffer, sizeof(buffer), false);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->IsBorrowed());
    const std::vector<std::uint8_t> bytes = Pattern(10, 20);
    EXPECT_EQ(data->Write(10, 10, bytes.data()), 6u);
    EXPECT_EQ(0, std::memcmp(buffer + 10, bytes.data(), 6));
    EXPECT_EQ(data->Write(16, 10, bytes.data()), 0u);
    EXPECT_EQ(data->GetSize(), 16u);

    // Resizing past the buffer copies it into an owned one; the caller's bytes stay as they were.
    data->Resize(32);
    EXPECT_FALSE(data->IsBorrowed());
    EXPECT_EQ(data->GetSize(), 32u);
    EXPECT_EQ(data->Write(30, 10, bytes.data()), 10u);
    EXPECT_EQ(data->GetSize(), 40u);
    EXPECT_TRUE(AllZero(ReadAll(*data, 16, 14)));
    const std::uint8_t before = buffer[0];
    data->Write(0, 1, bytes.data() + 5);
    EXPECT_EQ(buffer[0], before);
    EXPECT_EQ(ReadAll(*data, 10, 6), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 6));
    data->Release();
}

TEST(ContiguousMemoryData, BytesBetweenTheEndAndALaterWriteReadAsZero)
{
    // Reserved capacity, a cut and a regrowth all leave old memory behind the end.
    ContiguousMemoryData* data = ContiguousMemoryData::Create(kMemFile, nullptr, 256, false);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetSize(), 0u);
    const std::vector<std::uint8_t> bytes = Pattern(200, 1);
    EXPECT_EQ(data->Write(10, 4, bytes.data()), 4u);
    EXPECT_TRUE(AllZero(ReadAll(*data, 0, 10)));

    data->Write(0, 200, bytes.data());
    data->Resize(50);
    EXPECT_EQ(data->Write(120, 2, bytes.data()), 2u);
    EXPECT_EQ(data->GetSize(), 122u);
    EXPECT_TRUE(AllZero(ReadAll(*data, 50, 70)));

    data->Resize(10);
    data->Resize(60);
    EXPECT_TRUE(AllZero(ReadAll(*data, 10, 50)));
    // Growth past the capacity (doubling) keeps the bytes.
    EXPECT_EQ(data->Write(1000, 3, bytes.data()), 3u);
    EXPECT_EQ(ReadAll(*data, 0, 10), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 10));
    EXPECT_TRUE(AllZero(ReadAll(*data, 60, 940)));
    data->Release();
}

TEST(ContiguousMemoryData, AnAdoptedBufferIsFreedWithTheLabelAndABorrowedOneIsNot)
{
    CountedLabel counted;
    void* adopted = MOXEL_MALLOC(counted.Label(), 64);
    ASSERT_NE(adopted, nullptr);
    std::memset(adopted, 7, 64);
    ContiguousMemoryData* owner = ContiguousMemoryData::Create(counted.Label(), adopted, 64, true);
    ASSERT_NE(owner, nullptr);
    void* view = nullptr;
    ASSERT_TRUE(owner->Map(&view));
    EXPECT_EQ(view, adopted); // wrapped, not copied
    owner->Unmap(view);
    owner->Retain();
    owner->Release();
    EXPECT_EQ(counted.LiveAllocations(), 2); // the store and its buffer
    owner->Release();
    EXPECT_EQ(counted.LiveAllocations(), 0);

    void* lent = MOXEL_MALLOC(counted.Label(), 64);
    ContiguousMemoryData* borrower = ContiguousMemoryData::Create(counted.Label(), lent, 64, false);
    ASSERT_NE(borrower, nullptr);
    borrower->Release();
    EXPECT_EQ(counted.LiveAllocations(), 1);
    MOXEL_FREE(counted.Label(), lent);
}

TEST(MemoryData, ACloneIsAnIndependentStoreUnderTheFileLabel)
{
    CountedLabel counted;
    const std::vector<std::uint8_t> bytes = Pattern(100, 11);
    struct Kind
    {
        const char* name;
        std::function<MemoryData*()> make;
    };
    const Kind kinds[] = {
        {"blocked", [&] { return static_cast<MemoryData*>(BlockedMemoryData::Create(counted.Label(), 32)); }},
        {"contiguous",
         [&] {
             return static_cast<MemoryData*>(
                 ContiguousMemoryData::Create(counted.Label(), nullptr, 0, false));
         }},
    };
    for (const Kind& kind : kinds)
    {
        MemoryData* original = kind.make();
        ASSERT_NE(original, nullptr) << kind.name;
        original->Write(40, bytes.size(), bytes.data());
        MemoryData* copy = original->Clone();
        ASSERT_NE(copy, nullptr) << kind.name;
        EXPECT_EQ(original->GetLabel(), counted.Label()) << kind.name;
        EXPECT_EQ(copy->GetLabel(), kMemFile) << kind.name;
        EXPECT_EQ(copy->GetRefCount(), 1) << kind.name;
        EXPECT_EQ(ReadAll(*copy, 0, 200), ReadAll(*original, 0, 200)) << kind.name;

        const std::uint8_t mark = 0xFF;
        copy->Write(45, 1, &mark);
        EXPECT_EQ(ReadAll(*original, 45, 1), std::vector<std::uint8_t>{bytes[5]}) << kind.name;
        original->Resize(10);
        EXPECT_EQ(copy->GetSize(), 140u) << kind.name;
        copy->Release();
        original->Release();
        EXPECT_EQ(counted.LiveAllocations(), 0) << kind.name;
    }

    // Blocks never written stay unwritten in a copy.
    BlockedMemoryData* sparse = BlockedMemoryData::Create(kMemFile, 16);
    ASSERT_NE(sparse, nullptr);
    sparse->Write(40, 4, bytes.data());
    BlockedMemoryData* sparseCopy = static_cast<BlockedMemoryData*>(sparse->Clone());
    ASSERT_NE(sparseCopy, nullptr);
    EXPECT_FALSE(sparseCopy->IsBlockAllocated(0));
    EXPECT_TRUE(sparseCopy->IsBlockAllocated(2));
    EXPECT_EQ(sparseCopy->GetBlockSize(), 16u);
    sparseCopy->Release();
    sparse->Release();
}

// Writers of their own ranges and a reader that maps the whole store share one store.
TEST(MemoryData, ThreadsShareOneStore)
{
    constexpr int kWriters = 3;
    constexpr size_t kChunk = 300;
    constexpr int kRounds = 200;
    MemoryData* stores[] = {BlockedMemoryData::Create(kMemFile, 128),
                            ContiguousMemoryData::Create(kMemFile, nullptr, 0, false)};
    for (MemoryData* data : stores)
    {
        ASSERT_NE(data, nullptr);
        std::vector<std::thread> threads;
        for (int w = 0; w < kWriters; ++w)
        {
            data->Retain();
            threads.emplace_back(
                [data, w]
                {
                    const std::vector<std::uint8_t> bytes =
                        Pattern(kChunk, static_cast<std::uint8_t>(w * 50));
                    for (int round = 0; round < kRounds; ++round)
                        data->Write(w * kChunk, kChunk, bytes.data());
                    data->Release();
                });
        }
        data->Retain();
        threads.emplace_back(
            [data]
            {
                for (int round = 0; round < kRounds; ++round)
                {
                    void* view = nullptr;
                    if (!data->Map(&view))
                        continue;
                    const std::uint64_t size = data->GetSize();
                    volatile std::uint8_t sink = 0;
                    for (std::uint64_t i = 0; i < size; i += 64)
                        sink = sink + static_cast<const std::uint8_t*>(view)[i];
                    data->Unmap(view);
                }
                data->Release();
            });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(data->GetRefCount(), 1);
        EXPECT_EQ(data->GetSize(), kWriters * kChunk);
        for (int w = 0; w < kWriters; ++w)
            EXPECT_EQ(ReadAll(*data, w * kChunk, kChunk), Pattern(kChunk, static_cast<std::uint8_t>(w * 50)));
        data->Release();
    }
}
} // namespace
