// The player's frame drawing and presenting over whole player loops on a recording device: a frame
// is presented early in the next iteration, the frame after a screen change in its own; batch
// runs and runs with rendering off draw nothing; a lost device skips the frame with its log line
// and never holds the loop.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Player/PlayerFrameRendering.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopState.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
std::string s_Trace;

// Writes what the device is asked for, one letter each: B begin frame, E end frame, P present,
// S statistics reset, T render targets set (to the back buffer: anything else is an X), H
// invalid state handled.
class RecordingDevice : public NullGfxDevice
{
public:
    void BeginFrame() override
    {
        NullGfxDevice::BeginFrame();
        s_Trace += 'B';
    }
    void EndFrame() override
    {
        NullGfxDevice::EndFrame();
        s_Trace += 'E';
    }
    void PresentFrame() override { s_Trace += 'P'; }
    void ResetFrameStats() override
    {
        NullGfxDevice::ResetFrameStats();
        s_Trace += 'S';
    }
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override
    {
        NullGfxDevice::SetRenderTargetsImpl(setup);
        const bool backBuffer = setup.colorCount == 1 && setup.color[0] == GetBackBufferColorSurface() &&
                                setup.depth == GetBackBufferDepthSurface();
        s_Trace += backBuffer ? 'T' : 'X';
    }
    bool IsValidState() override { return valid; }
    bool HandleInvalidState() override
    {
        s_Trace += 'H';
        valid = restoresItself;
        return claimsHandled;
    }

    bool valid = true;
    bool restoresItself = false;
    bool claimsHandled = false;
};

void OverlayHook(int display)
{
    s_Trace += "o" + std::to_string(display);
}
void GUIHook(int display)
{
    s_Trace += "g" + std::to_string(display);
}

bool s_ChangeScreen = false;
// What the screen manager's step does after it applied a change.
void ScreenManagerStep()
{
    if (!s_ChangeScreen)
        return;
    s_ChangeScreen = false;
    SetFramePendingPresent(false);
    SetPresentImmediately(true);
}

bool NoFixedStep()
{
    return false;
}

class PlayerFrameRenderingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedSteps = GetPlayerLoopCallbacks();
        m_SavedQuery = gPlayerLoopStepFixedTime;
        m_SavedBatchMode = IsBatchmode();
        PlayerLoopCallbacks& steps = GetPlayerLoopCallbacks();
        steps = PlayerLoopCallbacks{};
        RegisterFrameRenderingSteps(steps);
        steps.RenderDisplayOverlayHook = &OverlayHook;
        steps.GUIRepaintHook = &GUIHook;
        steps.UpdateScreenManager = &ScreenManagerStep;
        SetPlayerLoopFixedStepQuery(&NoFixedStep);
        SetCurrentThreadGfxDevice(&m_Device);
        SetIsBatchmode(false);
        SetPlayerRenderingEnabled(true);
        // As the first frame after start-up finds them once the window's first mode is applied.
        SetFramePendingPresent(false);
        SetPresentImmediately(true);
        s_Trace.clear();
        s_ChangeScreen = false;
    }

    void TearDown() override
    {
        SetCurrentThreadGfxDevice(nullptr);
        GetPlayerLoopCallbacks() = m_SavedSteps;
        SetPlayerLoopFixedStepQuery(m_SavedQuery);
        SetIsBatchmode(m_SavedBatchMode);
        SetPlayerRenderingEnabled(true);
        SetFramePendingPresent(true);
        SetPresentImmediately(true);
    }

    // One player loop; what the device was asked for during it.
    static std::string Frame()
    {
        s_Trace.clear();
        PlayerLoop();
        return s_Trace;
    }

    RecordingDevice m_Device;

private:
    PlayerLoopCallbacks m_SavedSteps;
    PlayerLoopFixedStepQuery m_SavedQuery = nullptr;
    bool m_SavedBatchMode = false;
};

TEST_F(PlayerFrameRenderingTest, AFrameIsPresentedEarlyInTheNextIterationAfterItsStatisticsReset)
{
    // The very first frame is presented at its own end (the window's first mode asks for it).
    EXPECT_EQ(Frame(), "STBo0g0TEP");
    EXPECT_FALSE(IsFramePendingPresent());
    // From then on each frame waits for the next iteration.
    EXPECT_EQ(Frame(), "STBo0g0TE");
    EXPECT_TRUE(IsFramePendingPresent());
    EXPECT_EQ(Frame(), "PSTBo0g0TE");
    EXPECT_EQ(Frame(), "PSTBo0g0TE");
}

TEST_F(PlayerFrameRenderingTest, TheFrameAfterAScreenChangeIsPresentedInItsOwnIteration)
{
    Frame();
    EXPECT_EQ(Frame(), "STBo0g0TE");
    // The change is applied late in this frame: its waiting frame is dropped...
    s_ChangeScreen = true;
    EXPECT_EQ(Frame(), "PSTBo0g0TE");
    // ...and the next one is presented at its own end, not one iteration later.
    EXPECT_EQ(Frame(), "STBo0g0TEP");
    EXPECT_EQ(Frame(), "STBo0g0TE");
    EXPECT_EQ(Frame(), "PSTBo0g0TE");
}

TEST_F(PlayerFrameRenderingTest, BatchRunsAndRunsWithRenderingOffDrawNothing)
{
    struct Case
    {
        const char* name;
        bool batchMode;
        bool rendering;
        const char* firstFrame;
        const char* secondFrame;
    };
    const Case cases[] = {
        // Statistics are still reset; nothing is drawn or presented.
        {"batch mode", true, true, "S", "S"},
        // The frame drawn before rendering was turned off is still presented once.
        {"rendering off", false, false, "PS", "S"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetPlayerRenderingEnabled(true);
        SetIsBatchmode(false);
        Frame();
        Frame();
        ASSERT_TRUE(IsFramePendingPresent());
        SetIsBatchmode(c.batchMode);
        SetPlayerRenderingEnabled(c.rendering);
        EXPECT_EQ(Frame(), c.firstFrame);
        EXPECT_EQ(Frame(), c.secondFrame);
        SetIsBatchmode(false);
        SetPlayerRenderingEnabled(true);
    }
}

TEST_F(PlayerFrameRenderingTest, ALostDeviceSkipsTheFrameWithItsLineAndNeverHoldsTheLoop)
{
    struct Case
    {
        const char* name;
        bool restoresItself;
        bool claimsHandled;
        const char* frame;
        bool skipped;
    };
    const Case cases[] = {
        {"restored", true, true, "SHTBo0g0TEP", false},
        // The rest of the loop runs as usual: the screen change's present still happens.
        {"not handled", false, false, "SHP", true},
        // Claims to have handled it but stays lost: one try per frame, not a loop.
        {"handled but still lost", false, true, "SHP", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetFramePendingPresent(false);
        SetPresentImmediately(true);
        m_Device.valid = false;
        m_Device.restoresItself = c.restoresItself;
        m_Device.claimsHandled = c.claimsHandled;
        LogCapture log;
        EXPECT_EQ(Frame(), c.frame);
        int skips = 0;
        for (const LogCapture::Entry& entry : log.Entries())
            if (entry.message == "Skipped rendering frame because GfxDevice is in invalid state (device lost)")
            {
                ++skips;
                EXPECT_EQ(entry.mode, kLogModeLog) << "a log line, not an error";
            }
        EXPECT_EQ(skips, c.skipped ? 1 : 0);
        m_Device.valid = true;
    }
}
} // namespace
