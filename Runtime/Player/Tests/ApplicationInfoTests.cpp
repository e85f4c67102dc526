#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Player/AdvertisingIdentifierState.h"
#include "Runtime/Player/ApplicationInfo.h"
#include "Runtime/Player/RuntimeStartup.h"
#include "Runtime/Player/Tests/PlayerSettingsTestFixture.h"

namespace
{
std::string Str(const core::string& text)
{
    return std::string(text.c_str(), text.size());
}

class ApplicationInfoTest : public PlayerSettingsTestFixture
{
};

TEST_F(ApplicationInfoTest, FixedAnswersAndTheBundleVersion)
{
    ApplicationInfo info;
    EXPECT_EQ(Str(info.GetIdentifier()), "");
    EXPECT_EQ(Str(info.GetInstallerName()), "");
    EXPECT_EQ(info.GetInstallMode(), 0);
    EXPECT_EQ(info.GetSandboxType(), 0);
    // Without player settings there is no version.
    EXPECT_EQ(Str(info.GetVersion()), "");

    PlayerSettings* settings = Make();
    ASSERT_NE(settings, nullptr);
    RegisterGlobalGameManager(settings);
    for (const char* version : {"", "1.0", "2024.11.30-beta.7+build.1234567"})
    {
        settings->bundleVersion = version;
        EXPECT_EQ(Str(info.GetVersion()), version);
    }
}

class RecordingListener : public AdvertisingIdentifierListener
{
public:
    int calls = 0;
    void OnAdvertisingIdentifier(AdvertisingIdentifierState&, bool, const core::string&) override { ++calls; }
};

TEST(AdvertisingIdentifierState, RequestsAreAnsweredFalseAndNoCallbackEverRuns)
{
    AdvertisingIdentifierState state;
    EXPECT_EQ(state.GetFetchState(), AdvertisingIdentifierState::kFetchNotStarted);
    RecordingListener listener;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(state.RequestWithManagedCallback(nullptr));
        EXPECT_FALSE(state.RequestWithNativeListener(&listener));
        EXPECT_EQ(state.GetFetchState(), AdvertisingIdentifierState::kFetchFinished);
    }
    EXPECT_TRUE(state.NeedsRefresh());
    EXPECT_FALSE(state.HasFreshResult());
    EXPECT_EQ(listener.calls, 0);
}

TEST(ApplicationInfo, RecordsLiveFromTheRuntimesStartToItsCleanUp)
{
    ASSERT_EQ(GetApplicationInfo(), nullptr);
    ASSERT_EQ(GetAdvertisingIdentifierState(), nullptr);
    // A fresh process, so that the start-up runs exactly as the entry point runs it.
    const pid_t child = fork();
    if (child == 0)
    {
        InitializeRuntime();
        const bool made = GetApplicationInfo() != nullptr && GetAdvertisingIdentifierState() != nullptr;
        CleanupRuntime();
        const bool destroyed = GetApplicationInfo() == nullptr && GetAdvertisingIdentifierState() == nullptr;
        _exit(made && destroyed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
} // namespace
