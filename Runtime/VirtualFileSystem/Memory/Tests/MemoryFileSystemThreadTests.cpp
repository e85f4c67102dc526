#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/VirtualFileSystem/Memory/Tests/MemoryFileSystemFixture.h"

namespace
{
using MemoryFileSystemThreads = MemoryFileSystemFixture;

// Threads that each keep their own files while listing, copying and deleting in one tree.
TEST_F(MemoryFileSystemThreads, ThreadsWorkOnTheirOwnFilesInOneTree)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 40;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [this, t, &mismatches]
            {
                const std::string folder = "mem:/T" + std::to_string(t);
                FileEntry(folder.c_str()).CreateDirectory();
                for (int round = 0; round < kRounds; ++round)
                {
                    const std::string file = folder + "/file" + std::to_string(round);
                    const std::string copy = folder + "/copy" + std::to_string(round);
                    const std::string text =
                        "thread " + std::to_string(t) + " round " + std::to_string(round);
                    if (!WriteFile(file.c_str(), text) || ReadFile(file.c_str()) != text)
                        ++mismatches;
                    FileEntry source(file.c_str());
                    FileEntry destination(copy.c_str());
                    if (!m_Memory->CopyFile(source, destination) || ReadFile(copy.c_str()) != text)
                        ++mismatches;
                    dynamic_array<DirectoryEntry> listing;
                    FileEntry root("mem:/");
                    m_Memory->Enumerate(root, listing, true, nullptr, 0);
                    if (!source.Delete(false))
                        ++mismatches;
                }
                FileEntry(folder.c_str()).Delete(true);
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_TRUE(m_Memory->HasOnlyRoot());
}

// One writer appends to a file that readers open, read and map while it grows.
TEST_F(MemoryFileSystemThreads, ReadersAndMappersShareAFileWithItsWriter)
{
    ASSERT_TRUE(WriteFile("mem:/log", ""));
    FileAccessor reader;
    ASSERT_TRUE(reader.OpenPath("mem:/log", kFileRead, 0));
    constexpr int kLines = 300;
    std::atomic<bool> done{false};
    std::thread writer(
        [&]
        {
            FileAccessor accessor;
            ASSERT_TRUE(accessor.OpenPath("mem:/log", kFileAppend, 0));
            for (int i = 0; i < kLines; ++i)
                accessor.Write(8, "01234567", nullptr);
            accessor.Close();
            done = true;
        });
    std::thread mapper(
        [&]
        {
            while (!done)
            {
                void* view = nullptr;
                std::uint64_t size = 0;
                if (!m_Memory->MapFile("mem:/log", &view, &size))
                    continue;
                if (size != 0 && static_cast<const char*>(view)[size - 1] != '7')
                    ADD_FAILURE() << "a mapped view ends inside a write";
                m_Memory->UnmapFile("mem:/log", view);
            }
        });
    std::thread asker(
        [&]
        {
            FileEntry entry("mem:/log");
            while (!done)
            {
                entry.GetSize();
                entry.IsLocked();
            }
        });

    // The reader opened before the writer follows the file as it grows.
    std::uint64_t total = 0;
    char buffer[64];
    while (total < kLines * 8u)
    {
        std::uint64_t count = 0;
        ASSERT_TRUE(reader.Read(sizeof(buffer), buffer, &count));
        total += count;
        if (count == 0 && done && reader.GetFileLength() == total)
            break;
    }
    writer.join();
    mapper.join();
    asker.join();
    EXPECT_EQ(total, kLines * 8u);
    EXPECT_EQ(ReadFile("mem:/log").size(), kLines * 8u);
}
} // namespace
