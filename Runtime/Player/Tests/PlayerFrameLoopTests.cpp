#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerApplicationState.h"
#include "Runtime/Player/PlayerEventSource.h"
#include "Runtime/Player/PlayerFrameLoop.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/Tests/PlayerManagerTestFixture.h"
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
