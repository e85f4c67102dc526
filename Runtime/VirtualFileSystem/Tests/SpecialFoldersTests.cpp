#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/SpecialFolders.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"
#include "Tests/Support/ScratchFolder.h"

namespace
{
std::string Str(const core::string& s)
{
    return std::string(s.c_str(), s.size());
}

bool IsDirectory(const std::string& path, mode_t* mode = nullptr)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    if (mode != nullptr)
        *mode = info.st_mode & 0777;
    return true;
}

TEST(SpecialFolders, FoldersBesideTheExecutable)
{
    const core::string application("/opt/game/Game.x86_64");
    EXPECT_EQ(Str(GetApplicationContentsFolderOf(application)), "/opt/game");
    EXPECT_EQ(Str(GetPosixDataFolderOf(application)), "/opt/game/Data");
    EXPECT_EQ(Str(GetManagedFolderOf(core::string("/opt/game/Game_Data"))), "/opt/game/Game_Data/Managed");
}

TEST(SpecialFolders, PlayerDataFolderIsNamedAfterTheExecutable)
{
    ScratchFolder folder;
    ASSERT_TRUE(folder.IsValid());
    ASSERT_TRUE(folder.MakeDirectory("Game_Data"));
    ASSERT_TRUE(folder.MakeDirectory("my.game"));
    ASSERT_TRUE(folder.MakeDirectory("my.game/Run_Data"));
    struct Case
    {
        std::string application;
        std::string expected;
    };
    const Case cases[] = {
        {folder / "Game.x86_64", folder / "Game_Data"},
        {folder / "Game", folder / "Game_Data"},
        // A dot in a folder name is not an extension.
        {folder / "my.game/Run", folder / "my.game/Run_Data"},
        // Without the folder the fallback is Data beside the executable.
        {folder / "Other.x86_64", folder / "Data"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(ComputePlayerDataFolder(core::string(c.application.c_str()))), c.expected)
            << c.application;
}

TEST(SpecialFoldersDeathTest, PlayerDataFolderIsComputedOnce)
{
    ScratchFolder folder;
    ASSERT_TRUE(folder.IsValid());
    ASSERT_TRUE(folder.MakeDirectory("Game_Data"));
    const std::string first = folder / "Game.x86_64";
    EXPECT_EXIT(
        {
            FileSystem::SetApplicationFolder("");
            const bool emptyFirst = GetPlayerDataFolder().empty();
            FileSystem::SetApplicationFolder(first.c_str());
            const bool found = Str(GetPlayerDataFolder()) == folder / "Game_Data";
            FileSystem::SetApplicationFolder("/elsewhere/Other");
            const bool kept = Str(GetPlayerDataFolder()) == folder / "Game_Data";
            std::exit(emptyFirst && found && kept ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(SpecialFolders, PosixConfigFolderIsCreatedUnderHomeOnce)
{
    ScratchFolder home;
    ASSERT_TRUE(home.IsValid());
    ScopedEnvironmentVariable homeVariable("HOME", home.Path().c_str());
    const std::string expected = home / ".config/moxel3d";
    const std::string message = "Creating user config folder: " + expected + "\n";
    {
        // Only the last level is made: without .config the folder stays missing.
        LogCapture capture;
        EXPECT_EQ(Str(GetPosixUserConfigFolder()), expected);
        EXPECT_EQ(capture.Output(), message);
        EXPECT_FALSE(IsDirectory(expected));
    }
    ASSERT_TRUE(home.MakeDirectory(".config"));
    {
        LogCapture capture;
        EXPECT_EQ(Str(GetPosixUserConfigFolder()), expected);
        EXPECT_EQ(Str(GetPosixUserConfigFolder()), expected);
        EXPECT_EQ(capture.Output(), message); // printed once
        mode_t mode = 0;
        EXPECT_TRUE(IsDirectory(expected, &mode));
        EXPECT_EQ(mode, 0700u);
    }
    for (const char* missing : {static_cast<const char*>(nullptr), ""})
    {
        ScopedEnvironmentVariable noHome("HOME", missing);
        LogCapture capture;
        EXPECT_TRUE(GetPosixUserConfigFolder().empty());
        EXPECT_TRUE(capture.Entries().empty());
        EXPECT_EQ(capture.Output(), "");
    }
}

TEST(SpecialFolders, PosixCacheFolderIsCreatedInTheDataFolder)
{
    ScratchFolder base;
    ASSERT_TRUE(base.IsValid());
    EXPECT_EQ(Str(GetPosixUserCacheFolder(core::string(base.Path().c_str()))), base / "Caches");
    EXPECT_TRUE(IsDirectory(base / "Caches"));
    EXPECT_TRUE(GetPosixUserCacheFolder(core::string()).empty());

    // A file in the way is printed, and the path still comes back.
    ScratchFolder blocked;
    ASSERT_TRUE(blocked.IsValid());
    ASSERT_TRUE(blocked.MakeFile("file"));
    LogCapture capture;
    const std::string under = blocked / "file";
    EXPECT_EQ(Str(GetPosixUserCacheFolder(core::string(under.c_str()))), under + "/Caches");
    EXPECT_NE(capture.Output().find("CreateDirectory '" + under + "/Caches' failed: Not a directory"),
              std::string::npos)
        << capture.Output();
}

int CheckPlayerUserDataFolder()
{
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    if (!GetPlayerUserDataFolder().empty())
        return 1; // not kept: the next call looks again
    setenv("HOME", "/home/u", 1);
    if (Str(GetPlayerUserDataFolder()) != "/home/u/.local/share/moxel3d")
        return 2;
    setenv("XDG_DATA_HOME", "/x", 1);
    if (Str(GetPlayerUserDataFolder()) != "/home/u/.local/share/moxel3d")
        return 3;
    return 0;
}

TEST(SpecialFoldersDeathTest, PlayerUserDataFolderIsKeptOnceFound)
{
    EXPECT_EXIT(std::exit(CheckPlayerUserDataFolder()), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            setenv("XDG_DATA_HOME", "/x", 1);
            const bool first = Str(GetPlayerUserDataFolder()) == "/x/moxel3d";
            setenv("XDG_DATA_HOME", "/y", 1);
            std::exit(first && Str(GetPlayerUserDataFolder()) == "/x/moxel3d" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(SpecialFolders, AvailableDiskSpaceMatchesTheStatTool)
{
    ScratchFolder folder;
    ASSERT_TRUE(folder.IsValid());
    std::uint64_t bytes = 0;
    ASSERT_TRUE(GetLocalAvailableDiskSpace(folder.Path().c_str(), &bytes));

    // stat -f: %a blocks available to non-root users, %S the fundamental block size.
    const std::string command = "stat -f -c '%a %S' '" + folder.Path() + "'";
    FILE* tool = popen(command.c_str(), "r");
    ASSERT_NE(tool, nullptr);
    unsigned long long blocks = 0, blockSize = 0;
    const int fields = std::fscanf(tool, "%llu %llu", &blocks, &blockSize);
    pclose(tool);
    ASSERT_EQ(fields, 2);
    const double expected = static_cast<double>(blocks) * static_cast<double>(blockSize);
    // Other processes write to the same disk meanwhile.
    EXPECT_NEAR(static_cast<double>(bytes), expected, 256.0 * 1024 * 1024);
}

TEST(SpecialFolders, AvailableDiskSpaceOfAMissingPathFails)
{
    LogCapture capture;
    std::uint64_t bytes = 12345;
    EXPECT_FALSE(GetLocalAvailableDiskSpace("/no/such/moxel/path", &bytes));
    EXPECT_EQ(bytes, 12345u);
    EXPECT_EQ(capture.Output(), "statvfs failed with errno=2; path was /no/such/moxel/path\n");
    EXPECT_TRUE(capture.Entries().empty()); // console only, not the error log
}
} // namespace
