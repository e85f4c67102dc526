// The player's frame drawing and presenting over whole player loops on a recording device: by the
// device's present override a frame is presented early in the next iteration (the frame after a
// screen change in its own), at the end of its own, or never by the player; batch runs and runs
// with rendering off draw nothing; a lost device skips the frame with its log line and never holds
// the loop; every active display is drawn, with the interface in both eyes for stereoscopic output.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Textures/ScreenManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Player/PlayerFrameRendering.h"
#include "Runtime/Player/Tests/PlayerLoopTestScope.h"
#include "Runtime/Player/Tests/TestVRDevice.h"

namespace
{
// What the device was asked for, one word each followed by a blank.
std::string s_Trace;

void Note(const std::string& word)
{
    s_Trace += word + " ";
}

// Words: begin, end, present (with its blit pass), stats (reset), target (the back buffer; any
// other target is "other-target"), display<n> (activated), geometry<n> (the dynamic geometry
// buffer's frame), handled (an invalid state).
class RecordingDevice : public NullGfxDevice
{
public:
    int GetPresentOverride() override { return presentOverride; }
    void BeginFrame() override
    {
        NullGfxDevice::BeginFrame();
        Note("begin");
    }
    void EndFrame() override
    {
        NullGfxDevice::EndFrame();
        Note("end");
    }
    void PresentFrame() override { Note("present"); }
    void PresentFrameForDisplay(int blitPass) override { Note("present" + std::to_string(blitPass)); }
    void ResetFrameStats() override
    {
        NullGfxDevice::ResetFrameStats();
        Note("stats");
    }
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override
    {
        NullGfxDevice::SetRenderTargetsImpl(setup);
        const bool backBuffer = setup.colorCount == 1 && setup.color[0] == GetBackBufferColorSurface() &&
                                setup.depth == GetBackBufferDepthSurface();
        Note(backBuffer ? "target" : "other-target");
    }
    bool ActivateDisplay(int display) override
    {
        Note("display" + std::to_string(display));
        return true;
    }
    void SetStereoTarget(int eye) override { Note("eye" + std::to_string(eye)); }
    void SetViewport(const RectInt& rect) override { viewport = rect; }
    RectInt GetViewport() const override { return viewport; }
    void AdvanceDynamicGeometryBufferFrame(unsigned frame) override
    {
        geometryFrames.push_back(frame);
        Note("geometry");
    }
    void SetSRGBWrite(bool enable) override { sRGBWrite = enable; }
    bool GetSRGBWrite() override { return sRGBWrite; }
    bool IsValidState() override { return valid; }
    bool HandleInvalidState() override
    {
        Note("handled");
        valid = restoresItself;
        return claimsHandled;
    }

    int presentOverride = 0;
    bool sRGBWrite = true;
    std::vector<unsigned> geometryFrames;
    bool valid = true;
    RectInt viewport{0, 0, 1, 1};
    bool restoresItself = false;
    bool claimsHandled = false;
};

RecordingDevice* s_Device = nullptr;

void OverlayHook(int display)
{
    Note("overlay" + std::to_string(display));
}
// The interface is drawn without sRGB conversion.
void GUIHook(int display)
{
    Note("gui" + std::to_string(display) + (s_Device->GetSRGBWrite() ? "-srgb" : ""));
}

// Words: select<n> (the display chosen to draw into next).
class DisplayScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return 640; }
    int GetHeight() const override { return 480; }
    void PrepareDisplay(int display) override { Note("select" + std::to_string(display)); }
    int GetDisplayCount() const override { return displayCount; }
    bool IsDisplayActive(int display) const override
    {
        return display >= 0 && display < 32 && (activeDisplays & (1u << display)) != 0;
    }
    bool IsStereoscopic() const override { return stereoscopic; }

    int displayCount = 1;
    unsigned activeDisplays = 1;
    bool stereoscopic = false;
};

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

// The words of one drawn frame, between the early steps and the end of the device frame.
const std::string kDrawn = "target begin display0 overlay0 gui0 geometry target ";

class PlayerFrameRenderingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        PlayerLoopCallbacks& steps = GetPlayerLoopCallbacks();
        RegisterFrameRenderingSteps(steps);
        steps.RenderDisplayOverlayHook = &OverlayHook;
        steps.GUIRepaintHook = &GUIHook;
        steps.UpdateScreenManager = &ScreenManagerStep;
        s_Device = &m_Device;
        // As the first frame after start-up finds them once the window's first mode is applied.
        SetFramePendingPresent(false);
        SetPresentImmediately(true);
        s_Trace.clear();
        s_ChangeScreen = false;
    }

    void TearDown() override { s_Device = nullptr; }

    // One player loop; what the device was asked for during it.
    static std::string Frame()
    {
        s_Trace.clear();
        PlayerLoop();
        return s_Trace;
    }

    RecordingDevice m_Device;

private:
    PlayerLoopTestScope m_Loop{&m_Device};
};

TEST_F(PlayerFrameRenderingTest, AFrameIsPresentedEarlyInTheNextIterationBeforeItsStatisticsReset)
{
    // The very first frame is presented at its own end (the window's first mode asks for it).
    EXPECT_EQ(Frame(), "stats " + kDrawn + "end present-1 ");
    EXPECT_FALSE(IsFramePendingPresent());
    // From then on each frame waits for the next iteration.
    EXPECT_EQ(Frame(), "stats " + kDrawn + "end ");
    EXPECT_TRUE(IsFramePendingPresent());
    EXPECT_EQ(Frame(), "present-1 stats " + kDrawn + "end ");
    EXPECT_EQ(Frame(), "present-1 stats " + kDrawn + "end ");
    // The interface's pass left the device's sRGB writing as it found it.
    EXPECT_TRUE(m_Device.sRGBWrite);
    // Each drawn frame moved the dynamic geometry buffer on by one frame.
    ASSERT_EQ(m_Device.geometryFrames.size(), 4u);
    for (size_t i = 1; i < m_Device.geometryFrames.size(); ++i)
        EXPECT_EQ(m_Device.geometryFrames[i], m_Device.geometryFrames[i - 1] + 1);
}

TEST_F(PlayerFrameRenderingTest, TheFrameAfterAScreenChangeIsPresentedInItsOwnIteration)
{
    Frame();
    EXPECT_EQ(Frame(), "stats " + kDrawn + "end ");
    // The change is applied late in this frame: its waiting frame is dropped...
    s_ChangeScreen = true;
    EXPECT_EQ(Frame(), "present-1 stats " + kDrawn + "end ");
    // ...and the next one is presented at its own end, not one iteration later.
    EXPECT_EQ(Frame(), "stats " + kDrawn + "end present-1 ");
    EXPECT_EQ(Frame(), "stats " + kDrawn + "end ");
    EXPECT_EQ(Frame(), "present-1 stats " + kDrawn + "end ");
}

