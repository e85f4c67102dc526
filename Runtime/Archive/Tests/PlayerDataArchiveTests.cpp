#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Archive/ArchiveFileSystemHandler.h"
#include "Runtime/Archive/PlayerDataArchive.h"
#include "Runtime/Archive/Tests/MountedArchiveFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/VirtualFileSystem/ChainFileSystem.h"

namespace
{
class PlayerDataArchiveTest : public MountedArchiveFixture
{
protected:
    void SetUp() override
    {
        MountedArchiveFixture::SetUp();
        ASSERT_TRUE(m_Folder.MakeDirectory("Data"));
        m_DataFolder = m_Folder / "Data";
        m_ArchivePath = m_DataFolder + "/data.moxel3d";
    }

    bool Load()
    {
        return LoadPlayerDataArchive(core::string(m_DataFolder.c_str()), core::string(m_ArchivePath.c_str()));
    }

    std::string m_DataFolder;
    std::string m_ArchivePath;
};

TEST_F(PlayerDataArchiveTest, MissingArchiveLeavesTheLocalFiles)
{
    ASSERT_TRUE(m_Folder.MakeFile("Data/level0", "loose"));
    LogCapture log;
    EXPECT_FALSE(Load());
    EXPECT_NE(log.Output().find("Player data archive not found at `" + m_ArchivePath +
                                "`, using local filesystem\n"),
              std::string::npos)
        << log.Output();
    EXPECT_EQ(GetPlayerDataArchiveHandler(), nullptr);
    EXPECT_EQ(GetFileSystem()->FindHandler((m_DataFolder + "/level0").c_str()),
              GetFileSystem()->GetLocalHandler());
    EXPECT_EQ(ReadAll(m_DataFolder + "/level0"), "loose");
}

TEST_F(PlayerDataArchiveTest, ArchiveNodesWinOverLooseFilesOfTheSameName)
{
    const std::string level = PatternBytes(2000, 9);
    WriteArchive("Data/data.moxel3d", {{"globalgamemanagers", "managers"}, {"level0", level}});
    ASSERT_TRUE(m_Folder.MakeFile("Data/level0", "loose level"));
    ASSERT_TRUE(m_Folder.MakeFile("Data/Only-Loose.txt", "only on disk"));

    ASSERT_TRUE(Load());
    ASSERT_NE(GetPlayerDataArchiveHandler(), nullptr);
    EXPECT_EQ(GetFileSystem()->GetDataArchiveHandler(), GetPlayerDataArchiveHandler());
    // The chain is the default handler, not a mount.
    FileSystemHandler* chain = GetFileSystem()->FindHandler((m_DataFolder + "/level0").c_str());
    ASSERT_NE(chain, nullptr);
    EXPECT_STREQ(chain->GetName(), "Chain");
    EXPECT_EQ(chain, GetFileSystem()->GetDefaultHandler());

    struct Case
    {
        std::string path;
        std::string contents;
    };
    const Case cases[] = {
        {m_DataFolder + "/level0", level},
        {m_DataFolder + "/globalgamemanagers", "managers"},
        {m_DataFolder + "/Only-Loose.txt", "only on disk"},
        // Loose files keep their case-insensitive names inside the chain.
        {m_DataFolder + "/ONLY-LOOSE.TXT", "only on disk"},
        {m_DataFolder + "/missing", "<unreadable>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadAll(c.path), c.contents) << c.path;

    FileEntry level0((m_DataFolder + "/level0").c_str());
    EXPECT_TRUE(level0.Exists());
    EXPECT_EQ(level0.GetSize(), 2000u);
    FileAccessor file;
    ASSERT_TRUE(file.Open(level0, kFileRead, 0));
    EXPECT_EQ(file.GetEntry().owner, GetPlayerDataArchiveHandler());

    // Writing is not something the archive does: the disk takes it.
    FileAccessor writer;
    ASSERT_TRUE(writer.OpenPath((m_DataFolder + "/level0").c_str(), kFileWrite, 0));
    EXPECT_EQ(writer.GetEntry().owner, GetFileSystem()->GetLocalHandler());

    // The data folder lists the archive's nodes first, then the disk's files.
    dynamic_array<DirectoryEntry> listing;
    ASSERT_TRUE(GetFileSystem()->Enumerate(m_DataFolder.c_str(), listing, false, 0));
    ASSERT_GE(listing.size(), 2u);
    EXPECT_STREQ(listing[0].path, (m_DataFolder + "/globalgamemanagers").c_str());
    EXPECT_STREQ(listing[1].path, (m_DataFolder + "/level0").c_str());
    EXPECT_EQ(listing.size(), 2u + 3u); // and data.moxel3d, level0, Only-Loose.txt from the disk
}

TEST_F(PlayerDataArchiveTest, DamagedArchiveFallsBackToTheLooseFiles)
{
    ASSERT_TRUE(m_Folder.MakeFile("Data/data.moxel3d", "this is not an archive"));
    ASSERT_TRUE(m_Folder.MakeFile("Data/level0", "loose"));
    LogCapture log;
    EXPECT_FALSE(Load());
    EXPECT_NE(log.Output().find("Failed to install Player data archive: " + m_ArchivePath + "!"),
              std::string::npos)
        << log.Output();
    EXPECT_EQ(ReadAll(m_DataFolder + "/level0"), "loose");
}

TEST_F(PlayerDataArchiveTest, SecondInstallationMountsNothingNew)
{
    WriteArchive("Data/data.moxel3d", {{"level0", "archived"}});
    ASSERT_TRUE(Load());
    ArchiveFileSystemHandler* handler = GetPlayerDataArchiveHandler();
    LogCapture log;
    EXPECT_FALSE(Load());
    EXPECT_NE(log.Output().find("Failed to install Player data archive: "), std::string::npos)
        << log.Output();
    EXPECT_EQ(GetPlayerDataArchiveHandler(), handler);
    EXPECT_EQ(ReadAll(m_DataFolder + "/level0"), "archived");
}

TEST_F(PlayerDataArchiveTest, HandlersMountedEarlierStillComeFirst)
{
    // A patch archive mounted over a folder of the data folder before the data archive is
    // installed keeps serving it; the data archive serves the rest, the disk what neither has.
    WriteArchive("Data/data.moxel3d", {{"level0", "archived"}, {"patch/level1", "archived one"}});
    ASSERT_TRUE(m_Folder.MakeDirectory("patches"));
    const std::string patchPath = WriteArchive("patches/patch.archive", {{"level1", "patched one"}});
    ASSERT_TRUE(m_Folder.MakeFile("Data/loose.txt", "loose"));
    ArchiveFileSystemHandler* patch =
        MOXEL_NEW(ArchiveFileSystemHandler, kMemFile, (m_DataFolder + "/patch").c_str());
    FileEntry patchFile;
    patchFile.Init(patchPath.c_str(), GetFileSystem()->GetLocalHandler());
    ASSERT_TRUE(patch->MountArchiveFile(patchFile, nullptr));
    ASSERT_TRUE(GetFileSystem()->Mount(patch));

    ASSERT_TRUE(Load());
    EXPECT_EQ(ReadAll(m_DataFolder + "/patch/level1"), "patched one");
    EXPECT_EQ(GetFileSystem()->FindHandler((m_DataFolder + "/patch/level1").c_str()), patch);
    EXPECT_EQ(ReadAll(m_DataFolder + "/level0"), "archived");
    EXPECT_EQ(ReadAll(m_DataFolder + "/loose.txt"), "loose");

    EXPECT_TRUE(GetFileSystem()->Unmount(patch));
    MOXEL_DELETE(patch, kMemFile);
    EXPECT_EQ(ReadAll(m_DataFolder + "/patch/level1"), "archived one");
}
} // namespace
