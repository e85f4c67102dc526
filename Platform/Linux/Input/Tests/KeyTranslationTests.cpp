// SDL2's key symbols to key codes and characters, and the fixed game-controller layout, checked
// against SDL's own constants.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "Platform/Linux/Input/GameControllers.h"
#include "Platform/Linux/Input/KeyTranslation.h"
#include "Runtime/Input/KeyCodes.h"

namespace
{
TEST(KeyTranslationTest, SymbolsBecomeKeyCodesAndCharacters)
{
    struct Case
    {
        SDL_Keycode sym;
        int keyCode;
        int character;
    };
    const Case cases[] = {
        {SDLK_a, 97, 97},
        {'A', 97, 97},
        {SDLK_SPACE, 32, 32},
        {SDLK_DELETE, 127, 127},
        {SDLK_TAB, 9, 9},
        {SDLK_ESCAPE, 27, 27},
        {SDLK_BACKSPACE, 8, 8},
        {SDLK_RETURN, 13, 13},
        {SDLK_F1, 282, 282},
        {SDLK_F12, 293, 293},
        {SDLK_F15, 296, 296},
        {SDLK_KP_0, 256, '0'},
        {SDLK_KP_9, 265, '9'},
        {SDLK_KP_PERIOD, 266, '.'},
        {SDLK_KP_DIVIDE, 267, '/'},
        {SDLK_KP_ENTER, 271, 10},
        {SDLK_KP_EQUALS, 272, '='},
        {SDLK_UP, 273, 273},
        {SDLK_LEFT, 276, 276},
        {SDLK_PAGEDOWN, 281, 281},
        {SDLK_NUMLOCKCLEAR, 300, 300},
        {SDLK_CAPSLOCK, 301, 301},
        {SDLK_RSHIFT, 303, 303},
        {SDLK_LCTRL, 306, 306},
        {SDLK_LGUI, 310, 310},
        {SDLK_RGUI, 309, 309},
        {SDLK_MODE, 313, 313},
        {SDLK_PRINTSCREEN, 316, 316},
        {SDLK_CLEAR, 12, 12},
        {SDLK_PAUSE, 19, 19},
        {SDLK_AUDIOPLAY, 0, 0},
        {27, 27, 27},
        {SDLK_KP_MEMADD, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SDLKeyToKeyCode(c.sym), c.keyCode) << c.sym;
        EXPECT_EQ(SDLKeyToCharacter(c.sym), c.character) << c.sym;
    }
    // The named keys land on the codes of their names.
    EXPECT_EQ(SDLKeyToKeyCode(SDLK_LSHIFT), StringToKey("left shift"));
    EXPECT_EQ(SDLKeyToKeyCode(SDLK_RALT), StringToKey("right alt"));
    EXPECT_EQ(SDLKeyToKeyCode(SDLK_KP_3), StringToKey("[3]"));
    EXPECT_EQ(SDLKeyToKeyCode(SDLK_SCROLLLOCK), StringToKey("scroll lock"));
}

TEST(ControllerLayoutTest, ButtonsAndAxesFollowTheFixedLayout)
{
    const int buttons[][2] = {
        {SDL_CONTROLLER_BUTTON_A, 0},
        {SDL_CONTROLLER_BUTTON_B, 1},
        {SDL_CONTROLLER_BUTTON_X, 2},
        {SDL_CONTROLLER_BUTTON_Y, 3},
        {SDL_CONTROLLER_BUTTON_BACK, 6},
        {SDL_CONTROLLER_BUTTON_GUIDE, 8},
        {SDL_CONTROLLER_BUTTON_START, 7},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, 9},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 10},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 4},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 5},
        {SDL_CONTROLLER_BUTTON_MISC1, 0},
        {-1, 0},
    };
    for (const auto& b : buttons)
        EXPECT_EQ(ControllerButtonToJoystickButton(b[0]), b[1]) << b[0];
    const int axes[][2] = {
        {SDL_CONTROLLER_AXIS_LEFTX, 0},       {SDL_CONTROLLER_AXIS_LEFTY, 1},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 2}, {SDL_CONTROLLER_AXIS_RIGHTX, 3},
        {SDL_CONTROLLER_AXIS_RIGHTY, 4},      {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 5},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 6}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 6},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 7},   {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 7},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, 0}, {-3, 0},
    };
    for (const auto& a : axes)
        EXPECT_EQ(ControllerAxisToJoystickAxis(a[0]), a[1]) << a[0];
    for (int b = -1; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
        EXPECT_EQ(IsControllerDPadButton(b),
                  b >= SDL_CONTROLLER_BUTTON_DPAD_UP && b <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT)
            << b;
}
} // namespace
