#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Runtime/Player/DataFolder.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Player/PlayerPrefsStore.h"
#include "Runtime/Player/PlayerStartupOptions.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Local/LocalFileSystemPosix.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"
#include "Tests/Support/ScratchFolder.h"
#include "Tests/Support/TestCommandLine.h"

namespace
{
TEST(PlayerStartupOptions, IntegersAndQualityNames)
{
    const struct
    {
        const char* text;
        int integer;
        int quality;
    } cases[] = {
        {"3", 3, 3},
        {"Fantastic", 0, 5},
        {"fastest", 0, 0},
        {"BEAUTIFUL", 0, 4},
        {"simple", 0, 2},
        {"-2", -2, -1},
        {"12abc", 12, 12},
        {"unknown", 0, 0},
        {"99999999999", 2147483647, 2147483647},
        {"-99999999999", -2147483647 - 1, -1},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ReadOptionInteger(core::string(c.text)), c.integer) << c.text;
        EXPECT_EQ(ParseScreenQualityOption(core::string(c.text)), c.quality) << c.text;
    }
}

class ScreenOptionsTest : public testing::Test
{
protected:
    void SetUp() override { CreatePlayerPrefsStore(); }
    void TearDown() override { DestroyPlayerPrefsStore(); }
};

TEST_F(ScreenOptionsTest, SizesAreKeptOnlyWhenUsableAndMonitorsCountFromOne)
{
    const struct
    {
        std::vector<std::string> arguments;
        int width, height, monitor, quality, fullscreen;
    } cases[] = {
        {{"-screen-width", "300", "-screen-height", "200"}, 300, 200, -1, -1, -1},
        {{"-screen-width", "299", "-screen-height", "199"}, -1, -1, -1, -1, -1},
        {{"-monitor", "1"}, -1, -1, 0, -1, -1},
        {{"-monitor", "3"}, -1, -1, 2, -1, -1},
        {{"-monitor", "0"}, -1, -1, -1, -1, -1},
        {{"-screen-quality", "Good"}, -1, -1, -1, 3, -1},
        {{"-screen-fullscreen", "0"}, -1, -1, -1, -1, 0},
        {{"-screen-width", "99999999999"}, 2147483647, -1, -1, -1, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        TestCommandLine line(c.arguments);
        PlayerStartupOptions options;
        ReadScreenOptions(options);
        EXPECT_EQ(options.screenWidth, c.width);
        EXPECT_EQ(options.screenHeight, c.height);
        EXPECT_EQ(options.screenMonitor, c.monitor);
        EXPECT_EQ(options.screenQuality, c.quality);
        EXPECT_EQ(options.screenFullscreen, c.fullscreen);
    }
}

TEST_F(ScreenOptionsTest, AFullscreenOptionIsWrittenToThePrefsBeforeAnythingReadsThem)
{
    PlayerPrefs::SetInt(core::string("Screenmanager Is Fullscreen mode"), 1);
    TestCommandLine line({"-screen-fullscreen", "0"});
    PlayerStartupOptions options;
    ReadScreenOptions(options);
    EXPECT_EQ(PlayerPrefs::GetInt(core::string("Screenmanager Is Fullscreen mode"), -1), 0);
    const ScreenSetup screen = ChooseInitialScreen(options, ScreenDefaults{}, 1);
    EXPECT_FALSE(screen.fullscreen);
}

TEST_F(ScreenOptionsTest, TheFirstWindowComesFromSettingsPrefsAndOptions)
{
    struct Case
    {
        const char* what;
        ScreenDefaults defaults;
        bool storeSize;
        PlayerStartupOptions options;
        int width, height;
        bool fullscreen;
        int monitor;
    };
    PlayerStartupOptions none;
    PlayerStartupOptions sized;
    sized.screenWidth = 800;
    sized.screenHeight = 600;
    sized.screenMonitor = 1;
    const Case cases[] = {
        {"native fullscreen without a stored size: the desktop's",
         {1280, 720, true, true},
         false,
         none,
         -1,
         -1,
         true,
         -1},
        {"a stored size wins over the native resolution",
         {1280, 720, true, true},
         true,
         none,
         1024,
         600,
         true,
         -1},
        {"asked sizes win over the native resolution",
         {1280, 720, true, true},
         false,
         sized,
         800,
         600,
         true,
         1},
        {"windowed defaults", {1280, 720, false, true}, false, none, 1280, 720, false, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DestroyPlayerPrefsStore();
        CreatePlayerPrefsStore();
        if (c.storeSize)
        {
            PlayerPrefs::SetInt(core::string("Screenmanager Resolution Width"), 1024);
            PlayerPrefs::SetInt(core::string("Screenmanager Resolution Height"), 600);
        }
        const ScreenSetup screen = ChooseInitialScreen(c.options, c.defaults, 2);
        EXPECT_EQ(screen.width, c.width);
        EXPECT_EQ(screen.height, c.height);
        EXPECT_EQ(screen.fullscreen, c.fullscreen);
        EXPECT_EQ(screen.monitor, c.monitor);
        // Written back for the next start.
        EXPECT_EQ(PlayerPrefs::GetInt(core::string("Screenmanager Resolution Width"), 0), c.width);
        EXPECT_EQ(PlayerPrefs::GetInt(core::string("Screenmanager Is Fullscreen mode"), -1),
                  c.fullscreen ? 1 : 0);
        EXPECT_EQ(PlayerPrefs::GetInt(core::string("MoxelSelectMonitor"), 7), c.monitor);
    }
}

TEST_F(ScreenOptionsTest, AMonitorTheMachineDoesNotHaveBecomesThePrimaryDisplay)
{
    struct Case
    {
        const char* what;
        int storedMonitor; // -2: none stored
        int askedMonitor;  // -1: not asked
        int displayCount;
        int monitor;
    };
    const Case cases[] = {
        {"the last of two displays, asked", -2, 1, 2, 1},
        {"a third display, asked, on a machine of two", -2, 2, 2, -1},
        {"a stored second display, gone since", 1, -1, 1, -1},
        {"a stored second display, still there", 1, -1, 2, 1},
        {"a stored value below any display", -5, -1, 2, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DestroyPlayerPrefsStore();
        CreatePlayerPrefsStore();
        if (c.storedMonitor != -2)
            PlayerPrefs::SetInt(core::string("MoxelSelectMonitor"), c.storedMonitor);
        PlayerStartupOptions options;
        options.screenMonitor = c.askedMonitor;
        const ScreenSetup screen = ChooseInitialScreen(options, ScreenDefaults{}, c.displayCount);
        EXPECT_EQ(screen.monitor, c.monitor);
        EXPECT_EQ(PlayerPrefs::GetInt(core::string("MoxelSelectMonitor"), 7), c.monitor) << "kept for the next start";
    }
}

// A scratch folder read through the engine's file system, as the player reads its folders.
class DataFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Scratch.IsValid());
        m_Folder = m_Scratch.Path();
        ASSERT_NE(CreateFileSystem(MOXEL_NEW(LocalFileSystemPosix, kMemFile), nullptr), nullptr);
    }
    void TearDown() override { DestroyFileSystem(); }
    void MakeDataFolder(const std::string& name, const char* file)
    {
        const std::string folder = m_Folder + "/" + name;
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        if (file != nullptr)
            std::ofstream(folder + "/" + file) << "x";
    }
    ScratchFolder m_Scratch;
    std::string m_Folder;
};

