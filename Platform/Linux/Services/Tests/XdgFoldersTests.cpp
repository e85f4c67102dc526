#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Tests/Support/ScopedEnvironmentVariable.h"
#include "Platform/Linux/Services/XdgFolders.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
struct XdgLookupCase
{
    const char* variableValue; // null: unset
    const char* home;          // null: unset
    bool appendProductFolder;
    const char* expected;
};

TEST(XdgFolders, UserFolderFollowsTheVariableElseHome)
{
    const XdgLookupCase cases[] = {
        {"/x", "/home/u", true, "/x/moxel3d"},
        // The variable always gets the product folder; the flag only concerns the HOME fallback.
        {"/x/", "/home/u", false, "/x/moxel3d"},
        {nullptr, "/home/u", true, "/home/u/.local/share/moxel3d"},
        {nullptr, "/home/u/", false, "/home/u/.local/share"},
        // An empty variable would name a folder relative to the working directory.
        {"", "/home/u", true, "/home/u/.local/share/moxel3d"},
        // So would a relative one, which the base-directory rules declare invalid.
        {"data", "/home/u", true, "/home/u/.local/share/moxel3d"},
        {"./x/", "/home/u", true, "/home/u/.local/share/moxel3d"},
        {"/x", nullptr, true, "/x/moxel3d"},
    };
    for (const XdgLookupCase& c : cases)
    {
        ScopedEnvironmentVariable variable("XDG_DATA_HOME", c.variableValue);
        ScopedEnvironmentVariable home("HOME", c.home);
        LogCapture capture;
        const core::string folder = GetXdgUserFolder("XDG_DATA_HOME", ".local/share", c.appendProductFolder);
        EXPECT_STREQ(folder.c_str(), c.expected) << (c.variableValue ? c.variableValue : "(unset)");
        EXPECT_EQ(folder.get_memory_label(), kMemString);
        EXPECT_TRUE(capture.Entries().empty());
    }
}

TEST(XdgFolders, MissingHomeIsReportedAndGivesAnEmptyFolder)
{
    for (const char* home : {static_cast<const char*>(nullptr), ""})
    {
        ScopedEnvironmentVariable variable("XDG_CONFIG_HOME", nullptr);
        ScopedEnvironmentVariable homeVariable("HOME", home);
        LogCapture capture;
        EXPECT_TRUE(GetXdgUserFolder("XDG_CONFIG_HOME", ".config", true).empty());
        const auto entries = capture.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, "Can't get home directory!");
        EXPECT_EQ(entries[0].mode, kLogModeError);
    }
}

// The config and cache folders are kept for the process, so each check runs in a child process
// that starts with an empty cache.
int CheckCachedFolder(core::string (*lookup)(), const char* variable, const char* homeFallback)
{
    unsetenv(variable);
    unsetenv("HOME");
    if (!lookup().empty())
        return 1; // no HOME: empty, and not kept
    setenv("HOME", "/home/u", 1);
    if (lookup() != core::string(homeFallback))
        return 2;
    // Later changes of the environment no longer matter.
    setenv(variable, "/elsewhere", 1);
    setenv("HOME", "/home/other", 1);
    if (lookup() != core::string(homeFallback))
        return 3;
    return 0;
}

TEST(XdgFoldersDeathTest, ConfigFolderIsKeptOnceFound)
{
    EXPECT_EXIT(
        std::exit(CheckCachedFolder(&GetUserConfigFolder, "XDG_CONFIG_HOME", "/home/u/.config/moxel3d")),
        testing::ExitedWithCode(0), "");
}

TEST(XdgFoldersDeathTest, CacheFolderIsKeptOnceFound)
{
    EXPECT_EXIT(std::exit(CheckCachedFolder(&GetUserCacheFolder, "XDG_CACHE_HOME", "/home/u/.cache/moxel3d")),
                testing::ExitedWithCode(0), "");
}

TEST(XdgFoldersDeathTest, VariableWinsOverHome)
{
    EXPECT_EXIT(
        {
            setenv("HOME", "/home/u", 1);
            setenv("XDG_CACHE_HOME", "/var/cache/u", 1);
            setenv("XDG_CONFIG_HOME", "/etc/u", 1);
            const bool ok = GetUserCacheFolder() == core::string("/var/cache/u/moxel3d") &&
                            GetUserConfigFolder() == core::string("/etc/u/moxel3d");
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
} // namespace