TEST_F(PlayerFrameRenderingTest, TheDevicesPresentOverrideChoosesWhenFramesArePresented)
{
    struct Case
    {
        const char* name;
        int presentOverride;
        const char* steadyFrame; // with kDrawn standing for "@"
    };
    const Case cases[] = {
        {"early in the next iteration", 0, "present-1 stats @end "},
        {"at the end of its own iteration, statistics reset after", 1, "@end present-1 stats "},
        {"by the device itself", 2, "@end "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Device.presentOverride = c.presentOverride;
        SetFramePendingPresent(false);
        SetPresentImmediately(false);
        Frame();
        std::string expected = c.steadyFrame;
        expected.replace(expected.find('@'), 1, kDrawn);
        EXPECT_EQ(Frame(), expected);
        EXPECT_EQ(Frame(), expected);
    }
}

TEST_F(PlayerFrameRenderingTest, AVRDeviceThatPresentsItselfLeavesTheFrameWaiting)
{
    TestVRDevice vr;
    vr.presentsFrames = true;
    SetVRModuleInterface(&vr);
    for (const int presentOverride : {0, 1})
    {
        SCOPED_TRACE(presentOverride);
        m_Device.presentOverride = presentOverride;
        Frame();
        const std::string steady = presentOverride == 0 ? "stats " + kDrawn + "end " : kDrawn + "end stats ";
        EXPECT_EQ(Frame(), steady) << "the device shows the frames, the window is not presented";
        EXPECT_TRUE(IsFramePendingPresent()) << "the flag keeps its value";
    }
    // Once the device presents no more, the waiting frame reaches the window again.
    vr.presentsFrames = false;
    m_Device.presentOverride = 0;
    EXPECT_EQ(Frame(), "present-1 stats " + kDrawn + "end ");
    SetVRModuleInterface(nullptr);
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
        {"batch mode", true, true, "stats ", "stats "},
        // The frame drawn before rendering was turned off is still presented once.
        {"rendering off", false, false, "present-1 stats ", "stats "},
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
        std::string frame;
        bool skipped;
    };
    const Case cases[] = {
        {"restored", true, true, "stats handled " + kDrawn + "end present-1 ", false},
        // The rest of the loop runs as usual: the screen change's present still happens.
        {"not handled", false, false, "stats handled present-1 ", true},
        // Claims to have handled it but stays lost: one try per frame, not a loop.
        {"handled but still lost", false, true, "stats handled present-1 ", true},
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
            if (entry.message ==
                "Skipped rendering frame because GfxDevice is in invalid state (device lost)")
            {
                ++skips;
                EXPECT_EQ(entry.mode, kLogModeLog) << "a log line, not an error";
            }
        EXPECT_EQ(skips, c.skipped ? 1 : 0);
        m_Device.valid = true;
    }
}
TEST_F(PlayerFrameRenderingTest, EveryActiveDisplayIsDrawnAndStereoscopicOutputGetsTheInterfaceInBothEyes)
{
    struct Case
    {
        const char* name;
        int displayCount;
        unsigned activeDisplays;
        bool stereoscopic;
        std::string drawn; // the words between the back buffer's frame start and its end
    };
    const std::string display0 = "select0 display0 overlay0 gui0 ";
    const std::string display2 = "select2 display2 overlay2 gui2 ";
    const Case cases[] = {
        {"one display", 1, 1, false, display0},
        // Display 1 was never activated; display 2 was.
        {"displays 0 and 2 of three", 3, 0b101, false, display0 + display2},
        // Display 0 is drawn even where the platform lists it as inactive or lists nothing.
        {"display 0 always", 0, 0, false, display0},
        // The interface again into the right eye's buffer, then back to the left one's.
        {"stereoscopic", 1, 1, true, "select0 display0 overlay0 gui0 eye1 gui0 eye0 "},
        {"stereoscopic on two displays", 3, 0b101, true,
         "select0 display0 overlay0 gui0 eye1 gui0 eye0 select2 display2 overlay2 gui2 eye1 gui2 eye0 "},
    };
    DisplayScreen screen;
    SetScreenManager(&screen);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        screen.displayCount = c.displayCount;
        screen.activeDisplays = c.activeDisplays;
        screen.stereoscopic = c.stereoscopic;
        SetFramePendingPresent(false);
        SetPresentImmediately(false);
        // Display 0 is selected again once the frame's drawing ended.
        EXPECT_EQ(Frame(), "stats target begin " + c.drawn + "geometry target select0 end ");
        EXPECT_TRUE(m_Device.sRGBWrite) << "each eye's pass puts the sRGB writing back";
    }
    SetScreenManager(nullptr);
}

TEST_F(PlayerFrameRenderingTest, TheBackBufferIsDrawnIntoOverTheWholeScreen)
{
    DisplayScreen screen;
    SetScreenManager(&screen);
    // Whatever an earlier pass left as the viewport, the frame covers the screen.
    m_Device.viewport = RectInt{5, 5, 16, 16};
    Frame();
    EXPECT_EQ(m_Device.viewport.x, 0);
    EXPECT_EQ(m_Device.viewport.y, 0);
    EXPECT_EQ(m_Device.viewport.width, 640);
    EXPECT_EQ(m_Device.viewport.height, 480);
    SetScreenManager(nullptr);
}
} // namespace
