#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/VirtualFileSystem/ApplicationFolders.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"
#include "Tests/Support/ScratchFolder.h"

namespace
{
std::string Str(const core::string& s)
{
    return std::string(s.c_str(), s.size());
}

core::string Cs(const std::string& s)
{
    return core::string(s.c_str(), s.size());
}

bool IsDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

TEST(ApplicationFolders, NamingModes)
{
    struct Case
    {
        std::string company, product;
        int mode;
        std::string path;
    };
    const Case cases[] = {
        {"Acme.Labs", "Game:2", 3, "Acme_Labs/Game_2"},
        {"Acme.Labs", "Game:2", 1, "Acme_Labs/Game_2"},
        {"Acme.Labs", "Game:2", 2, "Acme_Labs/Game:2"},
        {"Acme.Labs", "Game:2", 0, "Acme._abs/Game:_"},
        // Only the last byte is not plain: mode 0 leaves it alone.
        {"Acme.", "P", 0, "Acme./P"},
        // White space is plain; every reserved byte goes in modes 2 and 3.
        {"My Co\t", "a\"%*./:<>?\\|b", 3, "My Co\t/a___________b"},
        {"My Co\t", "a\"%*./:<>?\\|b", 1, "My Co\t/a___________b"},
        {"x-y", "p-q", 3, "x-y/p-q"},
        {"x-y", "p-q", 1, "x_y/p_q"},
        // Bytes outside ASCII (here the two bytes of an e with acute accent).
        {"Co", "Caf\xc3\xa9!", 3, "Co/Caf\xc3\xa9!"},
        {"Co", "Caf\xc3\xa9!", 2, "Co/Caf\xc3\xa9!"},
        {"Co", "Caf\xc3\xa9!", 1, "Co/Caf___"},
        {"Co", "Caf\xc3\xa9!", 0, "Co/Caf\xc3__"},
        // An empty part gives the other alone.
        {"", "Game", 3, "Game"},
        {"Acme", "", 3, "Acme"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(BuildCompanyProductPath(Cs(c.company), Cs(c.product), c.mode)), c.path)
            << c.company << " " << c.product << " " << c.mode;

    EXPECT_EQ(Str(BuildCompanyProductName(Cs("Acme.Labs"), Cs("Game:2"), 3)), "Acme_Labs_Game_2");
    EXPECT_EQ(Str(BuildCompanyProductName(Cs("Acme.Labs"), Cs("Game:2"), 0)), "Acme._abs_Game:_");
    // NUL is reserved and not plain.
    EXPECT_EQ(Str(BuildCompanyProductPath(core::string("a\0b", 3), Cs("p"), 3)), "a_b/p");
}

class ApplicationFolderIn : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_Base.IsValid()); }

    core::string Find(const char* company, const char* product)
    {
        return GetCompanyProductFolder(Cs(m_Base.Path()), Cs(company), Cs(product));
    }

    ScratchFolder m_Base;
};

TEST_F(ApplicationFolderIn, FreshInstallationCreatesTheCurrentFolder)
{
    EXPECT_EQ(Str(Find("Acme.Labs", "Game:2")), m_Base / "Acme_Labs/Game_2");
    EXPECT_TRUE(IsDirectory(m_Base / "Acme_Labs/Game_2"));
    core::string out;
    // Modes 1 and 3 agree for these names, so the folder is now found by mode 1.
    EXPECT_TRUE(FindCompanyProductFolder(Cs(m_Base.Path()), Cs("Acme.Labs"), Cs("Game:2"), out));
    EXPECT_EQ(Str(out), m_Base / "Acme_Labs/Game_2");
}

