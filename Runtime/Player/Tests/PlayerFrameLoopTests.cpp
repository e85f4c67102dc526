#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Assets/AsyncOperation.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/GfxDevice/GfxDeviceCreation.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerApplicationState.h"
#include "Runtime/Player/PlayerEventSource.h"
#include "Runtime/Player/PlayerFrameLoop.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartupOptions.h"
#include "Runtime/Player/SplashScreen.h"
#include "Runtime/Player/Tests/PlayerManagerTestFixture.h"
#include "Tests/Support/DriverLeakSuppressions.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
// What happened, in order: "pump", "frame:<pause state>", "paused", "quit", "pause:<bool>".
std::vector<std::string> s_Journal;

class ScriptedEvents final : public PlayerEventSource
{
public:
    void PumpWindowEvents() override
    {
        s_Journal.push_back("pump");
        ++m_Pumps;
        if (m_Pumps == quitAtPump)
            m_QuitRequested = true;
    }
    bool IsQuitRequested() const override { return m_QuitRequested; }
    void SetQuitRequested(bool requested) override { m_QuitRequested = requested; }
    void EnableScreenSaver(bool enable) override { s_Journal.push_back(enable ? "saver:on" : "saver:off"); }

    int quitAtPump = -1;
    bool m_QuitRequested = false;
    int m_Pumps = 0;
};

ScriptedEvents* s_Events = nullptr;
// Whether the next quit sequence goes ahead; a cancelled one clears the request as a script would.
bool s_QuitGoesAhead = true;

bool RecordQuit(bool force)
{
    s_Journal.push_back(force ? "quit:forced" : "quit");
    if (!s_QuitGoesAhead)
        s_Events->SetQuitRequested(false);
    return s_QuitGoesAhead;
}

void RecordFrame()
{
    s_Journal.push_back("frame:" + std::to_string(GetPlayerPauseState()) + (IsBatchmode() ? ":batch" : ""));
}

void RecordPausedFrame()
{
    s_Journal.push_back("paused");
}

void RecordPauseChange(bool paused)
{
    s_Journal.push_back(paused ? "pause:true" : "pause:false");
}

class PlayerFrameLoopTest : public PlayerManagerTestFixture
{
protected:
    bool AttachManagerFactories() override { return BuildSettings::RegisterFactory(); }
    void DetachManagerFactories() override { AttachCoreClassFactory(141, nullptr, 0); }

    void SetUp() override
    {
        PlayerManagerTestFixture::SetUp();
        // Pause changes need loaded build settings.
        BuildSettings* build = MakeManager<BuildSettings>();
        ASSERT_NE(build, nullptr);
        SetManagerPtrInContext(kBuildSettingsIndex, build);
        m_SavedSteps = GetPlayerLoopCallbacks();
        GetPlayerLoopCallbacks() = PlayerLoopCallbacks{};
        GetPlayerLoopCallbacks().UpdateTime = &RecordFrame;
        GetGlobalCallbackLists().pausedFrame.Register(&RecordPausedFrame);
        GetGlobalCallbackLists().playerPauseChanged.Register(&RecordPauseChange);
        s_Events = &m_Events;
        SetPlayerEventSource(&m_Events);
        s_Journal.clear();
        s_QuitGoesAhead = true;
        SetPlayerPauseState(kPlayerRunning);
        m_SavedBatchmode = IsBatchmode();
    }

    void TearDown() override
    {
        SetIsBatchmode(m_SavedBatchmode);
        SetPlayerPauseState(kPlayerRunning);
        SetPlayerEventSource(nullptr);
        GetGlobalCallbackLists().pausedFrame.Unregister(&RecordPausedFrame);
        GetGlobalCallbackLists().playerPauseChanged.Unregister(&RecordPauseChange);
        GetPlayerLoopCallbacks() = m_SavedSteps;
        SetManagerPtrInContext(kBuildSettingsIndex, nullptr);
        PlayerManagerTestFixture::TearDown();
    }

    ScriptedEvents m_Events;
    PlayerLoopCallbacks m_SavedSteps;
    bool m_SavedBatchmode = false;
};

TEST_F(PlayerFrameLoopTest, EachIterationPumpsThenRunsAFrameInBatchModeAsAsked)
{
    PlayerFrameLoop loop(true, &RecordQuit);
    EXPECT_TRUE(loop.RunIteration());
    EXPECT_TRUE(loop.RunIteration());
    EXPECT_EQ(s_Journal, (std::vector<std::string>{"pump", "frame:0:batch", "pump", "frame:0:batch"}));
    s_Journal.clear();
    PlayerFrameLoop windowed(false, &RecordQuit);
    EXPECT_TRUE(windowed.RunIteration());
    EXPECT_EQ(s_Journal, (std::vector<std::string>{"pump", "frame:0"}));
}

