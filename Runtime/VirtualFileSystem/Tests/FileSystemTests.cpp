#include <string>

#include <gtest/gtest.h>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/VirtualFileSystem/FileEntry.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Tests/FileSystemTestFixture.h"

namespace
{
using FileSystemMountTest = FileSystemFixture;

TEST_F(FileSystemMountTest, NullAndDuplicateMountsAreRefusedAndUnmountSucceedsOnce)
{
    RecordingHandler archive("arc:/");
    EXPECT_FALSE(m_FileSystem->Mount(nullptr));
    EXPECT_TRUE(m_FileSystem->Mount(&archive));
    EXPECT_FALSE(m_FileSystem->Mount(&archive));
    EXPECT_EQ(m_FileSystem->FindHandler("arc:/x"), &archive);

    EXPECT_TRUE(m_FileSystem->Unmount(&archive));
    // A duplicate left in the list would still serve the path here.
    EXPECT_EQ(m_FileSystem->FindHandler("arc:/x"), m_Local);
    EXPECT_FALSE(m_FileSystem->Unmount(&archive));
    EXPECT_FALSE(m_FileSystem->Unmount(nullptr));
}

TEST_F(FileSystemMountTest, LastMountedClaimingHandlerWinsAndUnmountRestoresTheEarlierOne)
{
    RecordingHandler first("arc:/");
    RecordingHandler second("arc:/");
    RecordingHandler unrelated("zip:/");
    ASSERT_TRUE(m_FileSystem->Mount(&first));
    ASSERT_TRUE(m_FileSystem->Mount(&second));
    ASSERT_TRUE(m_FileSystem->Mount(&unrelated));

    {
        FileEntry entry("arc:/data/level.bin");
        EXPECT_EQ(entry.owner, &second);
        EXPECT_EQ(entry.io, &second);
    }
    // The newest handler is asked first and the search stops at the first claim.
    EXPECT_EQ(unrelated.claimedPaths.size(), 1u);
    EXPECT_EQ(second.claimedPaths.size(), 1u);
    EXPECT_TRUE(first.claimedPaths.empty());

    ASSERT_TRUE(m_FileSystem->Unmount(&second));
    FileEntry entry("arc:/data/level.bin");
    EXPECT_EQ(entry.owner, &first);
    ASSERT_TRUE(m_FileSystem->Unmount(&first));
    EXPECT_EQ(m_FileSystem->FindHandler("arc:/data/level.bin"), m_Local);
    EXPECT_EQ(m_FileSystem->FindHandler("zip:/a"), &unrelated);
    ASSERT_TRUE(m_FileSystem->Unmount(&unrelated));
}

TEST_F(FileSystemMountTest, UnmountKeepsTheOrderOfTheOthers)
{
    RecordingHandler a("p:/");
    RecordingHandler b("p:/");
    RecordingHandler c("p:/");
    ASSERT_TRUE(m_FileSystem->Mount(&a));
    ASSERT_TRUE(m_FileSystem->Mount(&b));
    ASSERT_TRUE(m_FileSystem->Mount(&c));
    ASSERT_TRUE(m_FileSystem->Unmount(&b));
    EXPECT_EQ(m_FileSystem->FindHandler("p:/x"), &c);
    ASSERT_TRUE(m_FileSystem->Unmount(&c));
    EXPECT_EQ(m_FileSystem->FindHandler("p:/x"), &a);
    ASSERT_TRUE(m_FileSystem->Unmount(&a));
}

TEST_F(FileSystemMountTest, MemoryFileSystemIsMountedWhileAcquired)
{
    EXPECT_EQ(m_FileSystem->FindHandler("mem:/a"), m_Local);
    EXPECT_EQ(m_FileSystem->AcquireMemoryFileSystem(), m_Memory);
    EXPECT_EQ(m_FileSystem->AcquireMemoryFileSystem(), m_Memory);
    EXPECT_EQ(m_FileSystem->FindHandler("mem:/a"), m_Memory);
    m_FileSystem->ReleaseMemoryFileSystem();
    EXPECT_EQ(m_FileSystem->FindHandler("mem:/a"), m_Memory);
    m_FileSystem->ReleaseMemoryFileSystem();
    EXPECT_EQ(m_FileSystem->FindHandler("mem:/a"), m_Local);

    // An unbalanced release drives the count below zero without unmounting anything; the next
    // acquire mounts again because the count was not above zero.
    m_FileSystem->ReleaseMemoryFileSystem();
    EXPECT_EQ(m_FileSystem->FindHandler("mem:/a"), m_Local);
    m_FileSystem->AcquireMemoryFileSystem();
    EXPECT_EQ(m_FileSystem->FindHandler("mem:/a"), m_Memory);
    EXPECT_TRUE(m_FileSystem->Unmount(m_Memory));
}

using FileSystemPathTest = FileSystemFixture;

TEST_F(FileSystemPathTest, AbsolutePathsAskMountedHandlersThenTheLocalHandler)
{
    RecordingHandler archive("arc:/");
    ASSERT_TRUE(m_FileSystem->Mount(&archive));
    FileSystem::SetCurrentDirectory("/game/data");

    EXPECT_TRUE(m_FileSystem->IsAbsolute("arc:/x"));
    EXPECT_STREQ(m_FileSystem->ToAbsolute("arc:/x").c_str(), "arc:/x");
    EXPECT_TRUE(m_FileSystem->IsAbsolute("/etc"));
    EXPECT_FALSE(m_FileSystem->IsAbsolute("levels/a"));
    EXPECT_FALSE(m_FileSystem->IsAbsolute(nullptr));
    EXPECT_STREQ(m_FileSystem->ToAbsolute("/etc/x").c_str(), "/etc/x");
    EXPECT_STREQ(m_FileSystem->ToAbsolute("levels/a").c_str(), "/game/data/levels/a");

    // With no current directory a relative path stays relative.
    FileSystem::SetCurrentDirectory("");
    EXPECT_STREQ(m_FileSystem->ToAbsolute("levels/a").c_str(), "levels/a");
    ASSERT_TRUE(m_FileSystem->Unmount(&archive));
}

TEST_F(FileSystemPathTest, CurrentDirectoryAndApplicationFolderKeepWhatFitsAndRefuseLongerPaths)
{
    EXPECT_STREQ(FileSystem::SetCurrentDirectory("/first").c_str(), "");
    EXPECT_STREQ(FileSystem::SetCurrentDirectory("/second").c_str(), "/first");
    EXPECT_STREQ(FileSystem::GetCurrentDirectory().c_str(), "/second");

    const std::string longest = "/" + std::string(kFileMaxPathLength - 1, 'd');
    EXPECT_STREQ(FileSystem::SetCurrentDirectory(longest.c_str()).c_str(), "/second");
    EXPECT_EQ(std::string(FileSystem::GetCurrentDirectory().c_str()), longest);

    const std::string tooLong = longest + "x";
    {
        LogCapture capture;
        EXPECT_EQ(std::string(FileSystem::SetCurrentDirectory(tooLong.c_str()).c_str()), longest);
        FileSystem::SetApplicationFolder(tooLong.c_str());
        const auto entries = capture.Entries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_NE(entries[0].message.find("current directory"), std::string::npos);
        EXPECT_NE(entries[1].message.find("application folder"), std::string::npos);
        EXPECT_EQ(entries[0].logType, kLogTypeError);
    }
    EXPECT_EQ(std::string(FileSystem::GetCurrentDirectory().c_str()), longest);

    FileSystem::SetApplicationFolder("/opt/game/player");
    EXPECT_STREQ(m_FileSystem->GetApplicationFolder().c_str(), "/opt/game/player");
    // The copy defaults to the application folder; the unset folders default to empty.
    EXPECT_STREQ(m_FileSystem->GetApplicationFolderCopy().c_str(), "/opt/game/player");
    EXPECT_STREQ(m_FileSystem->GetApplicationContentsFolder().c_str(), "contents");
    EXPECT_STREQ(m_FileSystem->GetUserDataFolder().c_str(), "");
    std::uint64_t bytes = 7;
    EXPECT_FALSE(m_FileSystem->GetAvailableDiskSpace("/", &bytes));
}

TEST_F(FileSystemPathTest, CreateDirectoryRecursiveCreatesEveryLevelInOrder)
{
    struct Case
    {
        const char* path;
        bool wholePathSucceeds;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"/a/b/c", false, {"/a/b/c", "/a", "/a/b", "/a/b/c"}},
        {"/a/b/c", true, {"/a/b/c"}},
        {"x/y", false, {"x", "x/y"}},
        {"x//y/", false, {"x", "x/y"}},
        {"", false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        m_Local->createdDirectories.clear();
        m_Local->createDirectoryResult = c.wholePathSucceeds;
        // Failed levels (usually existing ones) do not make the whole operation fail.
        EXPECT_TRUE(m_FileSystem->CreateDirectoryRecursive(c.path));
        EXPECT_EQ(m_Local->createdDirectories, c.expected);
    }
}

TEST_F(FileSystemPathTest, DeleteAndEnumerateGoThroughTheHandlerThatServesThePath)
{
    RecordingHandler archive("arc:/");
    ASSERT_TRUE(m_FileSystem->Mount(&archive));
    archive.files["arc:/dir/one"] = "1";
    archive.files["arc:/dir/two"] = "2";

    EXPECT_TRUE(m_FileSystem->Delete("arc:/dir/one", false));
    EXPECT_FALSE(m_FileSystem->DeleteRecursive("arc:/dir/missing"));
    EXPECT_EQ(archive.deleted, (std::vector<std::string>{"arc:/dir/one", "arc:/dir/missing(recursive)"}));
    EXPECT_TRUE(m_Local->deleted.empty());

    dynamic_array<DirectoryEntry> listing(kMemDynamicArray);
    EXPECT_TRUE(m_FileSystem->Enumerate("arc:/dir\\sub", listing, true, 0));
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_STREQ(listing[0].path, "arc:/dir/two");
    // The path reaches the handler unconverted, and the context starts at zero.
    EXPECT_EQ(archive.enumerated, std::vector<std::string>{"arc:/dir\\sub"});
    EXPECT_EQ(archive.enumerateContexts, std::vector<std::uint64_t>{0});
    EXPECT_EQ(archive.binds, archive.releases);

    // A cut path would list another directory: it is refused without asking a handler.
    const std::string tooLong = "arc:/" + std::string(kFileMaxPathLength, 'p');
    EXPECT_FALSE(m_FileSystem->EnumerateShallow(tooLong.c_str(), listing, 0));
    EXPECT_EQ(archive.enumerated.size(), 1u);
    EXPECT_EQ(listing.size(), 1u);
    ASSERT_TRUE(m_FileSystem->Unmount(&archive));
}

TEST(FileSystemLifetimeTest, CreateOwnsItsHandlersButNotMountedOnes)
{
    ASSERT_FALSE(HasFileSystem());
    bool localDestroyed = false;
    bool memoryDestroyed = false;
    bool mountedDestroyed = false;
    RecordingHandler mounted("arc:/", &mountedDestroyed);
    FileSystem* fileSystem =
        CreateFileSystem(MOXEL_NEW(RecordingLocalHandler, kMemFile, &localDestroyed),
                         MOXEL_NEW(RecordingHandler, kMemFile, "mem:/", &memoryDestroyed));
    ASSERT_NE(fileSystem, nullptr);
    EXPECT_TRUE(HasFileSystem());
    EXPECT_EQ(GetFileSystem(), fileSystem);
    EXPECT_EQ(fileSystem->GetMemoryLabel(), kMemFile);
    EXPECT_EQ(fileSystem->GetDefaultHandler(), fileSystem->GetLocalHandler());
    ASSERT_TRUE(fileSystem->Mount(&mounted));

    {
        LogCapture capture;
        RecordingLocalHandler second;
        EXPECT_EQ(CreateFileSystem(&second, nullptr), nullptr);
        ASSERT_EQ(capture.Entries().size(), 1u);
        EXPECT_EQ(capture.Entries()[0].logType, kLogTypeError);
    }
    EXPECT_EQ(GetFileSystem(), fileSystem);

    DestroyFileSystem();
    EXPECT_FALSE(HasFileSystem());
    EXPECT_EQ(GetFileSystem(), nullptr);
    EXPECT_TRUE(localDestroyed);
    EXPECT_TRUE(memoryDestroyed);
    EXPECT_FALSE(mountedDestroyed);
    DestroyFileSystem();

    LogCapture capture;
    EXPECT_EQ(CreateFileSystem(nullptr, nullptr), nullptr);
    EXPECT_EQ(capture.Entries().size(), 1u);
    EXPECT_FALSE(HasFileSystem());
}

TEST(FileSystemLifetimeTest, EntriesStayUnboundWithoutAFileSystem)
{
    ASSERT_FALSE(HasFileSystem());
    FileEntry entry("/tmp");
    EXPECT_STREQ(entry.GetPath(), "/tmp");
    EXPECT_EQ(entry.owner, nullptr);
    EXPECT_FALSE(entry.Exists());
}
} // namespace
