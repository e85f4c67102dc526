#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Archive/ArchiveFileSystemHandler.h"
#include "Runtime/Archive/MemoryArchiveTable.h"
#include "Runtime/Archive/Tests/ArchiveReaderTestArchives.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/Memory/MemoryFileSystem.h"

using namespace archivetest;

namespace
{
std::string BuildArchive(const std::string& a, const std::string& b)
{
    TestArchive archive;
    archive.blocks.push_back({a + b, kCompressionLZ4, false, ""});
    archive.nodes.push_back({0, a.size(), "a/b"});
    archive.nodes.push_back({a.size(), b.size(), "second"});
    return archive.Build();
}
} // namespace

class MemoryArchiveTableTest : public ArchiveFixture
{
protected:
    // Reads a whole node through the handler, as a file opened by path; "<none>" when it cannot
    // be opened.
    std::string ReadThroughHandler(const char* path)
    {
        FileEntry entry;
        entry.Init(path, &m_Handler);
        FileAccessor file;
        if (!file.Open(entry, kFileRead, 0))
            return "<none>";
        std::string out(file.GetFileLength(), '\0');
        std::uint64_t read = 0;
        if (!out.empty() && (!file.Read(out.size(), out.data(), &read) || read != out.size()))
            return "<short>";
        return out;
    }

    bool MemoryFileExists(std::uint32_t id)
    {
        MemoryFileSystem* files = m_Table.GetMemoryFileSystem();
        if (files == nullptr)
            return false;
        FileEntry entry;
        entry.Init(MemoryArchiveTable::GetFileName(id).c_str(), files);
        return files->Exists(entry);
    }

    ArchiveFileSystemHandler m_Handler{"archive:/"};
    MemoryArchiveTable m_Table{m_Handler};
};

TEST_F(MemoryArchiveTableTest, MountedBufferServesItsNodesByPlainPath)
{
    const std::string a = MakePayload(3000, 1);
    const std::string b = MakePayload(500, 2);
    const std::string bytes = BuildArchive(a, b);
    ASSERT_TRUE(m_Table.Mount(bytes.data(), bytes.size(), false));
    EXPECT_TRUE(m_Handler.HasArchives());
    EXPECT_TRUE(MemoryFileExists(0));
    EXPECT_TRUE(ReadThroughHandler("a/b") == a);
    EXPECT_TRUE(ReadThroughHandler("/a/b") == a);
    EXPECT_TRUE(ReadThroughHandler("second") == b);
    EXPECT_EQ(ReadThroughHandler("missing"), "<none>");

    EXPECT_TRUE(m_Table.Unmount(bytes.data()));
    EXPECT_FALSE(MemoryFileExists(0));
    EXPECT_FALSE(m_Handler.HasArchives());
    EXPECT_EQ(ReadThroughHandler("a/b"), "<none>");
    EXPECT_FALSE(m_Table.Unmount(bytes.data()));
}

TEST_F(MemoryArchiveTableTest, IdsAreNeverReusedAndFailedMountsLeaveNothing)
{
    const std::string garbage = "this is not an archive at all";
    const std::string bytes = BuildArchive("x", "y");
    {
        LogCapture log;
        EXPECT_FALSE(m_Table.Mount(garbage.data(), garbage.size(), false));
        EXPECT_FALSE(log.Entries().empty());
        // An empty buffer gives an empty file, whose header cannot be read.
        EXPECT_FALSE(m_Table.Mount(bytes.data(), 0, true));
    }
    EXPECT_NE(m_Table.GetMemoryFileSystem(), nullptr);
    EXPECT_FALSE(MemoryFileExists(0));
    EXPECT_FALSE(MemoryFileExists(1));
    ASSERT_TRUE(m_Table.Mount(bytes.data(), bytes.size(), false));
    EXPECT_TRUE(MemoryFileExists(2));
    EXPECT_EQ(ReadThroughHandler("a/b"), "x");
}

