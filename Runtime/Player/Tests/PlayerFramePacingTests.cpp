// The player's first loop step: how far apart it spaces frames for each combination of vSync
// count, device support, screen refresh rate and target frame rate, measured on a clock the test
// moves, through the real time manager's wait.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Textures/ScreenManager.h"
#include "Runtime/Input/Tests/FixedClusterRole.h"
#include "Runtime/Player/PlayerFramePacing.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Player/PlayerLoopState.h"
#include "Runtime/Player/PlayerLoopSteps.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/Tests/PlayerManagerTestFixture.h"
#include "Runtime/Player/Tests/TestVRDevice.h"
#include "Runtime/Time/TimeManager.h"

namespace
{
// Moves a microsecond per reading; a sleep moves it on by what was slept.
struct SteppedClock
{
    double now = 500.0;
    std::vector<double> sleeps;

    TimeSource Source()
    {
        return {[](void* user)
                {
                    auto& clock = *static_cast<SteppedClock*>(user);
                    const double value = clock.now;
                    clock.now += 0.000001;
                    return value;
                },
                [](double seconds, void* user)
                {
                    auto& clock = *static_cast<SteppedClock*>(user);
                    clock.sleeps.push_back(seconds);
                    clock.now += seconds;
                },
                this};
    }
};

class RefreshingScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return 640; }
    int GetHeight() const override { return 480; }
    Resolution GetDisplayResolution() override { return {640, 480, refreshRate}; }
    int refreshRate = 60;
};

class PlayerFramePacingTest : public PlayerManagerTestFixture
{
protected:
    bool AttachManagerFactories() override
    {
        return TimeManager::RegisterFactory() && QualitySettings::RegisterFactory();
    }
    void DetachManagerFactories() override
    {
        AttachCoreClassFactory(5, nullptr, 0);
        AttachCoreClassFactory(47, nullptr, 0);
    }

    void SetUp() override
    {
        PlayerManagerTestFixture::SetUp();
        m_Time = MakeManager<TimeManager>();
        m_Quality = MakeManager<QualitySettings>();
        ASSERT_NE(m_Time, nullptr);
        ASSERT_NE(m_Quality, nullptr);
        m_Time->Reset();
        m_Time->SetTimeSource(m_Clock.Source());
        m_Time->ResetTime(true);
        ASSERT_TRUE(SetManagerPtrInContext(kTimeManagerIndex, m_Time));
        ASSERT_TRUE(SetManagerPtrInContext(kQualitySettingsIndex, m_Quality));
        SetScreenManager(&m_Screen);
        m_SavedSteps = GetPlayerLoopCallbacks();
        m_SavedMaxVSync = GetGraphicsCaps()->maxVSyncCount;
        m_SavedTarget = GetTargetFrameRate();
        RegisterPlayerLoopCallbacks();
    }

    void TearDown() override
    {
        SetVRModuleInterface(nullptr);
        SetClusterRendererModuleInterface(nullptr);
        SetTargetFrameRate(m_SavedTarget);
        GetGraphicsCaps()->maxVSyncCount = m_SavedMaxVSync;
        GetPlayerLoopCallbacks() = m_SavedSteps;
        SetScreenManager(nullptr);
        SetManagerPtrInContext(kTimeManagerIndex, nullptr);
        SetManagerPtrInContext(kQualitySettingsIndex, nullptr);
        PlayerManagerTestFixture::TearDown();
    }

    void UseVSyncCount(int count)
    {
        QualitySetting level;
        level.vSyncCount = count;
        m_Quality->SetLevels(&level, 1, 0);
    }

    // The spacing of a frame that took 0.2 ms of work after the previous one, or 0 when the step
    // did not wait at all.
    double FrameSpacing()
    {
        PlayerLoopFunction step = GetPlayerLoopCallbacks().UpdateTime;
        EXPECT_NE(step, nullptr);
        step();
        const double base = m_Time->GetFramePacingBase();
        m_Clock.now += 0.0002;
        m_Clock.sleeps.clear();
        step();
        if (m_Clock.sleeps.empty())
            return 0.0;
        return m_Time->GetFramePacingBase() - base;
    }

    TimeManager* m_Time = nullptr;
    QualitySettings* m_Quality = nullptr;
    SteppedClock m_Clock;
    RefreshingScreen m_Screen;
    PlayerLoopCallbacks m_SavedSteps;
    int m_SavedMaxVSync = 0;
    int m_SavedTarget = -1;
};

