#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Player/PlayerLoopState.h"
#include "Runtime/SceneManager/SceneBuildList.h"
#include "Runtime/ScriptBindings/ScriptBindingServices.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"
#include "Runtime/Utilities/BuildVersion.h"

namespace
{
std::string Call(const char* method, std::initializer_list<void*> arguments)
{
    return CallTestsMethod("ApplicationProbe", method, arguments);
}

MonoString* Text(const char* text)
{
    return text != nullptr ? mono_string_new_wrapper(text) : nullptr;
}

class OneSceneBuild : public SceneBuildList
{
public:
    int GetSceneCount() const override { return 1; }
    core::string GetScenePathAt(int) const override { return core::string("Assets/Only.moxel"); }
    core::string GetLevelFileAt(int) const override { return core::string("level0"); }
    int GetSceneIndex(const core::string& nameOrPath) const override { return nameOrPath == "Only" ? 0 : -1; }
    core::string ConvertSceneNameToPath(const core::string& name) const override { return name; }
};

// The player's side as a test double: settings the test sets and reads back.
struct FakePlayer
{
    static dynamic_array<core::string>& Tags()
    {
        static dynamic_array<core::string> tags(kMemString);
        return tags;
    }
    static bool& RunInBackground()
    {
        static bool run = false;
        return run;
    }
    static ScriptBindingPlayerServices Services()
    {
        ScriptBindingPlayerServices services = {};
        services.getBuildTags = [](dynamic_array<core::string>& out) { out = Tags(); };
        services.setBuildTags = [](const dynamic_array<core::string>& tags) { Tags() = tags; };
        services.getBuildGUIDText = [] { return core::string("0123456789abcdef0123456789abcdef"); };
        services.isApplicationFocused = [] { return true; };
        services.getRunInBackground = [] { return RunInBackground(); };
        services.setRunInBackground = [](bool run) { RunInBackground() = run; };
        services.getDataFolder = [] { return core::string("/games/Sample_Data"); };
        services.getBundleVersion = [] { return core::string("1.2.3"); };
        services.getProductName = [] { return core::string("Sample"); };
        services.getCompanyName = [] { return core::string("Moxel Makers"); };
        services.getCloudProjectId = [] { return core::string("cloud-7"); };
        services.getSubmitAnalytics = [] { return true; };
        return services;
    }
};

class ApplicationBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetScriptBindingsTestRuntime().started);
        m_Services = FakePlayer::Services();
        m_PreviousServices = SetScriptBindingPlayerServices(&m_Services);
        m_PreviousBuild = SetSceneBuildList(&m_Build);
    }

    void TearDown() override
    {
        SetScriptBindingPlayerServices(m_PreviousServices);
        SetSceneBuildList(m_PreviousBuild);
    }

    ScriptBindingPlayerServices m_Services;
    const ScriptBindingPlayerServices* m_PreviousServices = nullptr;
    OneSceneBuild m_Build;
    const SceneBuildList* m_PreviousBuild = nullptr;
};

TEST_F(ApplicationBindings, QuitRaisesBothInputFlagsAndCancelClearsThem)
{
    ASSERT_TRUE(InputManager::RegisterFactory());
    Object* previous = GetManagerPtrFromContext(kInputManagerIndex);
    auto* input =
        static_cast<InputManager*>(ProduceObject(TypeOf<InputManager>(), 0, kMemManager, kCreateObjectDefault));
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(SetManagerPtrInContext(kInputManagerIndex, input));
    std::uint8_t cancel = 0;
    EXPECT_EQ(Call("Quit", {&cancel}), "returned");
    EXPECT_TRUE(input->IsQuitRequested());
    EXPECT_TRUE(input->ShouldQuit());
    cancel = 1;
    EXPECT_EQ(Call("Quit", {&cancel}), "returned");
    EXPECT_FALSE(input->IsQuitRequested()) << "a quit cancelled in the same frame leaves the player running";
    EXPECT_FALSE(input->ShouldQuit());
    SetManagerPtrInContext(kInputManagerIndex, previous);
    DeleteObject(input);
}

TEST_F(ApplicationBindings, EveryBuildSceneIsStreamedAndOtherIndicesAreNot)
{
    int index = 0;
    EXPECT_EQ(Call("Streaming", {&index, Text("Only")}), "1 True 1 True 0");
    index = 1;
    EXPECT_EQ(Call("Streaming", {&index, Text("Elsewhere")}), "0 False 1 False 0")
        << "by name the progress is 1 for any name";
    index = -1;
    EXPECT_EQ(Call("Streaming", {&index, Text("")}), "0 False 1 False 0");
}