TEST_F(DataFolderTest, TheFirstCandidateHoldingGameDataWins)
{
    MakeDataFolder("my.game", nullptr);
    const std::string game = m_Folder + "/my.game";
    // Without an extension the name gets "_Data"; a dot in a folder name is no extension.
    EXPECT_EQ(std::string(BuildDataFolderPath(core::string((game + "/run").c_str())).c_str()), "");
    MakeDataFolder("my.game/run_Data", "globalgamemanagers");
    EXPECT_EQ(std::string(BuildDataFolderPath(core::string((game + "/run").c_str())).c_str()),
              game + "/run_Data");
    EXPECT_EQ(std::string(BuildDataFolderPath(core::string((game + "/run.x86_64").c_str())).c_str()),
              game + "/run_Data");
    // A folder named like the first candidate without game data is passed over.
    MakeDataFolder("my.game/other_Data", nullptr);
    MakeDataFolder("my.game/Data", "data.moxel3d");
    EXPECT_EQ(std::string(BuildDataFolderPath(core::string((game + "/other").c_str())).c_str()),
              game + "/Data");
    MakeDataFolder("my.game/DataSource", "globalgamemanagers");
    EXPECT_EQ(std::string(BuildDataFolderPath(core::string((game + "/other").c_str())).c_str()),
              game + "/DataSource");
}
} // namespace