TEST_F(PlayerFramePacingTest, TheTimeStepSpacesFramesByVSyncDeviceSupportRefreshAndTargetRate)
{
    struct Case
    {
        int vSyncCount;
        int deviceMaxVSyncCount;
        int refreshRate;
        int targetFrameRate;
        double framesPerSecond; // 0: the step never waits
    };
    const Case cases[] = {
        {0, 4, 60, -1, 1000.0},  // no target: held to 1000 frames per second
        {0, 4, 60, 30, 30.0},    // the target wins without vSync, also where the device could sync
        {0, 0, 60, 5000, 1000.0}, // an excessive target is capped
        {1, 1, 60, 30, 0.0},     // the device syncs itself: no waiting, whatever the target
        {2, 1, 120, -1, 60.0},   // the device syncs only every frame: 120 Hz / 2 by waiting
        {1, 0, 0, -1, 60.0},     // a screen without a refresh rate counts as 60 Hz
        {3, 0, 100, -1, 33.0},   // whole frames: 100 / 3 is 33
        {4, 2, 30, 20, 7.0},     // 30 Hz / 4 in whole frames is 7; the target plays no part
    };
    for (const Case& c : cases)
    {
        UseVSyncCount(c.vSyncCount);
        GetGraphicsCaps()->maxVSyncCount = c.deviceMaxVSyncCount;
        m_Screen.refreshRate = c.refreshRate;
        SetTargetFrameRate(c.targetFrameRate);
        const double expected = c.framesPerSecond > 0.0 ? 1.0 / c.framesPerSecond - 0.0001 : 0.0;
        EXPECT_NEAR(FrameSpacing(), expected, 0.00002)
            << "vSync " << c.vSyncCount << " device " << c.deviceMaxVSyncCount << " refresh " << c.refreshRate
            << " target " << c.targetFrameRate;
    }
}

TEST_F(PlayerFramePacingTest, EveryStepRunsTheFrameUpdateAndNothingHappensWithoutATimeManager)
{
    UseVSyncCount(0);
    SetTargetFrameRate(200);
    const int frames = m_Time->GetFrameCount();
    FrameSpacing();
    EXPECT_EQ(m_Time->GetFrameCount(), frames + 2);
    EXPECT_GT(m_Time->GetFrameTime(), 0.0) << "the frame clock moved on with the paced clock";

    SetManagerPtrInContext(kTimeManagerIndex, nullptr);
    m_Clock.sleeps.clear();
    const double before = m_Clock.now;
    GetPlayerLoopCallbacks().UpdateTime();
    EXPECT_TRUE(m_Clock.sleeps.empty());
    EXPECT_EQ(m_Clock.now, before) << "the clock was not even read";
}

TEST_F(PlayerFramePacingTest, WithoutQualitySettingsThereIsNoVSyncToPaceBy)
{
    SetManagerPtrInContext(kQualitySettingsIndex, nullptr);
    GetGraphicsCaps()->maxVSyncCount = 4;
    SetTargetFrameRate(40);
    EXPECT_NEAR(FrameSpacing(), 1.0 / 40.0 - 0.0001, 0.00002);
}
TEST_F(PlayerFramePacingTest, WithAVRDeviceTheDeviceOrTheRefreshRatePacesButNeverTheWindowsVSync)
{
    struct Case
    {
        bool pacesFrames;
        int vSyncCount;
        int refreshRate;
        int targetFrameRate;
        double framesPerSecond; // 0: the step never waits
    };
    const Case cases[] = {
        {true, 1, 90, 30, 0.0},    // the device paces: no waiting at all
        {false, 1, 90, 30, 90.0},  // the device's vSync support plays no part: refresh / vSync
        {false, 2, 0, -1, 30.0},   // no refresh reported: 60 Hz / 2
        {false, 0, 90, 45, 45.0},  // without vSync the target
        {false, 0, 90, -1, 0.0},   // and without a target no waiting (no 1000 frames cap)
        {false, 0, 90, 5000, 1000.0}, // an excessive target is still capped
    };
    TestVRDevice vr;
    SetVRModuleInterface(&vr);
    GetGraphicsCaps()->maxVSyncCount = 4;
    for (const Case& c : cases)
    {
        vr.pacesFrames = c.pacesFrames;
        UseVSyncCount(c.vSyncCount);
        m_Screen.refreshRate = c.refreshRate;
        SetTargetFrameRate(c.targetFrameRate);
        const double expected = c.framesPerSecond > 0.0 ? 1.0 / c.framesPerSecond - 0.0001 : 0.0;
        EXPECT_NEAR(FrameSpacing(), expected, 0.00002)
            << "paces " << c.pacesFrames << " vSync " << c.vSyncCount << " refresh " << c.refreshRate << " target "
            << c.targetFrameRate;
    }
}

TEST_F(PlayerFramePacingTest, AClusterSlaveFollowingItsMasterNeitherPacesNorStepsTime)
{
    UseVSyncCount(0);
    SetTargetFrameRate(100);
    struct Case
    {
        bool master;
        bool disconnected;
        bool steps;
    };
    for (const Case c : {Case{false, false, false}, Case{false, true, true}, Case{true, false, true}})
    {
        FixedClusterRole role(c.master, c.disconnected);
        SetClusterRendererModuleInterface(&role);
        const int frames = m_Time->GetFrameCount();
        const double before = m_Clock.now;
        m_Clock.sleeps.clear();
        GetPlayerLoopCallbacks().UpdateTime();
        GetPlayerLoopCallbacks().UpdateTime();
        EXPECT_EQ(m_Time->GetFrameCount(), frames + (c.steps ? 2 : 0)) << c.master << c.disconnected;
        EXPECT_EQ(!m_Clock.sleeps.empty(), c.steps) << "paced: " << c.master << c.disconnected;
        if (!c.steps)
        {
            EXPECT_EQ(m_Clock.now, before) << "the clock was not even read";
        }
        SetClusterRendererModuleInterface(nullptr);
    }
}
} // namespace
