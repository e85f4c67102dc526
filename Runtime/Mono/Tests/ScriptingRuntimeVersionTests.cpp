#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Linux/Services/MonoInstallFolder.h"
#include "Runtime/BaseClasses/BootConfig.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/ScriptingRuntimeVersion.h"
#include "Runtime/Mono/Tests/ScriptingTestRuntime.h"

namespace
{
class ScriptingRuntimeVersionTest : public ::testing::Test
{
private:
    SavedScriptingRuntimeVersion m_Saved;
};

struct RuntimeChoiceCase
{
    // The arguments after "-scripting-runtime-version"; none makes the option present but empty.
    std::vector<const char*> values;
    int versionBefore;
    int versionAfter;
    const char* libraryPath;
    const char* monoFolder;
    const char* logged;
};

TEST_F(ScriptingRuntimeVersionTest, BootOptionChoosesTheRuntimeAndItsLibrary)
{
    const char* const latestLibrary = "/game/Run_Data/MonoBleedingEdge/x86_64/libmonobdwgc-2.0.so";
    const char* const legacyLibrary = "/game/Run_Data/Mono/x86_64/libmono.so";
    const RuntimeChoiceCase cases[] = {
        {{"latest"}, 0, 1, latestLibrary, "/game/Run_Data/MonoBleedingEdge", ""},
        {{"LATEST"}, 0, 1, latestLibrary, "/game/Run_Data/MonoBleedingEdge", ""},
        {{"Latest"}, 0, 1, latestLibrary, "/game/Run_Data/MonoBleedingEdge", ""},
        {{"legacy"}, 1, 0, legacyLibrary, "/game/Run_Data/Mono", ""},
        {{"Legacy", "latest"}, 1, 0, legacyLibrary, "/game/Run_Data/Mono", ""},
        {{"4.6"},
         0,
         0,
         legacyLibrary,
         "/game/Run_Data/Mono",
         "Invalid argument '4.6' specified for boot config option 'scripting-runtime-version'\n"},
        {{"latest-ish"},
         1,
         1,
         latestLibrary,
         "/game/Run_Data/MonoBleedingEdge",
         "Invalid argument 'latest-ish' specified for boot config option 'scripting-runtime-version'\n"},
        {{}, 0, 0, legacyLibrary, "/game/Run_Data/Mono", ""},
        {{}, 1, 1, latestLibrary, "/game/Run_Data/MonoBleedingEdge", ""},
    };
    for (const RuntimeChoiceCase& c : cases)
    {
        std::vector<const char*> arguments{"-scripting-runtime-version"};
        arguments.insert(arguments.end(), c.values.begin(), c.values.end());
        BootConfig::InitFromCommandLine(arguments.data(), static_cast<int>(arguments.size()));
        const std::string first = c.values.empty() ? "(none)" : c.values[0];

        SetScriptingRuntimeVersion(c.versionBefore);
        LogCapture capture;
        GetScriptingRuntimeVersion();
        EXPECT_EQ(QueryScriptingRuntimeVersion(), c.versionAfter) << first;
        EXPECT_EQ(capture.Output(), c.logged) << first;

        const MonoInstallFolder folder =
            GetMonoInstallFolder(core::string("/game/Run_Data"), IsLatestScriptingRuntime());
        EXPECT_STREQ(folder.libraryPath.c_str(), c.libraryPath) << first;
        EXPECT_STREQ(folder.monoFolder.c_str(), c.monoFolder) << first;
    }
}

TEST_F(ScriptingRuntimeVersionTest, AbsentOptionKeepsTheLegacyDefault)
{
    EXPECT_EQ(QueryScriptingRuntimeVersion(), kScriptingRuntimeLegacy) << "the process starts on legacy";
    LogCapture capture;
    ChooseScriptingRuntimeVersion(nullptr);
    EXPECT_EQ(QueryScriptingRuntimeVersion(), kScriptingRuntimeLegacy);
    EXPECT_EQ(capture.Output(), "");
}

TEST_F(ScriptingRuntimeVersionTest, FrameworkVersionFollowsTheChoice)
{
    const struct
    {
        int version;
        const char* framework;
    } cases[] = {{0, "2.0"}, {1, "4.5"}, {2, "2.0"}, {-1, "2.0"}};
    for (const auto& c : cases)
    {
        SetScriptingRuntimeVersion(c.version);
        EXPECT_STREQ(GetScriptingRuntimeFrameworkVersion(), c.framework) << c.version;
    }
}

TEST(MonoInstallFolder, FoldersJoinWithSingleSeparators)
{
    const MonoInstallFolder latest = GetMonoInstallFolder(core::string("/data/"), true);
    EXPECT_STREQ(latest.libraryPath.c_str(), "/data/MonoBleedingEdge/x86_64/libmonobdwgc-2.0.so");
    EXPECT_STREQ(latest.monoFolder.c_str(), "/data/MonoBleedingEdge");
    const MonoInstallFolder legacy = GetMonoInstallFolder(core::string("relative_Data"), false);
    EXPECT_STREQ(legacy.libraryPath.c_str(), "relative_Data/Mono/x86_64/libmono.so");
    EXPECT_STREQ(legacy.monoFolder.c_str(), "relative_Data/Mono");
}
} // namespace