namespace
{
class PlayerPrefsFileTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        m_Home = std::make_unique<ScopedEnvironmentVariable>("HOME", m_Folder.c_str());
        m_Config = std::make_unique<ScopedEnvironmentVariable>("XDG_CONFIG_HOME", nullptr);
        m_PrefsPath = m_Folder + "/.config/moxel3d/unknown/unknown/prefs";
        CreatePlayerPrefsStore();
    }
    void TearDown() override
    {
        DestroyPlayerPrefsStore();
        m_Config.reset();
        m_Home.reset();
        DataFolderTest::TearDown();
    }
    void WriteFile(const char* key, int value)
    {
        std::filesystem::create_directories(std::filesystem::path(m_PrefsPath).parent_path());
        PlayerPrefsStore store;
        store.SetInt(core::string(key), value);
        ASSERT_TRUE(store.WriteToFile(m_PrefsPath.c_str()));
    }
    std::unique_ptr<ScopedEnvironmentVariable> m_Home;
    std::unique_ptr<ScopedEnvironmentVariable> m_Config;
    std::string m_PrefsPath;
};

TEST_F(PlayerPrefsFileTest, AValueSetBeforeTheFirstSyncGoesOverTheFileInsteadOfReplacingIt)
{
    // The full-screen option is stored before the first Sync of a run, as the entry point does.
    WriteFile("Other", 5);
    PlayerPrefs::SetInt(core::string("Early"), 1);
    PlayerPrefs::Sync();
    EXPECT_EQ(PlayerPrefs::GetInt(core::string("Other"), 0), 5) << "the file was read before the first write";
    PlayerPrefsStore onDisk;
    ASSERT_TRUE(onDisk.ReadFromFile(m_PrefsPath.c_str()));
    EXPECT_EQ(onDisk.GetInt(core::string("Other"), 0), 5);
    EXPECT_EQ(onDisk.GetInt(core::string("Early"), 0), 1);

    // Nothing set since that write: the next sync reads the file again, which keeps what only the
    // store holds.
    WriteFile("Other", 9);
    PlayerPrefs::Sync();
    EXPECT_EQ(PlayerPrefs::GetInt(core::string("Other"), 0), 9);
    EXPECT_EQ(PlayerPrefs::GetInt(core::string("Early"), 0), 1);

    // A change after that is written without reading first: this run has its file.
    PlayerPrefs::SetInt(core::string("Late"), 3);
    WriteFile("Other", 11);
    PlayerPrefs::Sync();
    PlayerPrefsStore rewritten;
    ASSERT_TRUE(rewritten.ReadFromFile(m_PrefsPath.c_str()));
    EXPECT_EQ(rewritten.GetInt(core::string("Other"), 0), 9);
    EXPECT_EQ(rewritten.GetInt(core::string("Late"), 0), 3);
}
} // namespace
