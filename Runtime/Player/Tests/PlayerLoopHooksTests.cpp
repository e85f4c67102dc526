// The hook entries of the player loop, reached through the player's own steps over whole loops:
// each step calls its hooks in their order, skips those not set, and the rendering ones only run
// while rendering is on.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Player/PlayerLoopSteps.h"
#include "Runtime/Player/Tests/PlayerLoopTestScope.h"

namespace
{
std::vector<int> s_Calls;

template <int Slot>
void RecordHook()
{
    s_Calls.push_back(Slot);
}

template <int Slot>
void RecordDisplayHook(int display)
{
    s_Calls.push_back(Slot * 10 + display);
}

class PlayerLoopHooksTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterPlayerLoopCallbacks();
        PlayerLoopCallbacks& steps = GetPlayerLoopCallbacks();
        steps.VRAfterPresentHook = &RecordHook<100>;
        steps.CanvasCameraSpaceHook = &RecordHook<115>;
        steps.CanvasWillRenderHook = &RecordHook<116>;
        steps.CanvasOverlayPrepareHookA = &RecordHook<117>;
        steps.CanvasOverlayPrepareHookB = &RecordHook<118>;
        steps.RenderDisplayOverlayHook = &RecordDisplayHook<119>;
        steps.GUIRepaintHook = &RecordDisplayHook<120>;
        steps.VRBeforeRenderHook = &RecordHook<121>;
        steps.VREndOfFrameHook = &RecordHook<122>;
        steps.UnusedBeforeRenderHook = &RecordHook<123>;
        steps.InvokeOnBeforeRenderHook = &RecordHook<124>;
        s_Calls.clear();
    }

    NullGfxDevice m_Device;

private:
    PlayerLoopTestScope m_Loop{&m_Device};
};

TEST_F(PlayerLoopHooksTest, TheStepsCallTheirHooksInTheLoopsOrder)
{
    PlayerLoop();
    // Before rendering, the canvases' pre-render and overlay passes, the display 0 hooks of the
    // frame, the end of the frame, after presenting.
    EXPECT_EQ(s_Calls, (std::vector<int>{121, 123, 124, 115, 116, 118, 117, 1190, 1200, 122, 100}));
}

TEST_F(PlayerLoopHooksTest, HooksNotSetAreSkippedAndRenderingHooksWaitForRendering)
{
    GetPlayerLoopCallbacks().UnusedBeforeRenderHook = nullptr;
    GetPlayerLoopCallbacks().CanvasOverlayPrepareHookB = nullptr;
    SetPlayerRenderingEnabled(false);
    PlayerLoop();
    EXPECT_EQ(s_Calls, (std::vector<int>{121, 124, 115, 116, 117}));
}
} // namespace
