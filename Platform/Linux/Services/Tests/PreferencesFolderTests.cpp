// The player-prefs folder: named after the game once its settings exist, made through the
// virtual file system under the user configuration folder its local handler gives.

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "Platform/Linux/Services/PreferencesFolder.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Local/LocalFileSystemPosix.h"
#include "Runtime/VirtualFileSystem/Memory/MemoryFileSystem.h"
#include "Tests/Support/ScratchFolder.h"

namespace
{
std::string Str(const core::string& text)
{
    return std::string(text.c_str(), text.size());
}

// The local handler with the user configuration folder in a scratch folder.
class ScratchFoldersHandler : public LocalFileSystemPosix
{
public:
    explicit ScratchFoldersHandler(std::string root) : m_Root(std::move(root)) {}
    core::string GetUserConfigFolder() override { return core::string((m_Root + "/config/moxel3d").c_str()); }

private:
    std::string m_Root;
};

class PreferencesFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Folder.IsValid());
        ASSERT_NE(CreateFileSystem(MOXEL_NEW(ScratchFoldersHandler, kMemFile, m_Folder.Path()),
                                   MOXEL_NEW(MemoryFileSystem, kMemFile, "mem:/")),
                  nullptr);
    }
    void TearDown() override
    {
        SetGameNamesQuery(nullptr);
        DestroyFileSystem();
    }

    ScratchFolder m_Folder;
};

bool NamesOfAcme(core::string& company, core::string& product)
{
    company = " Acme Inc.";
    product = "Game: One/Two";
    return true;
}

bool NamesOfOther(core::string& company, core::string& product)
{
    company = "Other";
    product = "Game";
    return true;
}

bool NoSettingsYet(core::string&, core::string&)
{
    return false;
}

TEST_F(PreferencesFolderTest, PreferencesFolderIsNamedAfterTheGameOnceItsSettingsExist)
{
    const std::string base = m_Folder / "config/moxel3d";
    {
        // Before the settings exist: the "unknown" folder, created, not kept.
        SetGameNamesQuery(&NoSettingsYet);
        LogCapture capture;
        EXPECT_EQ(Str(GetPreferencesFolder()), base + "/unknown/unknown");
        EXPECT_EQ(capture.Output(), "PlayerPrefs - Creating folder: " + base + "/unknown\n" +
                                        "PlayerPrefs - Creating folder: " + base + "/unknown/unknown\n");
        struct stat info;
        EXPECT_EQ(stat((base + "/unknown/unknown").c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
    }
    SetGameNamesQuery(&NamesOfAcme);
    const std::string expected = base + "/Acme Inc_/Game_ One_Two";
    EXPECT_EQ(Str(GetPreferencesFolder()), expected);
    // Kept from now on, also when the names would change.
    SetGameNamesQuery(nullptr);
    SetGameNamesQuery(&NamesOfAcme);
    EXPECT_EQ(Str(GetPreferencesFolder()), expected);
    LogCapture capture;
    EXPECT_EQ(Str(GetPreferencesFolder()), expected);
    EXPECT_EQ(capture.Output(), "");
    struct stat info;
    EXPECT_EQ(stat(expected.c_str(), &info), 0);
}

TEST_F(PreferencesFolderTest, PreferencesFolderIsEmptyWithoutAConfigurationFolder)
{
    DestroyFileSystem();
    SetGameNamesQuery(&NamesOfOther);
    EXPECT_TRUE(GetPreferencesFolder().empty());
    ASSERT_NE(CreateFileSystem(MOXEL_NEW(ScratchFoldersHandler, kMemFile, m_Folder.Path()),
                               MOXEL_NEW(MemoryFileSystem, kMemFile, "mem:/")),
              nullptr);
}
} // namespace