TEST_F(MemoryArchiveTableTest, OneAddressIsMountedOnceAndEqualBuffersBothServe)
{
    const std::string first = BuildArchive("11", "first");
    std::string second = BuildArchive("22", "other");
    ASSERT_TRUE(m_Table.Mount(first.data(), first.size(), false));
    EXPECT_FALSE(m_Table.Mount(first.data(), first.size(), false));
    EXPECT_EQ(ReadThroughHandler("second"), "first");

    // The buffer mounted last serves the keys both give; unmounting it uncovers the first.
    ASSERT_TRUE(m_Table.Mount(second.data(), second.size(), false));
    EXPECT_EQ(ReadThroughHandler("second"), "other");
    EXPECT_TRUE(MemoryFileExists(0));
    EXPECT_FALSE(MemoryFileExists(1));
    EXPECT_TRUE(MemoryFileExists(2));
    EXPECT_TRUE(m_Table.Unmount(second.data()));
    EXPECT_TRUE(MemoryFileExists(0));
    EXPECT_FALSE(MemoryFileExists(2));
    EXPECT_EQ(ReadThroughHandler("second"), "first");
}

TEST_F(MemoryArchiveTableTest, OwnedBufferOutlivesTheMountWhileAFileReadsIt)
{
    const std::string a = MakePayload(2000, 3);
    const std::string bytes = BuildArchive(a, "tail");
    void* buffer = MOXEL_MALLOC(kMemFile, bytes.size());
    std::memcpy(buffer, bytes.data(), bytes.size());
    ASSERT_TRUE(m_Table.Mount(buffer, bytes.size(), true));

    FileEntry entry;
    entry.Init("a/b", &m_Handler);
    FileAccessor file;
    ASSERT_TRUE(file.Open(entry, kFileRead, 0));
    ASSERT_TRUE(m_Table.Unmount(buffer));
    // The open file keeps its reader, whose memory file keeps the buffer; closing frees it
    // (a leak or a double free shows under the address sanitizer).
    std::string out(a.size(), '\0');
    std::uint64_t read = 0;
    ASSERT_TRUE(file.Read(out.size(), out.data(), &read));
    EXPECT_TRUE(out == a);
    file.Close();
}

TEST_F(MemoryArchiveTableTest, UnmountAllLeavesTheHandlerEmpty)
{
    const std::string one = BuildArchive("1", "one");
    const std::string two = BuildArchive("2", "two");
    ASSERT_TRUE(m_Table.Mount(one.data(), one.size(), false));
    ASSERT_TRUE(m_Table.Mount(two.data(), two.size(), false));
    m_Table.UnmountAll();
    EXPECT_FALSE(m_Handler.HasArchives());
    EXPECT_FALSE(m_Table.Unmount(one.data()));
    EXPECT_FALSE(MemoryFileExists(0));
    EXPECT_FALSE(MemoryFileExists(1));
}

TEST(ArchiveHandlerMemoryArchives, HandlerServesAndOnDestructionReleasesItsMemoryArchives)
{
    const std::string a = MakePayload(2000, 3);
    const std::string bytes = BuildArchive(a, "tail");
    // Owned by the handler's table once mounted, and freed with it.
    void* owned = MOXEL_MALLOC(kMemFile, bytes.size());
    std::memcpy(owned, bytes.data(), bytes.size());
    {
        ArchiveFileSystemHandler handler("archive:/");
        ASSERT_TRUE(handler.MountMemoryArchive(owned, bytes.size(), true));
        EXPECT_FALSE(handler.MountMemoryArchive(owned, bytes.size(), true));
        FileEntry entry;
        entry.Init("a/b", &handler);
        EXPECT_TRUE(handler.Exists(entry));
        const std::string borrowedBytes = BuildArchive("x", "y");
        ASSERT_TRUE(handler.MountMemoryArchive(borrowedBytes.data(), borrowedBytes.size(), false));
        EXPECT_TRUE(handler.UnmountMemoryArchive(borrowedBytes.data()));
        EXPECT_FALSE(handler.UnmountMemoryArchive(borrowedBytes.data()));
        // The owned archive is still mounted when the handler goes: the sanitizer builds report
        // a leak or a use after free if the table does not release it first.
    }
}
