#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/Streams/BlockedMemoryData.h"
#include "Runtime/VirtualFileSystem/Streams/ContiguousMemoryData.h"
#include "Runtime/VirtualFileSystem/Streams/MemoryDataStream.h"
#include "Runtime/VirtualFileSystem/Streams/MemoryFileEntry.h"
#include "Runtime/VirtualFileSystem/Streams/Tests/CountedLabel.h"

namespace
{
const char kText[] = "0123456789";

TEST(MemoryDataStream, TheModeDecidesWhatIsAllowed)
{
    struct ModeCase
    {
        FilePermission mode;
        bool reads;
        bool writes;
    };
    const ModeCase cases[] = {
        {kFileRead, true, false},
        {kFileWrite, false, true},
        {kFileReadWrite, true, true},
        {kFileAppend, false, true},
    };
    for (const ModeCase& c : cases)
    {
        ContiguousMemoryData* store = ContiguousMemoryData::Create(kMemFile, nullptr, 0, false);
        ASSERT_NE(store, nullptr);
        store->Write(0, 10, kText);
        MemoryDataStream stream(kMemFile, store, c.mode);
        EXPECT_EQ(store->GetRefCount(), 2) << c.mode;
        // Append does not move to the end by itself.
        EXPECT_EQ(stream.Tell(), 0u) << c.mode;

        char buffer[4] = {};
        std::uint64_t count = 99;
        EXPECT_EQ(stream.ReadAt(2, 3, buffer, &count), c.reads) << c.mode;
        EXPECT_EQ(count, c.reads ? 3u : 99u) << c.mode;
        EXPECT_EQ(stream.Read(1, buffer, nullptr), c.reads) << c.mode;
        EXPECT_EQ(stream.WriteAt(8, 4, "abcd", &count), c.writes) << c.mode;
        EXPECT_EQ(stream.Write(1, "z", nullptr), c.writes) << c.mode;
        EXPECT_EQ(stream.SetLength(20), c.writes) << c.mode;
        EXPECT_EQ(store->GetSize(), c.writes ? 20u : 10u) << c.mode;
        store->Release();
    }
}

TEST(MemoryDataStream, ReadsAndWritesMoveThePositionAndStopAtTheEnd)
{
    MemoryDataStream stream(kMemFile, nullptr, kFileReadWrite);
    ASSERT_TRUE(stream.IsOpen());
    ASSERT_NE(stream.GetData(), nullptr);
    EXPECT_EQ(stream.GetData()->GetRefCount(), 1);

    // An empty store: a read succeeds with nothing, a seek to 0 works and to 1 does not.
    char buffer[32] = {};
    std::uint64_t count = 5;
    EXPECT_TRUE(stream.ReadAt(0, 4, buffer, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(stream.Seek(0, kFileBegin));
    EXPECT_FALSE(stream.Seek(1, kFileBegin));

    EXPECT_TRUE(stream.Write(10, kText, &count));
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(stream.Tell(), 10u);
    EXPECT_EQ(stream.GetLength(), 10u);
    EXPECT_TRUE(stream.Seek(4, kFileBegin));
    EXPECT_TRUE(stream.Read(100, buffer, &count));
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(0, std::memcmp(buffer, "456789", 6));
    EXPECT_EQ(stream.Tell(), 10u);
    // At the end: true, nothing read, the position stays.
    EXPECT_TRUE(stream.Read(4, buffer, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(stream.Tell(), 10u);

    // A write past the end leaves zeros between.
    EXPECT_TRUE(stream.WriteAt(14, 2, "xy", nullptr));
    EXPECT_EQ(stream.Tell(), 16u);
    EXPECT_TRUE(stream.ReadAt(8, 8, buffer, &count));
    EXPECT_EQ(count, 8u);
    EXPECT_EQ(0, std::memcmp(buffer, "89\0\0\0\0xy", 8));

    // SetLength keeps the position, even beyond the new end.
    EXPECT_TRUE(stream.SetLength(3));
    EXPECT_EQ(stream.Tell(), 16u);
    EXPECT_EQ(stream.GetLength(), 3u);
    EXPECT_TRUE(stream.Flush());
}

TEST(MemoryDataStream, SeekTargetsFromEachOrigin)
{
    struct SeekCase
    {
        std::int64_t offset;
        int origin;
        bool ok;
        std::uint64_t position; // after the seek, from a start at 4
    };
    const SeekCase cases[] = {
        {0, kFileEnd, true, 10},
        {3, kFileEnd, true, 7},
        {10, kFileEnd, true, 0},
        {11, kFileEnd, false, 4},
        {-1, kFileEnd, false, 4},
        {6, kFileCurrent, true, 10},
        {7, kFileCurrent, false, 4},
        {-4, kFileCurrent, true, 0},
        {-5, kFileCurrent, false, 4},
        {10, kFileBegin, true, 10},
        {11, kFileBegin, false, 4},
        {-1, kFileBegin, false, 4},
        {7, 0, true, 0},
        {7, 9, true, 0},
    };
    for (const SeekCase& c : cases)
    {
        MemoryDataStream stream(kMemFile, nullptr, kFileReadWrite);
        stream.Write(10, kText, nullptr);
        ASSERT_TRUE(stream.Seek(4, kFileBegin));
        EXPECT_EQ(stream.Seek(c.offset, static_cast<FileOrigin>(c.origin)), c.ok)
            << c.offset << " " << c.origin;
        EXPECT_EQ(stream.Tell(), c.position) << c.offset << " " << c.origin;
    }
}

TEST(MemoryDataStream, CloseDropsTheStoreAndRefusesWhatFollows)
{
    CountedLabel counted;
    MemoryDataStream* stream =
        MOXEL_NEW(MemoryDataStream, counted.Label(), counted.Label(), nullptr, kFileReadWrite);
    ASSERT_NE(stream, nullptr);
    stream->Write(10, kText, nullptr);
    EXPECT_EQ(counted.LiveAllocations(), 4); // the stream, its store, the block list and one block
    EXPECT_TRUE(stream->Close());
    EXPECT_EQ(counted.LiveAllocations(), 1);
    EXPECT_TRUE(stream->Close());
    EXPECT_FALSE(stream->IsOpen());
    EXPECT_EQ(stream->GetLength(), 0u);
    char buffer[4];
    EXPECT_FALSE(stream->ReadAt(0, 1, buffer, nullptr));
    EXPECT_FALSE(stream->WriteAt(0, 1, buffer, nullptr));
    EXPECT_FALSE(stream->Seek(0, kFileBegin));
    EXPECT_FALSE(stream->SetLength(0));
    MOXEL_DELETE(stream, counted.Label());
    EXPECT_EQ(counted.LiveAllocations(), 0);
}

TEST(MemoryDataStream, StreamsSharingAStoreKeepTheirOwnPositions)
{
    MemoryDataStream writer(kMemFile, nullptr, kFileWrite);
    MemoryDataStream reader(kMemFile, writer.GetData(), kFileRead);
    EXPECT_EQ(writer.GetData()->GetRefCount(), 2);
    writer.Write(6, "abcdef", nullptr);
    char buffer[8] = {};
    std::uint64_t count = 0;
    EXPECT_TRUE(reader.Read(3, buffer, &count));
    EXPECT_EQ(std::string(buffer, count), "abc");
    writer.Write(2, "gh", nullptr);
    EXPECT_TRUE(reader.Read(8, buffer, &count));
    EXPECT_EQ(std::string(buffer, count), "defgh");
    // The store lives while a reader holds it.
    MemoryData* store = writer.GetData();
    writer.Close();
    EXPECT_EQ(store->GetRefCount(), 1);
    EXPECT_EQ(reader.GetLength(), 8u);
}

TEST(MemoryFileEntry, AnAccessorReadsAndWritesABorrowedBufferAndLeavesItAtClose)
{
    char buffer[16];
    std::memcpy(buffer, "hello, memory!!!", 16);
    FileEntry entry = MakeMemoryFileEntry(kMemFile, kFileReadWrite, buffer, sizeof(buffer), false);
    ASSERT_NE(entry.io, nullptr);
    EXPECT_EQ(entry.owner, nullptr);
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(entry, kFileReadWrite, 0));
    EXPECT_EQ(accessor.GetFileLength(), 16u);
    char out[16] = {};
    std::uint64_t count = 0;
    EXPECT_TRUE(accessor.ReadAt(7, 6, out, &count));
    EXPECT_EQ(std::string(out, count), "memory");
    EXPECT_EQ(accessor.Tell(), 13u);
    EXPECT_TRUE(accessor.Seek(5, kFileBegin));
    // The buffer is written in place and cut at its end.
    EXPECT_TRUE(accessor.Write(20, "_____________________", &count));
    EXPECT_EQ(count, 11u);
    EXPECT_TRUE(accessor.Seek(0, kFileEnd));
    EXPECT_EQ(accessor.Tell(), 16u);
    EXPECT_TRUE(accessor.Close());
    EXPECT_EQ(std::string(buffer, 16), "hello___________");
}

TEST(MemoryFileEntry, AnAdoptedBufferIsFreedUnderItsLabelAtClose)
{
    CountedLabel counted;
    void* bytes = MOXEL_MALLOC(counted.Label(), 10);
    ASSERT_NE(bytes, nullptr);
    std::memcpy(bytes, kText, 10);
    {
        FileEntry entry = MakeMemoryFileEntry(counted.Label(), kFileRead, bytes, 10, true);
        // The buffer, its store, the stream and the adapter.
        EXPECT_EQ(counted.LiveAllocations(), 4);
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(entry, kFileRead, 0));
        char out[10] = {};
        std::uint64_t count = 0;
        EXPECT_TRUE(accessor.Read(10, out, &count));
        EXPECT_EQ(std::string(out, count), kText);
        // The stream's mode, not the open mode, decides.
        EXPECT_FALSE(accessor.WriteAt(0, 1, "x", &count));
        EXPECT_FALSE(accessor.Truncate(0));
    }
    EXPECT_EQ(counted.LiveAllocations(), 0);
}
} // namespace
