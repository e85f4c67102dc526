#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "Runtime/VirtualFileSystem/Local/PlayerLocalFileSystem.h"
#include "Runtime/VirtualFileSystem/Local/Tests/LocalHandlerFixture.h"

namespace
{
std::string Str(const core::string& s)
{
    return std::string(s.c_str(), s.size());
}

// Sets HOME for the scope of a test and puts the previous value back.
class ScopedHome
{
public:
    explicit ScopedHome(const std::string& home)
    {
        const char* previous = std::getenv("HOME");
        m_HadValue = previous != nullptr;
        if (m_HadValue)
            m_Previous = previous;
        setenv("HOME", home.c_str(), 1);
    }
    ~ScopedHome()
    {
        if (m_HadValue)
            setenv("HOME", m_Previous.c_str(), 1);
        else
            unsetenv("HOME");
    }

private:
    bool m_HadValue = false;
    std::string m_Previous;
};

using LocalSpecialFolders = LocalHandlerFixture;

TEST_F(LocalSpecialFolders, FoldersBesideTheExecutable)
{
    FileSystem::SetApplicationFolder("/opt/game/Game.x86_64");
    EXPECT_EQ(Str(m_Handler->GetApplicationFolder()), "/opt/game/Game.x86_64");
    EXPECT_EQ(Str(m_Handler->GetApplicationFolderCopy()), "/opt/game/Game.x86_64");
    EXPECT_EQ(Str(m_Handler->GetApplicationContentsFolder()), "/opt/game");
    EXPECT_EQ(Str(m_Handler->GetDataFolder()), "/opt/game/Data");
    EXPECT_EQ(Str(m_Handler->GetManagedFolder()), "/opt/game/Data/Managed");
    EXPECT_EQ(Str(GetFileSystem()->GetManagedFolder()), "/opt/game/Data/Managed");
}

TEST_F(LocalSpecialFolders, PerUserFoldersLieUnderTheConfigurationFolder)
{
    ASSERT_EQ(mkdir(PathOf(".config").c_str(), 0755), 0);
    ScopedHome home(m_Folder.Path());
    const std::string config = PathOf(".config/moxel3d");
    EXPECT_EQ(Str(m_Handler->GetUserConfigFolder()), config);
    EXPECT_EQ(Str(m_Handler->GetUserDataFolder()), config);
    EXPECT_EQ(Str(m_Handler->GetUserCacheFolder()), config + "/Caches");
    struct stat info;
    ASSERT_EQ(stat((config + "/Caches").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(LocalSpecialFolders, AvailableDiskSpaceAgreesWithStatvfs)
{
    // Other processes write to the same disk meanwhile: the answer must lie between what statvfs
    // says just before and just after.
    const auto available = [this] {
        struct statvfs info;
        EXPECT_EQ(statvfs(m_Folder.Path().c_str(), &info), 0);
        return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    };
    std::uint64_t bytes = 7;
    const std::uint64_t before = available();
    EXPECT_TRUE(m_Handler->GetAvailableDiskSpace(m_Folder.Path().c_str(), &bytes));
    const std::uint64_t after = available();
    EXPECT_GE(bytes, std::min(before, after));
    EXPECT_LE(bytes, std::max(before, after));

    bytes = 7;
    EXPECT_FALSE(m_Handler->GetAvailableDiskSpace(PathOf("missing").c_str(), &bytes));
    EXPECT_EQ(bytes, 7u);
}

using PlayerSpecialFolders = LocalHandlerFixtureOf<PlayerLocalFileSystem>;

TEST_F(PlayerSpecialFolders, ManagedCodeLiesInThePlayersDataFolder)
{
    FileSystem::SetApplicationFolder("/opt/game/Game.x86_64");
    const std::string data = Str(m_Handler->GetDataFolder());
    EXPECT_NE(data, "");
    EXPECT_EQ(Str(m_Handler->GetManagedFolder()), data + "/Managed");
}
} // namespace