TEST_F(ApplicationFolderIn, OlderFoldersAreUsedAndNothingIsCreated)
{
    ASSERT_TRUE(m_Base.MakeDirectory("Acme._abs"));
    ASSERT_TRUE(m_Base.MakeDirectory("Acme._abs/Game:_"));
    EXPECT_EQ(Str(Find("Acme.Labs", "Game:2")), m_Base / "Acme._abs/Game:_");
    EXPECT_FALSE(IsDirectory(m_Base / "Acme_Labs"));

    // The mode-2 folder, which keeps the product as it is.
    ASSERT_TRUE(m_Base.MakeDirectory("A_b"));
    ASSERT_TRUE(m_Base.MakeDirectory("A_b/P-q"));
    core::string out;
    EXPECT_TRUE(FindCompanyProductFolder(Cs(m_Base.Path()), Cs("A.b"), Cs("P-q"), out));
    EXPECT_EQ(Str(out), m_Base / "A_b/P-q");
    EXPECT_EQ(Str(Find("A.b", "P-q")), m_Base / "A_b/P-q");

    // Nothing found: out names the current scheme's folder.
    EXPECT_FALSE(FindCompanyProductFolder(Cs(m_Base.Path()), Cs("N.o"), Cs("Ne"), out));
    EXPECT_EQ(Str(out), m_Base / "N_o/Ne");
    EXPECT_FALSE(IsDirectory(m_Base / "N_o"));
}

TEST_F(ApplicationFolderIn, FailuresGiveAnEmptyPath)
{
    EXPECT_TRUE(GetCompanyProductFolder(core::string(), Cs("A"), Cs("B")).empty());
    // A file in the way of the company folder.
    ASSERT_TRUE(m_Base.MakeFile("Blocked"));
    EXPECT_TRUE(Find("Blocked", "Game").empty());
    // A base below a file cannot be created either.
    EXPECT_TRUE(GetCompanyProductFolder(Cs(m_Base / "Blocked/deeper"), Cs("A"), Cs("B")).empty());
}

TEST(ApplicationFoldersDeathTest, PersistentAndCachePathsUseTheXdgFolders)
{
    // The XDG folders are kept for the process, so this runs in a child.
    ScratchFolder home;
    ASSERT_TRUE(home.IsValid());
    EXPECT_EXIT(
        {
            unsetenv("XDG_CONFIG_HOME");
            unsetenv("XDG_CACHE_HOME");
            setenv("HOME", home.Path().c_str(), 1);
            const std::string persistent = Str(GetPersistentDataPath(Cs("Acme.Labs"), Cs("Game:2")));
            const std::string cache = Str(GetTemporaryCachePath(Cs("Acme.Labs"), Cs("Game:2")));
            const bool ok = persistent == home / ".config/moxel3d/Acme_Labs/Game_2" &&
                            cache == home / ".cache/moxel3d/Acme_Labs/Game_2" && IsDirectory(persistent) &&
                            IsDirectory(cache);
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(ApplicationFoldersDeathTest, DataAndStreamingAssetsPaths)
{
    ScratchFolder folder;
    ASSERT_TRUE(folder.IsValid());
    ASSERT_TRUE(folder.MakeDirectory("Game_Data"));
    EXPECT_EXIT(
        {
            FileSystem::SetApplicationFolder((folder / "Game.x86_64").c_str());
            const bool ok = Str(GetDataPath()) == folder / "Game_Data" &&
                            Str(GetStreamingAssetsPath()) == folder / "Game_Data/StreamingAssets";
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(ApplicationFolders, DefaultCacheNameLooksInTheCurrentDirectory)
{
    ScratchFolder folder;
    ASSERT_TRUE(folder.IsValid());
    ScopedWorkingDirectory cwd(folder.Path());
    ASSERT_TRUE(cwd.Changed());
    const core::string company("Acme.Labs"), product("Game:2");
    EXPECT_EQ(Str(GetDefaultCacheName(company, product)), "Acme_Labs_Game_2");
    ASSERT_TRUE(folder.MakeDirectory("Acme_Labs_Game_2"));
    EXPECT_EQ(Str(GetDefaultCacheName(company, product)), "Acme_Labs_Game_2");
    ASSERT_TRUE(folder.MakeDirectory("Acme._abs_Game:_"));
    EXPECT_EQ(Str(GetDefaultCacheName(company, product)), "Acme._abs_Game:_");
    // Mode 1 differs from mode 3 for these names.
    ASSERT_TRUE(folder.MakeDirectory("x_y_p"));
    EXPECT_EQ(Str(GetDefaultCacheName(core::string("x-y"), core::string("p"))), "x_y_p");
    EXPECT_EQ(Str(GetDefaultCacheName(core::string("x-z"), core::string("p"))), "x-z_p");
}
} // namespace
