// What the screen manager does for input, over SDL2's dummy video driver and the null device: the
// player-loop step that tests the pointer against the screen, and the input put at rest by a
// change of the screen's size.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "Platform/Linux/Input/PointerState.h"
#include "Platform/Linux/Screen/ScreenManagerLinux.h"
#include "Platform/Linux/Window/SDLLifetime.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Input/Tests/ScopedInputManager.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"

namespace
{
class ScreenInputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Input.IsReady());
        ASSERT_TRUE(InitializeSDL(false)) << SDL_GetError();
        CreatePlayerPrefsStore();
        CreateScreenManager();
    }
    void TearDown() override
    {
        DestroyScreenManager();
        DestroyGfxDevice();
        SetCurrentThreadGfxDevice(nullptr);
        DestroyPlayerPrefsStore();
        ShutdownSDL();
        SetIsBatchmode(false);
        GetPointerState() = PointerState();
    }

    ScreenManagerLinux& Screen() { return *static_cast<ScreenManagerLinux*>(GetScreenManagerPtr()); }

    ScopedEnvironmentVariable m_Driver{"SDL_VIDEODRIVER", "dummy"};
    ScopedInputManager m_Input;
};

TEST_F(ScreenInputTest, ThePointerIsTestedAgainstTheScreenEveryFrameUnlessInBatchMode)
{
    ASSERT_TRUE(Screen().InitializeWithoutWindow()); // 640 x 480
    ASSERT_NE(GetPlayerLoopCallbacks().UpdateCursorInsideWindow, nullptr);
    struct Case
    {
        float x;
        float y;
        bool inside;
    };
    const Case cases[] = {{320.0f, 240.0f, true}, {0.0f, 0.0f, true},     {640.0f, 480.0f, true},
                          {-0.5f, 100.0f, false}, {100.0f, -1.0f, false}, {640.5f, 10.0f, false},
                          {10.0f, 481.0f, false}, {639.0f, 479.0f, true}};
    for (const Case& c : cases)
    {
        m_Input.Get().SetMousePosition(Vector2f(c.x, c.y));
        GetPlayerLoopCallbacks().UpdateCursorInsideWindow();
        EXPECT_EQ(Screen().GetCursorInsideWindow(), c.inside) << c.x << ", " << c.y;
    }
    SetIsBatchmode(true);
    m_Input.Get().SetMousePosition(Vector2f(-10.0f, -10.0f));
    GetPlayerLoopCallbacks().UpdateCursorInsideWindow();
    EXPECT_TRUE(Screen().GetCursorInsideWindow()) << "a batch run leaves the flag alone";
    DestroyScreenManager();
    EXPECT_EQ(GetPlayerLoopCallbacks().UpdateCursorInsideWindow, nullptr);
}

TEST_F(ScreenInputTest, ASizeChangePutsTheInputAxesAndKeysAtRest)
{
    SetGfxDevice(CreateNullGfxDevice());
    ASSERT_TRUE(Screen().InitializeWithoutWindow());
    m_Input.Get().SetKeyState(StringToKey("right"), true);
    m_Input.Get().SetJoystickPosition(1, 0, 0.9f); // the joystick's Horizontal, without a clock
    m_Input.Get().ProcessInput();
    ASSERT_GT(m_Input.Get().GetAxis(core::string("Horizontal")), 0.0f);
    GetPointerState().motion[0] = 7.0f;
    GetPointerState().scroll[1] = 2.0f;
    Screen().OnWindowResized(800, 600); // the window manager resized the window
    ASSERT_EQ(Screen().GetWidth(), 800);
    EXPECT_EQ(m_Input.Get().GetAxis(core::string("Horizontal")), 0.0f);
    EXPECT_FALSE(m_Input.Get().GetKey(StringToKey("right")));
    EXPECT_EQ(GetPointerState().motion[0], 0.0f) << "the motion gathered before the change is dropped";
    EXPECT_EQ(GetPointerState().scroll[1], 2.0f) << "the scroll is kept";
}
} // namespace
