// The global preferences are a core utility built on the player's prefs store, so their tests
// link with the player library.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Player/PlayerPrefsStore.h"
#include "Runtime/Utilities/GlobalPreferences.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"

namespace
{
std::string Std(const core::string& s)
{
    return std::string(s.c_str(), s.size());
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class GlobalPreferencesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/moxel-global-prefs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Dir = pattern;
        m_Folder = m_Dir + "/moxel3d";
        m_Path = m_Folder + "/global.prefs";
        std::filesystem::create_directory(m_Folder);
        m_ConfigHome = std::make_unique<ScopedEnvironmentVariable>("XDG_CONFIG_HOME", m_Dir.c_str());
    }
    void TearDown() override
    {
        m_ConfigHome.reset();
        std::filesystem::remove_all(m_Dir);
    }

    void WriteFile(const std::string& bytes) const { std::ofstream(m_Path, std::ios::binary) << bytes; }

    std::string m_Dir;
    std::string m_Folder;
    std::string m_Path;
    std::unique_ptr<ScopedEnvironmentVariable> m_ConfigHome;
};

TEST_F(GlobalPreferencesTest, MissingFileReadsAsEmptyAndDefault)
{
    EXPECT_TRUE(GetGlobalPrefBool("key", true));
    EXPECT_FALSE(GetGlobalPrefBool("key", false));
    EXPECT_EQ(Std(GetGlobalPrefString("key")), "");
    EXPECT_FALSE(std::filesystem::exists(m_Path));
}

TEST_F(GlobalPreferencesTest, ValuesWrittenAreReadBackFromTheFile)
{
    SetGlobalPrefBool("flag", false);
    EXPECT_FALSE(GetGlobalPrefBool("flag", true));
    EXPECT_EQ(Std(GetGlobalPrefString("flag")), "no");

    SetGlobalPrefBool("flag", true);
    EXPECT_TRUE(GetGlobalPrefBool("flag", false));
    EXPECT_EQ(Std(GetGlobalPrefString("flag")), "yes");

    SetGlobalPrefString("text", core::string("some <value> & more"));
    EXPECT_EQ(Std(GetGlobalPrefString("text")), "some <value> & more");

    // What is on disk is a prefs file the store reads by itself.
    PlayerPrefsStore store;
    ASSERT_TRUE(store.ReadFromFile(m_Path.c_str()));
    EXPECT_EQ(Std(store.GetString(core::string("flag"), core::string())), "yes");
    EXPECT_EQ(Std(store.GetString(core::string("text"), core::string())), "some <value> & more");
    // Nothing but the file (and its lock) is left in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(m_Folder))
    {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "global.prefs" || name == "global.prefs.lock") << name;
    }
}

TEST_F(GlobalPreferencesTest, OnlyExactLowerCaseYesAndNoAreBooleans)
{
    for (const char* stored : {"Yes", "NO", "1", "0", "true", "", "yes ", " no"})
    {
        SCOPED_TRACE(stored);
        SetGlobalPrefString("flag", core::string(stored));
        EXPECT_TRUE(GetGlobalPrefBool("flag", true));
        EXPECT_FALSE(GetGlobalPrefBool("flag", false));
    }
}

TEST_F(GlobalPreferencesTest, WritingOneKeyKeepsTheOthersAndNumbersAreNotStrings)
{
    WriteFile("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<moxel_prefs version_major=\"1\" version_minor=\"0\">\n"
              "  <pref name=\"count\" type=\"int\">7</pref>\n"
              "  <pref name=\"other\" type=\"string\">kept</pref>\n"
              "</moxel_prefs>\n");
    EXPECT_EQ(Std(GetGlobalPrefString("count")), "");
    SetGlobalPrefString("new", core::string("value"));

    EXPECT_EQ(Std(GetGlobalPrefString("other")), "kept");
    EXPECT_EQ(Std(GetGlobalPrefString("new")), "value");
    const std::string bytes = ReadFile(m_Path);
    EXPECT_NE(bytes.find("name=\"count\" type=\"int\">7<"), std::string::npos) << bytes;
}

TEST_F(GlobalPreferencesTest, FileThatDoesNotParseIsKeptAsBackup)
{
    const std::string damaged = "<moxel_prefs><pref name=\"a\" type=\"string\">half";
    WriteFile(damaged);
    EXPECT_EQ(Std(GetGlobalPrefString("a")), "");
    EXPECT_EQ(ReadFile(m_Path), damaged);

    LogCapture capture;
    SetGlobalPrefBool("fresh", true);
    EXPECT_EQ(ReadFile(m_Path + ".bak"), damaged);
    EXPECT_TRUE(GetGlobalPrefBool("fresh", false));
    PlayerPrefsStore store;
    ASSERT_TRUE(store.ReadFromFile(m_Path.c_str()));
    EXPECT_EQ(Std(store.GetString(core::string("a"), core::string("none"))), "none");

    const auto entries = capture.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].logType, kLogTypeWarning);
    EXPECT_NE(entries[0].message.find(m_Path + ".bak"), std::string::npos);
}

TEST_F(GlobalPreferencesTest, WithoutTheConfigurationFolderNothingIsWritten)
{
    std::filesystem::remove_all(m_Folder);
    SetGlobalPrefString("key", core::string("value"));
    EXPECT_FALSE(std::filesystem::exists(m_Folder));
    EXPECT_EQ(Std(GetGlobalPrefString("key")), "");
}

TEST_F(GlobalPreferencesTest, WithoutAnyUserFolderTheLookupIsReportedAndNothingIsWritten)
{
    ScopedEnvironmentVariable noConfigHome("XDG_CONFIG_HOME", nullptr);
    ScopedEnvironmentVariable noHome("HOME", nullptr);
    const std::filesystem::path workingFolder = std::filesystem::current_path();
    std::filesystem::current_path(m_Dir);
    {
        LogCapture capture;
        SetGlobalPrefString("key", core::string("value"));
        EXPECT_EQ(Std(GetGlobalPrefString("key")), "");
        const auto entries = capture.Entries();
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries[0].message, "Can't get home directory!");
    }
    std::filesystem::current_path(workingFolder);
    EXPECT_FALSE(std::filesystem::exists(m_Dir + "/global.prefs"));
    EXPECT_FALSE(std::filesystem::exists(m_Dir + "/moxel3d/global.prefs"));
}

TEST_F(GlobalPreferencesTest, ProcessesWritingAtOnceKeepEachOthersKeys)
{
    constexpr int kProcesses = 4;
    constexpr int kKeysEach = 10;
    fflush(stdout);
    fflush(stderr);
    pid_t children[kProcesses];
    for (int p = 0; p < kProcesses; ++p)
    {
        children[p] = fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0)
        {
            for (int k = 0; k < kKeysEach; ++k)
            {
                const std::string key = "process " + std::to_string(p) + " key " + std::to_string(k);
                SetGlobalPrefString(key.c_str(), core::string(key.c_str()));
            }
            _exit(0);
        }
    }
    for (pid_t child : children)
    {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int p = 0; p < kProcesses; ++p)
        for (int k = 0; k < kKeysEach; ++k)
        {
            const std::string key = "process " + std::to_string(p) + " key " + std::to_string(k);
            EXPECT_EQ(Std(GetGlobalPrefString(key.c_str())), key);
        }
}
} // namespace
