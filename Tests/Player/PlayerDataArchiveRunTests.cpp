// Runs the player on a game shipped as one data archive: the data folder holds "data.moxel3d" in
// place of its serialized files, beside what the scripting runtime reads from the disk itself
// (its libraries, configuration and assemblies) and "boot.config", which is read before the
// archive is mounted. The archive is written with the engine's archive writer.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Archive/ArchiveStorageFormat.h"
#include "Runtime/Archive/ArchiveStorageWriter.h"
#include "Runtime/VirtualFileSystem/Compression/Compressor.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Local/PlayerLocalFileSystem.h"
#include "Tests/Support/PlayerRunFolder.h"

namespace
{
using namespace playerrun;

bool IsDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* directory = opendir(folder.c_str()))
    {
        while (const dirent* entry = readdir(directory))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        closedir(directory);
    }
    return names;
}

class PlayerDataArchiveRunTest : public PlayerRunFolder
{
protected:
    void SetUp() override
    {
        PlayerRunFolder::SetUp();
        ASSERT_NE(CreateFileSystem(MOXEL_NEW(PlayerLocalFileSystem, kMemFile), nullptr), nullptr);
    }
    void TearDown() override
    {
        DestroyFileSystem();
        PlayerRunFolder::TearDown();
    }

    // Moves every file of the data folder below relative (sub-folders as directory nodes) into the
    // writer's current block, except what the runtime or the start reads from the disk.
    void PackFolder(ArchiveStorageWriter& writer, const std::string& data, const std::string& relative)
    {
        const std::string folder = relative.empty() ? data : data + "/" + relative;
        for (const std::string& name : FolderEntries(folder))
        {
            const std::string node = relative.empty() ? name : relative + "/" + name;
            if (node == "data.moxel3d" || node == "boot.config" || node == "Managed" || node == "MonoBleedingEdge" ||
                node == "Mono")
                continue;
            const std::string path = data + "/" + node;
            if (IsDirectory(path))
            {
                ASSERT_TRUE(writer.AddNodeAtEnd(node.c_str(), kArchiveNodeDirectory, 0)) << node;
                PackFolder(writer, data, node);
                continue;
            }
            ASSERT_TRUE(writer.AddFile(path.c_str(), node.c_str(), kArchiveNodeSerializedFile)) << node;
            ASSERT_EQ(unlink(path.c_str()), 0) << path;
            m_Packed.push_back(node);
        }
    }

    // The archive "data.moxel3d" of the data folder's files, which leave the disk.
    void WriteDataArchive(const std::string& data)
    {
        ArchiveStorageWriter writer;
        ASSERT_TRUE(writer.Create((data + "/data.moxel3d").c_str(), false));
        ASSERT_TRUE(writer.BeginChunkedBlock(kCompressionLZ4, ArchiveStorageWriter::kDefaultLevel, 128 * 1024));
        PackFolder(writer, data, "");
        ASSERT_TRUE(writer.Finish(nullptr));
    }

    bool WasPacked(const std::string& node) const
    {
        return std::find(m_Packed.begin(), m_Packed.end(), node) != m_Packed.end();
    }

    std::vector<std::string> m_Packed;
};

TEST_F(PlayerDataArchiveRunTest, AGameShippedAsOneArchiveRunsFromIt)
{
    const std::string data = UseBuiltData();
    WriteDataArchive(data);
    ASSERT_TRUE(WasPacked("globalgamemanagers"));
    ASSERT_TRUE(WasPacked("level0"));
    ASSERT_FALSE(Exists(data + "/globalgamemanagers")) << "the managers are in the archive only";

    // The sample game runs both its levels from the archive and quits by itself.
    const Run run = Start({"-batchmode", "-nographics"});
    const int status = Wait(run, 240);
    const std::string log = ReadFile(PrefsFolder() + "/Player.log");
    EXPECT_EQ(status, 0) << ReadFile(run.outputPath) << log;
    EXPECT_FALSE(Contains(ReadFile(run.outputPath), "Player data archive not found")) << ReadFile(run.outputPath);
    EXPECT_TRUE(Contains(log, "Controller leaves level 0 after ")) << log;
    EXPECT_FALSE(Contains(log, "No GlobalGameManagers file was found")) << log;
}

TEST_F(PlayerDataArchiveRunTest, AnArchiveWithoutTheGlobalManagersEndsTheStart)
{
    const std::string data = UseBuiltData();
    ASSERT_EQ(unlink((data + "/globalgamemanagers").c_str()), 0);
    WriteDataArchive(data);
    ASSERT_TRUE(WasPacked("level0"));
    // The archive alone makes the data folder; without the managers in it the start fails.
    const auto [status, output] = RunToEnd({"-batchmode", "-nographics"});
    EXPECT_EQ(status, 1) << output;
    EXPECT_TRUE(Contains(output, "No GlobalGameManagers file was found at " + data + ", quitting player!\n"))
        << output;
    EXPECT_TRUE(Contains(output, "Failed to initialize player\n")) << output;
}
} // namespace
