// The video manager's shared reference clock: it follows real time through the per-frame step,
// skips what passes while the game is paused, and takes the paused frame's delta time when the
// pause begins; the module publishes the manager and its step from initialisation to clean-up.

#include <gtest/gtest.h>

#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Time/Tests/ScopedHandClockTime.h"
#include "Runtime/Video/VideoManager.h"

namespace
{
class VideoManagerTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_World.IsReady()); }

    double SharedTime() { return m_Manager.GetReferenceClock().GetTime(); }

    TimeManager& Time() { return m_World.Time(); }

    ScopedHandClockTime m_World;
    HandClock& m_Clock = m_World.Clock();
    VideoManager m_Manager;
};

TEST_F(VideoManagerTest, TheSharedClockFollowsRealTimeFromTheSecondStepOn)
{
    m_Clock.now += 5.0;
    m_Manager.Update();
    EXPECT_DOUBLE_EQ(SharedTime(), 0.0) << "the first step only takes the time";
    m_Clock.now += 0.25;
    m_Manager.Update();
    EXPECT_DOUBLE_EQ(SharedTime(), 0.25);
    Time().SetTimeScale(0.5f);
    m_Clock.now += 0.5;
    m_Manager.Update();
    EXPECT_DOUBLE_EQ(SharedTime(), 0.75) << "real time, not scaled game time";
    // A clock a playback paused stands still.
    m_Manager.GetReferenceClock().SetPaused();
    m_Clock.now += 1.0;
    m_Manager.Update();
    EXPECT_DOUBLE_EQ(SharedTime(), 0.75);
}

TEST_F(VideoManagerTest, APauseTakesTheFramesDeltaAndTheResumeSkipsThePausedTime)
{
    m_Manager.Update();
    m_Clock.now += 0.04;
    Time().Update();
    m_Manager.Update();
    const double beforePause = SharedTime();
    const double delta = Time().GetDeltaTime();
    ASSERT_GT(delta, 0.0);
    m_Manager.SetPaused(true);
    EXPECT_DOUBLE_EQ(SharedTime(), beforePause + delta);

    // Paused for ten seconds (the loop does not step the manager meanwhile).
    m_Clock.now += 10.0;
    m_Manager.SetPaused(false);
    EXPECT_DOUBLE_EQ(SharedTime(), beforePause + delta) << "resuming does not move the clock";
    m_Manager.Update();
    EXPECT_DOUBLE_EQ(SharedTime(), beforePause + delta) << "the first step after a resume advances by 0";
    m_Clock.now += 0.1;
    m_Manager.Update();
    EXPECT_NEAR(SharedTime(), beforePause + delta + 0.1, 1e-9);

    // A clock left paused by a playback runs again after the application's resume.
    m_Manager.GetReferenceClock().SetPaused();
    m_Manager.SetPaused(false);
    EXPECT_FALSE(m_Manager.GetReferenceClock().IsPaused());
}

TEST_F(VideoManagerTest, TheModulePublishesTheManagerAndItsStepUntilItsCleanUp)
{
    const PlayerLoopCallbacks saved = GetPlayerLoopCallbacks();
    CreateVideoManager();
    VideoManager* manager = GetVideoManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(GetVideoModuleInterface(), manager);
    ASSERT_NE(GetPlayerLoopCallbacks().VideoUpdate, nullptr);
    CreateVideoManager();
    EXPECT_EQ(GetVideoManager(), manager) << "a second initialisation keeps the manager";

    GetPlayerLoopCallbacks().VideoUpdate();
    m_Clock.now += 0.5;
    GetPlayerLoopCallbacks().VideoUpdate();
    EXPECT_DOUBLE_EQ(manager->GetReferenceClock().GetTime(), 0.5) << "the loop step is the manager's";

    DestroyVideoManager();
    EXPECT_EQ(GetVideoManager(), nullptr);
    EXPECT_EQ(GetVideoModuleInterface(), nullptr);
    EXPECT_EQ(GetPlayerLoopCallbacks().VideoUpdate, nullptr);
    GetPlayerLoopCallbacks() = saved;
}
} // namespace