TEST_F(ApplicationBindings, IdentityAndSettingsComeFromThePlayer)
{
    const std::string expected = std::string("Sample|Moxel Makers|1.2.3|cloud-7|0123456789abcdef0123456789abcdef|13|"
                                             "False|False|False|True|True|/games/Sample_Data||||||0|0|2|") +
                                 MOXEL_SHORT_VERSION;
    EXPECT_EQ(Call("Identity", {}), expected);
    std::uint8_t run = 1;
    EXPECT_EQ(Call("SetRunInBackground", {&run}), "True");
    EXPECT_TRUE(FakePlayer::RunInBackground());

    // Without the player's services: a player whose settings never loaded.
    SetScriptBindingPlayerServices(nullptr);
    EXPECT_EQ(Call("Identity", {}), std::string("||||00000000000000000000000000000000|13|False|False|False|False|"
                                                "False|||||||0|0|2|") +
                                        MOXEL_SHORT_VERSION);
    EXPECT_EQ(Call("SetRunInBackground", {&run}), "False");
}

TEST_F(ApplicationBindings, BuildTagsAreReplacedAsAWholeAndANullArrayClearsThem)
{
    EXPECT_EQ(Call("RoundTripTags", {Text("alpha,beta,,gamma")}), "4:alpha|beta||gamma");
    ASSERT_EQ(FakePlayer::Tags().size(), 4u);
    EXPECT_STREQ(FakePlayer::Tags()[3].c_str(), "gamma");
    EXPECT_EQ(Call("RoundTripTags", {nullptr}), "0:");
    EXPECT_TRUE(FakePlayer::Tags().empty());
}

TEST_F(ApplicationBindings, TheFrameRateIsStoredUnchangedAndTheTraceTypeOfLogsAlone)
{
    const int previousRate = GetTargetFrameRate();
    for (int rate : {0, -7, 144})
    {
        int trace = 2;
        EXPECT_EQ(Call("FrameRateAndTraces", {&rate, &trace}), std::to_string(rate) + " 2 2 True") << rate;
    }
    int rate = previousRate;
    int trace = 0;
    EXPECT_EQ(Call("FrameRateAndTraces", {&rate, &trace}), std::to_string(previousRate) + " 0 0 True");
}

TEST_F(ApplicationBindings, UserAuthorizationIsGrantedAtOnce)
{
    EXPECT_EQ(Call("Authorization", {}), "True 0 True");
}

TEST_F(ApplicationBindings, LogEventsReceiveEntriesWhileAHandlerIsSubscribed)
{
    // A handler added twice is called twice; the forwarder stays while one remains.
    EXPECT_EQ(Call("LogEvents", {}), "Warning:first,Warning:first,Log:second");
}

TEST_F(ApplicationBindings, ExternalCallsAreOnlyLoggedAndUnloadWarns)
{
    LogCapture capture;
    EXPECT_EQ(Call("ExternalCallAndUnload", {}), "returned");
    bool external = false, unload = false;
    for (const LogCapture::Entry& entry : capture.Entries())
    {
        external = external || (entry.message == "External Call: alert" && entry.logType == 3);
        unload = unload || (entry.message == "Application.Unload is only supported on iOS, Android and Windows Store "
                                             "apps." &&
                            entry.logType == 2);
    }
    EXPECT_TRUE(external);
    EXPECT_TRUE(unload);
}
} // namespace

namespace
{
TEST(WeakListenerBindings, EachListeningMethodRunsOnTheTargetAndAThrowingOneIsLogged)
{
    ASSERT_TRUE(GetScriptBindingsTestRuntime().started);
    LogCapture log;
    // First and Second ran in order, the throwing listener was logged and did not stop the list;
    // the method of another class and the forged handle were skipped. A handle array of IntPtr
    // works like one of long; holders of other elements, and a null target, call nothing.
    EXPECT_EQ(CallTestsMethod("WeakListenerProbe", "Run", {}), "first 7;throws;second 7;|second 8;");
    int thrown = 0;
    for (const LogCapture::Entry& entry : log.Entries())
    {
        if (entry.message.rfind("Error Invoking MoxelEventInvalidOperationException: listener failed 7", 0) == 0)
            ++thrown;
    }
    EXPECT_EQ(thrown, 1) << log.Output();
}
} // namespace
