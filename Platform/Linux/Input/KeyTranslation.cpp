#include "Platform/Linux/Input/KeyTranslation.h"

#include <SDL2/SDL_keycode.h>

namespace
{
struct KeyMapping
{
    SDL_Keycode sdlKey;
    int keyCode;
    int character; // 0: the key code
};

constexpr KeyMapping kKeyMappings[] = {
    {SDLK_BACKSPACE, 8, 0},
    {SDLK_TAB, 9, 9},
    {SDLK_RETURN, 13, 0},
    {SDLK_ESCAPE, 27, 0},
    {SDLK_CAPSLOCK, 301, 0},
    {SDLK_F1, 282, 0},
    {SDLK_F2, 283, 0},
    {SDLK_F3, 284, 0},
    {SDLK_F4, 285, 0},
    {SDLK_F5, 286, 0},
    {SDLK_F6, 287, 0},
    {SDLK_F7, 288, 0},
    {SDLK_F8, 289, 0},
    {SDLK_F9, 290, 0},
    {SDLK_F10, 291, 0},
    {SDLK_F11, 292, 0},
    {SDLK_F12, 293, 0},
    {SDLK_F13, 294, 0},
    {SDLK_F14, 295, 0},
    {SDLK_F15, 296, 0},
    {SDLK_PRINTSCREEN, 316, 0},
    {SDLK_SCROLLLOCK, 302, 0},
    {SDLK_PAUSE, 19, 0},
    {SDLK_INSERT, 277, 0},
    {SDLK_HOME, 278, 0},
    {SDLK_PAGEUP, 280, 0},
    {SDLK_END, 279, 0},
    {SDLK_PAGEDOWN, 281, 0},
    {SDLK_RIGHT, 275, 0},
    {SDLK_LEFT, 276, 0},
    {SDLK_DOWN, 274, 0},
    {SDLK_UP, 273, 0},
    {SDLK_NUMLOCKCLEAR, 300, 0},
    {SDLK_KP_DIVIDE, 267, '/'},
    {SDLK_KP_MULTIPLY, 268, '*'},
    {SDLK_KP_MINUS, 269, '-'},
    {SDLK_KP_PLUS, 270, '+'},
    {SDLK_KP_ENTER, 271, 10},
    {SDLK_KP_1, 257, '1'},
    {SDLK_KP_2, 258, '2'},
    {SDLK_KP_3, 259, '3'},
    {SDLK_KP_4, 260, '4'},
    {SDLK_KP_5, 261, '5'},
    {SDLK_KP_6, 262, '6'},
    {SDLK_KP_7, 263, '7'},
    {SDLK_KP_8, 264, '8'},
    {SDLK_KP_9, 265, '9'},
    {SDLK_KP_0, 256, '0'},
    {SDLK_KP_PERIOD, 266, '.'},
    {SDLK_KP_EQUALS, 272, '='},
    {SDLK_POWER, 320, 0},
    {SDLK_HELP, 315, 0},
    {SDLK_MENU, 319, 0},
    {SDLK_UNDO, 322, 0},
    {SDLK_SYSREQ, 317, 0},
    {SDLK_CLEAR, 12, 0},
    {SDLK_LCTRL, 306, 0},
    {SDLK_LSHIFT, 304, 0},
    {SDLK_LALT, 308, 0},
    {SDLK_LGUI, 310, 0},
    {SDLK_RCTRL, 305, 0},
    {SDLK_RSHIFT, 303, 0},
    {SDLK_RALT, 307, 0},
    {SDLK_RGUI, 309, 0},
    {SDLK_MODE, 313, 0},
};

const KeyMapping* FindMapping(std::int32_t sdlKey)
{
    for (const KeyMapping& mapping : kKeyMappings)
    {
        if (mapping.sdlKey == sdlKey)
            return &mapping;
    }
    return nullptr;
}

bool IsPrintableRange(std::int32_t sdlKey)
{
    return sdlKey >= 28 && sdlKey <= 127;
}

int LowerCase(std::int32_t sdlKey)
{
    return sdlKey >= 'A' && sdlKey <= 'Z' ? sdlKey + ('a' - 'A') : sdlKey;
}
} // namespace

int SDLKeyToKeyCode(std::int32_t sdlKey)
{
    if (IsPrintableRange(sdlKey))
        return LowerCase(sdlKey);
    const KeyMapping* mapping = FindMapping(sdlKey);
    return mapping != nullptr ? mapping->keyCode : 0;
}

int SDLKeyToCharacter(std::int32_t sdlKey)
{
    if (sdlKey == SDLK_TAB)
        return 9;
    if (IsPrintableRange(sdlKey))
        return LowerCase(sdlKey);
    const KeyMapping* mapping = FindMapping(sdlKey);
    if (mapping != nullptr && mapping->character != 0)
        return mapping->character;
    return SDLKeyToKeyCode(sdlKey);
}