TEST_F(PlayerFrameLoopTest, AQuitRaisedDuringAnIterationGoesThroughTheQuitSequenceAtItsEnd)
{
    m_Events.quitAtPump = 2;
    PlayerFrameLoop loop(false, &RecordQuit);
    loop.Run();
    EXPECT_EQ(s_Journal, (std::vector<std::string>{"pump", "frame:0", "pump", "frame:0", "quit"}));
    EXPECT_TRUE(loop.IsQuitConfirmed());
    EXPECT_TRUE(loop.HasShutDownEngine());
    EXPECT_FALSE(loop.RunIteration()) << "nothing runs once the quit is confirmed";
}

TEST_F(PlayerFrameLoopTest, AQuitRaisedBeforeAnIterationEndsTheLoopWithoutTheQuitSequence)
{
    m_Events.SetQuitRequested(true);
    PlayerFrameLoop loop(false, &RecordQuit);
    EXPECT_FALSE(loop.RunIteration());
    EXPECT_TRUE(s_Journal.empty());
    EXPECT_TRUE(loop.IsQuitConfirmed());
    EXPECT_FALSE(loop.HasShutDownEngine());
}

TEST_F(PlayerFrameLoopTest, ACancelledQuitKeepsTheLoopRunning)
{
    m_Events.quitAtPump = 1;
    s_QuitGoesAhead = false;
    PlayerFrameLoop loop(false, &RecordQuit);
    EXPECT_TRUE(loop.RunIteration());
    EXPECT_TRUE(loop.RunIteration());
    EXPECT_EQ(s_Journal, (std::vector<std::string>{"pump", "frame:0", "quit", "pump", "frame:0"}));
    EXPECT_FALSE(loop.IsQuitConfirmed());
}

TEST_F(PlayerFrameLoopTest, APauseRequestIsAppliedBeforeThatIterationsFrame)
{
    SetPlayerPauseState(kPlayerPauseRequested);
    PlayerFrameLoop loop(false, &RecordQuit);
    EXPECT_TRUE(loop.RunIteration());
    // Paused, the pause announced and the screen saver allowed, then the frame still runs.
    EXPECT_EQ(s_Journal, (std::vector<std::string>{"pump", "pause:true", "saver:on", "frame:2"}));
    s_Journal.clear();
    // While paused only the while-paused callbacks run.
    EXPECT_TRUE(loop.RunIteration());
    EXPECT_EQ(s_Journal, (std::vector<std::string>{"pump", "paused"}));
    EXPECT_EQ(GetPlayerPauseState(), kPlayerPaused);
}

// A first-scene load the splash holds back: it records being activated and released.
class HeldFirstScene final : public AsyncOperation
{
public:
    explicit HeldFirstScene(MemLabelIdentifier label) : AsyncOperation(label) {}
    bool IsDone() const override { return false; }
    float GetProgress() const override { return 0.9f; }
    void SetAllowSceneActivation(bool allow) override
    {
        s_Journal.push_back(allow ? "activate" : "hold");
    }

protected:
    ~HeldFirstScene() override { s_Journal.push_back("released"); }
};

struct SplashClock
{
    double now = 0.0;
    TimeSource Source()
    {
        return TimeSource{[](void* self) { return static_cast<SplashClock*>(self)->now; }, [](double, void*) {},
                          this};
    }
};

Sprite* NoEngineLogo()
{
    return nullptr;
}

TEST_F(PlayerFrameLoopTest, TheSplashHoldsTheFirstSceneUntilItFadesOutWithoutWindowEventsOrFrames)
{
    SplashClock clock;
    // Without logos the splash goes straight to its half-second fade-out.
    SplashScreen splash(clock.Source(), &NoEngineLogo);
    splash.Begin();
    PlayerFrameLoop loop(false, &RecordQuit);
    loop.ShowSplashScreen(splash, MOXEL_NEW(HeldFirstScene, kMemDefault, kMemDefault));
    ASSERT_TRUE(loop.IsShowingSplashScreen());

    clock.now = 0.1;
    EXPECT_TRUE(loop.RunIteration());
    // Fading out: the scene is let go, waited for and released, and the fade-out starts over now.
    EXPECT_EQ(s_Journal, (std::vector<std::string>{"activate", "released"}));
    EXPECT_TRUE(loop.IsShowingSplashScreen());
    clock.now = 0.55;
    EXPECT_TRUE(loop.RunIteration());
    EXPECT_TRUE(loop.IsShowingSplashScreen()) << "the fade-out began again at 0.1 s";
    clock.now = 0.65;
    EXPECT_TRUE(loop.RunIteration());
    EXPECT_FALSE(loop.IsShowingSplashScreen());
    EXPECT_EQ(s_Journal, (std::vector<std::string>{"activate", "released"})) << "no events, no frames";
    // The game's frames follow.
    EXPECT_TRUE(loop.RunIteration());
    EXPECT_EQ(s_Journal, (std::vector<std::string>{"activate", "released", "pump", "frame:0"}));
}

