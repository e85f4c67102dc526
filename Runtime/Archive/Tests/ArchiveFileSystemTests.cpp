#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Archive/ArchiveFileSystem.h"
#include "Runtime/Archive/ArchiveFileSystemHandler.h"
#include "Runtime/Archive/Tests/MountedArchiveFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class ArchiveFileSystemTest : public MountedArchiveFixture
{
protected:
    void SetUp() override
    {
        MountedArchiveFixture::SetUp();
        m_Archives = MOXEL_NEW(ArchiveFileSystem, kMemFile, "archive:/");
    }

    void TearDown() override
    {
        // The instance unmounts itself when it goes, before the file system does.
        MOXEL_DELETE(m_Archives, kMemFile);
        m_Archives = nullptr;
        MountedArchiveFixture::TearDown();
    }

    bool IsServing() { return GetFileSystem()->FindHandler("archive:/any") == m_Archives; }

    static core::string Str(const std::string& text) { return core::string(text.c_str()); }

    ArchiveFileSystem* m_Archives = nullptr;
};

TEST_F(ArchiveFileSystemTest, ClaimsOnlyItsPrefix)
{
    struct Case
    {
        const char* path;
        bool claimed;
        const char* relative;
        const char* absolute;
    };
    const Case cases[] = {
        {"archive:/CAB-x/a", true, "CAB-x/a", "archive:/CAB-x/a"},
        {"archive://a", true, "a", "archive://a"},
        {"archive:/", true, "", "archive:/"},
        {"Archive:/a", false, "Archive:/a", "archive:/Archive:/a"},
        {"archive:", false, "archive:", "archive:/archive:"},
        {"a/b", false, "a/b", "archive:/a/b"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(m_Archives->ClaimsPath(c.path), c.claimed) << c.path;
        EXPECT_EQ(m_Archives->IsAbsolute(c.path), c.claimed) << c.path;
        EXPECT_STREQ(m_Archives->GetRelativePath(c.path), c.relative) << c.path;
        EXPECT_STREQ(m_Archives->ToAbsolute(c.path).c_str(), c.absolute) << c.path;
    }
    EXPECT_STREQ(m_Archives->GetName(), "ArchiveRedirect");
}

TEST_F(ArchiveFileSystemTest, MountedReadersServeTheirFilesAndTheHandlerLeavesWhenIdle)
{
    const std::string level = PatternBytes(700, 7);
    const std::string path = WriteArchive("bundle.moxel", {{"level0", level}, {"sharedassets0", "shared"}});
    ArchiveStorageReader* reader = OpenReader(path, "CAB-1/");
    ASSERT_NE(reader, nullptr);

    m_Archives->RemoveArchive(reader);
    EXPECT_FALSE(m_Archives->IsMounted());
    EXPECT_FALSE(IsServing());

    EXPECT_TRUE(m_Archives->MountArchive(reader));
    EXPECT_TRUE(m_Archives->IsMounted());
    EXPECT_TRUE(IsServing());
    EXPECT_EQ(ReadAll("archive:/CAB-1/level0"), level);
    EXPECT_EQ(ReadAll("archive:/CAB-1/sharedassets0"), "shared");
    FileEntry entry("archive:/CAB-1/level0");
    EXPECT_EQ(entry.owner, m_Archives->GetArchiveHandler());
    EXPECT_TRUE(entry.Exists());
    EXPECT_EQ(entry.GetSize(), 700u);
    dynamic_array<DirectoryEntry> listing;
    // CAB-1 is a key prefix, not a folder node.
    EXPECT_FALSE(GetFileSystem()->Enumerate("archive:/CAB-1", listing, false, 0));
    EXPECT_EQ(listing.size(), 0u);
    EXPECT_TRUE(GetFileSystem()->Enumerate("archive:/", listing, true, 0));
    ASSERT_EQ(listing.size(), 2u);
    // Listed paths open again as they are.
    EXPECT_STREQ(listing[0].path, "archive:/CAB-1/level0");
    EXPECT_EQ(ReadAll(listing[1].path), "shared");

    // A reader mounted twice stays served until it is removed twice.
    EXPECT_TRUE(m_Archives->MountArchive(reader));
    m_Archives->RemoveArchive(reader);
    EXPECT_TRUE(IsServing());
    EXPECT_EQ(ReadAll("archive:/CAB-1/sharedassets0"), "shared");
    m_Archives->RemoveArchive(reader);
    EXPECT_FALSE(m_Archives->IsMounted());
    EXPECT_FALSE(IsServing());
    reader->Release();
}

TEST_F(ArchiveFileSystemTest, ArchiveFilesMountByPath)
{
    const std::string path = WriteArchive("file.moxel", {{"a", "from file"}});
    {
        LogCapture log;
        EXPECT_FALSE(m_Archives->MountArchiveFile(Str(m_Folder / "missing.moxel")));
        EXPECT_FALSE(log.Entries().empty());
    }
    // A failed first mount leaves the handler out of the file system.
    EXPECT_FALSE(m_Archives->IsMounted());

    ASSERT_TRUE(m_Archives->MountArchiveFile(Str(path)));
    EXPECT_FALSE(m_Archives->MountArchiveFile(Str(path)));
    EXPECT_TRUE(m_Archives->IsMounted());
    EXPECT_EQ(ReadAll("archive:/a"), "from file");
    m_Archives->UnmountArchiveFile(Str(path));
    EXPECT_FALSE(m_Archives->IsMounted());
    EXPECT_EQ(ReadAll("archive:/a"), "<unreadable>");
}

TEST_F(ArchiveFileSystemTest, RedirectsServeOtherPaths)
{
    ASSERT_TRUE(m_Folder.MakeFile("loose.bin", "loose bytes"));
    const std::string loose = m_Folder / "loose.bin";
    const std::string archive = WriteArchive("bundle.moxel", {{"real", "node bytes"}});

    ASSERT_TRUE(m_Archives->AddRedirect(Str("archive:/a"), Str(loose)));
    EXPECT_TRUE(m_Archives->IsMounted());
    ASSERT_TRUE(m_Archives->AddRedirect(Str("x/y"), Str(loose)));
    // Before any archive is mounted, paths that are not redirected go to the local handler.
    FileEntry plain("archive:/not-redirected");
    EXPECT_EQ(plain.owner, GetFileSystem()->GetLocalHandler());

    ASSERT_TRUE(m_Archives->MountArchiveFile(Str(archive)));
    // Redirect to another redirect, and to an archive node.
    ASSERT_TRUE(m_Archives->AddRedirect(Str("archive:/b"), Str("archive:/a")));
    ASSERT_TRUE(m_Archives->AddRedirect(Str("archive:/c"), Str("archive:/real")));

    struct Case
    {
        const char* path;
        std::string contents;
    };
    const Case cases[] = {
        {"archive:/a", "loose bytes"},     {"archive://a", "loose bytes"}, {"archive:/x/y", "loose bytes"},
        {"archive:/b", "loose bytes"},     {"archive:/c", "node bytes"},   {"archive:/real", "node bytes"},
        {"archive:/nope", "<unreadable>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadAll(c.path), c.contents) << c.path;
    FileEntry redirected("archive:/a");
    EXPECT_STREQ(redirected.path, loose.c_str());
    EXPECT_EQ(redirected.owner, GetFileSystem()->GetLocalHandler());
    // Not redirected: bound to the archive handler whether or not a node exists.
    FileEntry unknown("archive:/nope");
    EXPECT_EQ(unknown.owner, m_Archives->GetArchiveHandler());

    // A later redirect of the same path replaces the target.
    ASSERT_TRUE(m_Archives->AddRedirect(Str("archive:/a"), Str("archive:/real")));
    EXPECT_EQ(ReadAll("archive:/b"), "node bytes");
    m_Archives->RemoveRedirect(Str("archive:/a"));
    EXPECT_EQ(ReadAll("archive:/a"), "<unreadable>");
}

TEST_F(ArchiveFileSystemTest, RedirectCyclesAndDeepChainsAreRefused)
{
    ASSERT_TRUE(m_Folder.MakeFile("end.bin", "end"));
    // r0 -> r1 -> ... -> r8 -> end.bin: from r1 eight redirects lead to the file, from r0 nine
    // are one too many.
    for (int i = 0; i < ArchiveFileSystem::kMaxRedirectDepth; ++i)
    {
        const std::string target = "archive:/r" + std::to_string(i + 1);
        ASSERT_TRUE(m_Archives->AddRedirect(Str("archive:/r" + std::to_string(i)), Str(target)));
    }
    ASSERT_TRUE(m_Archives->AddRedirect(Str("archive:/r8"), Str(m_Folder / "end.bin")));
    EXPECT_EQ(ReadAll("archive:/r1"), "end");

    ASSERT_TRUE(m_Archives->AddRedirect(Str("archive:/loop-a"), Str("archive:/loop-b")));
    ASSERT_TRUE(m_Archives->AddRedirect(Str("archive:/loop-b"), Str("archive://loop-a")));
    const char* refused[] = {"archive:/r0", "archive:/loop-a"};
    for (const char* path : refused)
    {
        LogCapture log;
        FileEntry entry(path);
        EXPECT_EQ(entry.owner, nullptr) << path;
        EXPECT_EQ(entry.error, kFileErrorOther) << path;
        ASSERT_EQ(log.Entries().size(), 1u) << path;
        EXPECT_NE(log.Entries()[0].message.find(path), std::string::npos) << log.Entries()[0].message;
    }
}

TEST_F(ArchiveFileSystemTest, RedirectsThatCannotBeKeptAreRefused)
{
    const std::string tooLong(kFileMaxPathLength + 1, 'a');
    struct Case
    {
        std::string path;
        std::string target;
    };
    const Case cases[] = {
        {"archive:/", "/x"}, {"archive:///", "/x"},      {"archive:/<>", "/x"},
        {"", "/x"},          {"archive:/fine", tooLong},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(m_Archives->AddRedirect(Str(c.path), Str(c.target))) << c.path;
        EXPECT_EQ(log.Entries().size(), 1u) << c.path;
    }
    EXPECT_FALSE(m_Archives->IsMounted());
    // The longest path that fits is kept whole.
    const std::string longest = "/" + std::string(kFileMaxPathLength - 1, 'b');
    ASSERT_TRUE(m_Archives->AddRedirect(Str("archive:/long"), Str(longest)));
    FileEntry entry("archive:/long");
    EXPECT_EQ(std::string(entry.path), longest);
}

TEST_F(ArchiveFileSystemTest, RedirectsKeepTheHandlerMounted)
{
    const std::string path = WriteArchive("bundle.moxel", {{"a", "x"}});
    ArchiveStorageReader* reader = OpenReader(path, "");
    ASSERT_NE(reader, nullptr);

    // Only redirects so far: no archive handler, so removing them keeps the handler mounted.
    ASSERT_TRUE(m_Archives->AddRedirect(Str("archive:/r"), Str("/tmp")));
    m_Archives->RemoveRedirect(Str("archive:/r"));
    EXPECT_TRUE(m_Archives->IsMounted());

    ASSERT_TRUE(m_Archives->MountArchive(reader));
    ASSERT_TRUE(m_Archives->AddRedirect(Str("archive:/r"), Str("/tmp")));
    m_Archives->RemoveArchive(reader);
    EXPECT_TRUE(m_Archives->IsMounted());
    m_Archives->RemoveRedirect(Str("archive:/not-there"));
    EXPECT_TRUE(m_Archives->IsMounted());
    m_Archives->RemoveRedirect(Str("r"));
    EXPECT_FALSE(m_Archives->IsMounted());
    EXPECT_FALSE(IsServing());
    reader->Release();
}

// Loading threads bind paths while the main thread mounts, removes and redirects.
TEST_F(ArchiveFileSystemTest, BindingWhileMountingAndRedirecting)
{
    ASSERT_TRUE(m_Folder.MakeFile("loose.bin", "loose"));
    const std::string loose = m_Folder / "loose.bin";
    const std::string path = WriteArchive("bundle.moxel", {{"n", "node"}});
    ArchiveStorageReader* reader = OpenReader(path, "");
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(m_Archives->MountArchive(reader));

    std::atomic<bool> failed{false};
    std::vector<std::thread> binders;
    for (int t = 0; t < 3; ++t)
    {
        binders.emplace_back(
            [&]
            {
                for (int i = 0; i < 100; ++i)
                {
                    if (ReadAll("archive:/n") != "node")
                        failed = true;
                    const std::string r = ReadAll("archive:/r");
                    if (r != "loose" && r != "<unreadable>")
                        failed = true;
                }
            });
    }
    for (int i = 0; i < 50; ++i)
    {
        m_Archives->AddRedirect(Str("archive:/r"), Str(loose));
        m_Archives->MountArchive(reader);
        m_Archives->RemoveRedirect(Str("archive:/r"));
        m_Archives->RemoveArchive(reader);
    }
    for (std::thread& thread : binders)
        thread.join();
    EXPECT_FALSE(failed);
    m_Archives->RemoveArchive(reader);
    EXPECT_FALSE(m_Archives->IsMounted());
    reader->Release();
}

TEST(ArchiveFileSystemInstance, CreatedOnceWhateverThreadAsksFirst)
{
    std::atomic<ArchiveFileSystem*> seen[4] = {};
    std::vector<std::thread> threads;
    for (auto& slot : seen)
        threads.emplace_back([&slot] { slot = GetArchiveFileSystem(); });
    for (std::thread& thread : threads)
        thread.join();
    ArchiveFileSystem* instance = GetArchiveFileSystem();
    ASSERT_NE(instance, nullptr);
    for (auto& slot : seen)
        EXPECT_EQ(slot.load(), instance);
    EXPECT_TRUE(instance->ClaimsPath("archive:/x"));
    EXPECT_FALSE(instance->IsMounted());
}
} // namespace
