#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/Streams/FileStreamIOHandler.h"
#include "Runtime/VirtualFileSystem/Streams/Tests/CountedLabel.h"

namespace
{
// A stream that records the calls it receives and answers with fixed, distinguishable values.
class RecordingStream : public FileStream
{
public:
    explicit RecordingStream(bool* destroyed = nullptr) : m_Destroyed(destroyed) {}
    ~RecordingStream() override
    {
        if (m_Destroyed != nullptr)
            *m_Destroyed = true;
    }

    bool IsOpen() override { return !closed; }
    bool Close() override
    {
        calls.push_back("Close");
        closed = true;
        return closeResult;
    }
    bool ReadAt(std::uint64_t offset, std::uint64_t size, void*, std::uint64_t* bytesRead) override
    {
        calls.push_back("ReadAt " + std::to_string(offset) + " " + std::to_string(size));
        if (bytesRead != nullptr)
            *bytesRead = size / 2;
        return true;
    }
    bool Read(std::uint64_t size, void*, std::uint64_t* bytesRead) override
    {
        calls.push_back("Read " + std::to_string(size));
        if (bytesRead != nullptr)
            *bytesRead = 1;
        return true;
    }
    bool WriteAt(std::uint64_t offset, std::uint64_t size, const void*, std::uint64_t*) override
    {
        calls.push_back("WriteAt " + std::to_string(offset) + " " + std::to_string(size));
        return !readOnly;
    }
    bool Write(std::uint64_t size, const void*, std::uint64_t*) override
    {
        calls.push_back("Write " + std::to_string(size));
        return !readOnly;
    }
    bool Seek(std::int64_t offset, FileOrigin origin) override
    {
        calls.push_back("Seek " + std::to_string(offset) + " " + std::to_string(origin));
        return true;
    }
    std::uint64_t Tell() override { return 77; }
    bool SetLength(std::uint64_t size) override
    {
        calls.push_back("SetLength " + std::to_string(size));
        return true;
    }
    std::uint64_t GetLength() override { return 1234; }
    bool Flush() override { return true; }

    std::vector<std::string> calls;
    bool closed = false;
    bool closeResult = true;
    bool readOnly = false;

private:
    bool* m_Destroyed;
};

TEST(FileStreamIOHandler, AnAccessorOverTheEntryForwardsEveryFileOperationToTheStream)
{
    RecordingStream stream;
    FileEntry entry = MakeStreamFileEntry(kMemFile, &stream, false);
    EXPECT_STREQ(entry.GetPath(), "");
    EXPECT_EQ(entry.owner, nullptr);
    ASSERT_NE(entry.io, nullptr);
    {
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(entry, kFileWrite, 0));
        EXPECT_EQ(accessor.GetEntry().nativeHandle, &stream);
        char buffer[16] = {};
        std::uint64_t count = 0;
        EXPECT_TRUE(accessor.ReadAt(5, 10, buffer, &count));
        EXPECT_EQ(count, 5u);
        EXPECT_TRUE(accessor.Read(4, buffer, &count));
        EXPECT_EQ(count, 1u);
        EXPECT_TRUE(accessor.WriteAt(3, 2, buffer, &count));
        EXPECT_TRUE(accessor.Write(6, buffer, &count));
        EXPECT_TRUE(accessor.Seek(-2, kFileEnd));
        EXPECT_EQ(accessor.Tell(), 77u);
        EXPECT_TRUE(accessor.Truncate(9));
        EXPECT_EQ(accessor.GetFileLength(), 1234u);
        EXPECT_TRUE(accessor.Close());
        // The adapter is gone with the close; the destructor does not call into it again.
        EXPECT_EQ(accessor.GetEntry().io, nullptr);
        EXPECT_EQ(accessor.GetEntry().nativeHandle, nullptr);
        EXPECT_FALSE(accessor.Read(1, buffer, &count));
    }
    const std::vector<std::string> expected = {"ReadAt 5 10", "Read 4",    "WriteAt 3 2",
                                               "Write 6",     "Seek -2 3", "SetLength 9"};
    EXPECT_EQ(stream.calls, expected);
    // A stream the adapter does not own is neither closed nor destroyed.
    EXPECT_FALSE(stream.closed);
    EXPECT_TRUE(stream.IsOpen());
}

TEST(FileStreamIOHandler, AnOwningEntryClosesAndDestroysItsStreamAndReturnsTheCloseResult)
{
    CountedLabel counted;
    const bool closeResults[] = {true, false};
    for (bool closeResult : closeResults)
    {
        bool destroyed = false;
        RecordingStream* stream = MOXEL_NEW(RecordingStream, counted.Label(), &destroyed);
        ASSERT_NE(stream, nullptr);
        stream->closeResult = closeResult;
        FileEntry entry = MakeStreamFileEntry(counted.Label(), stream);
        EXPECT_EQ(counted.LiveAllocations(), 2); // the stream and the adapter
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(entry, kFileRead, 0));
        EXPECT_EQ(accessor.Close(), closeResult);
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(counted.LiveAllocations(), 0);
    }
}

TEST(FileStreamIOHandler, WithoutAnOpenStreamOrAnOwnerEveryOperationFails)
{
    RecordingStream stream;
    stream.readOnly = true;
    FileEntry entry = MakeStreamFileEntry(kMemFile, &stream, false);
    char buffer[4] = {};
    std::uint64_t count = 0;
    // Not opened yet: there is no stream in the entry to forward to.
    EXPECT_EQ(entry.GetSize(), 0u);
    EXPECT_FALSE(entry.io->Read(entry, 4, buffer, &count));
    EXPECT_TRUE(stream.calls.empty());
    // Path operations have no owner to go to.
    EXPECT_FALSE(entry.Exists());
    EXPECT_FALSE(entry.IsDirectory());
    EXPECT_FALSE(entry.Delete(true));
    EXPECT_FALSE(entry.CreateFile());
    FileEntry target;
    EXPECT_FALSE(entry.Move(target));

    // The stream's own refusal comes back unchanged.
    ASSERT_TRUE(entry.io->Open(entry, kFileReadWrite, 0));
    EXPECT_FALSE(entry.io->WriteAt(entry, 0, 4, buffer, &count));
    EXPECT_TRUE(entry.io->Close(entry));
    EXPECT_EQ(entry.io, nullptr);
    EXPECT_EQ(entry.GetSize(), 0u);
    FileAccessor accessor;
    EXPECT_FALSE(accessor.Open(entry, kFileRead, 0));
}

TEST(FileStreamIOHandler, AnEntryNeverOpenedIsReleasedByClosingIt)
{
    CountedLabel counted;
    bool destroyed = false;
    RecordingStream* stream = MOXEL_NEW(RecordingStream, counted.Label(), &destroyed);
    FileEntry entry = MakeStreamFileEntry(counted.Label(), stream);
    ASSERT_NE(entry.io, nullptr);
    EXPECT_TRUE(entry.io->Close(entry));
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(counted.LiveAllocations(), 0);
}
} // namespace