TEST_F(PlayerFrameLoopTest, AQuitDuringTheSplashLetsTheHeldSceneGoWithoutActivatingIt)
{
    SplashClock clock;
    SplashScreen splash(clock.Source(), &NoEngineLogo);
    splash.Begin();
    {
        PlayerFrameLoop loop(false, &RecordQuit);
        loop.ShowSplashScreen(splash, MOXEL_NEW(HeldFirstScene, kMemDefault, kMemDefault));
        // Raised before the iteration: the loop ends at once, without the quit sequence.
        m_Events.SetQuitRequested(true);
        EXPECT_FALSE(loop.RunIteration());
        EXPECT_EQ(s_Journal, (std::vector<std::string>{"released"}));
    }
    EXPECT_EQ(s_Journal, (std::vector<std::string>{"released"})) << "released once";
}

TEST_F(PlayerFrameLoopTest, PauseRequestsWhilePausedAndWithoutBuildSettingsChangeNothing)
{
    SetPlayerPause(kPlayerPaused, true);
    SetPlayerPause(kPlayerPauseRequested, true);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerPaused);
    SetPlayerPause(kPlayerRunning, true);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunning);
    EXPECT_EQ(s_Journal, (std::vector<std::string>{"pause:true", "pause:false"}));
    // A request is no state to announce.
    s_Journal.clear();
    SetPlayerPause(kPlayerPauseRequested, true);
    EXPECT_TRUE(s_Journal.empty());
    SetPlayerPauseState(kPlayerRunning);
    SetManagerPtrInContext(kBuildSettingsIndex, nullptr);
    SetPlayerPause(kPlayerPaused, true);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunning);
}
} // namespace

namespace
{
std::vector<int> s_ContextLevels;
bool s_ContextsWork = true;

bool FakeMasterContext(void*, int level)
{
    s_ContextLevels.push_back(level);
    return s_ContextsWork;
}

class RendererChoiceTest : public PlayerFrameLoopTest
{
protected:
    void SetUp() override
    {
        // The choice asks the real Vulkan driver whether it can run.
        PinGraphicsDrivers();
        PlayerFrameLoopTest::SetUp();
        SetCreateMasterGLContextFunction(&FakeMasterContext);
        s_ContextLevels.clear();
        s_ContextsWork = true;
    }
    void TearDown() override
    {
        SetCreateMasterGLContextFunction(nullptr);
        SetForcedGfxRenderer(-1);
        SetForcedGLContextLevel(0);
        PlayerFrameLoopTest::TearDown();
    }
    BuildSettings& Build()
    {
        return *static_cast<BuildSettings*>(GetManagerPtrFromContext(kBuildSettingsIndex));
    }
};

TEST_F(RendererChoiceTest, TheBuildsInterfacesAreTriedInOrderUntilOneWorks)
{
    int window = 0;
    const struct
    {
        std::vector<int> apis;
        bool contextsWork;
        bool chosen;
        const char* error;
    } cases[] = {
        {{21, 17}, true, true, nullptr},
        {{17}, false, false, "No supported renderers found, exiting"},
        {{21, 4}, false, true, nullptr},
        {{}, true, false, "No supported renderers found, exiting"},
    };
    for (const auto& c : cases)
    {
        Build().m_GraphicsAPIs.clear();
        for (int api : c.apis)
            Build().m_GraphicsAPIs.push_back(api);
        s_ContextsWork = c.contextsWork;
        LogCapture capture;
        EXPECT_EQ(ChoosePlayerRenderer(&window), c.chosen);
        bool reported = false;
        for (const LogCapture::Entry& entry : capture.Entries())
            reported = reported || (c.error != nullptr && entry.message == c.error);
        EXPECT_EQ(reported, c.error != nullptr);
    }
    // Without build settings nothing is tried.
    SetManagerPtrInContext(kBuildSettingsIndex, nullptr);
    s_ContextLevels.clear();
    EXPECT_TRUE(ChoosePlayerRenderer(&window));
    EXPECT_TRUE(s_ContextLevels.empty());
}

TEST_F(RendererChoiceTest, AForcedRendererIsTheOnlyOneTried)
{
    int window = 0;
    Build().m_GraphicsAPIs.push_back(4);
    SetForcedGfxRenderer(17);
    SetForcedGLContextLevel(8);
    EXPECT_TRUE(ChoosePlayerRenderer(&window));
    EXPECT_EQ(s_ContextLevels, (std::vector<int>{8}));
    // Direct3D 11 is unknown here.
    SetForcedGfxRenderer(2);
    LogCapture capture;
    EXPECT_FALSE(ChoosePlayerRenderer(&window)) << "the build's null device is not tried";
    ASSERT_EQ(capture.Entries().size(), 2u);
    EXPECT_EQ(capture.Entries()[0].message, "Unknown renderer 2");
    EXPECT_EQ(capture.Entries()[1].message, "Forced renderer 2 is not supported, exiting");
}
} // namespace
