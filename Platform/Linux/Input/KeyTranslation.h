#pragma once
// The translation of SDL2's key symbols to the engine's key codes and to the character a key
// stands for when no text event says otherwise.

#include <cstdint>

// The key code of an SDL key symbol: 28 to 127 as they are (capitals lowered), the named keys
// by table, every other symbol 0.
int SDLKeyToKeyCode(std::int32_t sdlKey);
// The provisional character of a key: 9 for tab, 28 to 127 as they are (capitals lowered), the
// keypad's characters, and for every other key its key code.
int SDLKeyToCharacter(std::int32_t sdlKey);
