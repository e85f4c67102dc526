#pragma once
// Game controllers through SDL2's game-controller interface: a device SDL recognises as a game
// controller is opened when it connects and closed when it disconnects, and its buttons and sticks
// reach the input manager under a fixed layout. The engine's joystick number of a controller is
// its SDL instance number + 1 (0 means all joysticks together). Devices SDL does not know as game
// controllers are not used. Main thread only; the window event pump calls the handlers.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

union SDL_Event;

void OnGameControllerAdded(const SDL_Event& event);
void OnGameControllerRemoved(const SDL_Event& event);
void OnGameControllerButton(const SDL_Event& event, bool pressed);
void OnGameControllerAxis(const SDL_Event& event);

// The any-joystick buttons gathered since the last call ("joystick button %d" and whether any
// controller pressed it): the pump applies them once per drain and empties the list.
void ApplyAnyJoystickButtons();

// Position k names joystick k + 1: the controller's name, "" where no controller has that number.
void GetJoystickNames(dynamic_array<core::string>& out);
// Whether a connected controller has exactly that name (bytes compared, case matters).
bool IsJoystickPreconfigured(const core::string& name);

// The layouts: SDL controller button 0 to 10 to the engine's button number; an SDL axis (0 to 5)
// or a D-pad button (11 to 14) to the engine's axis; whether a button is on the D-pad.
int ControllerButtonToJoystickButton(int sdlButton);
int ControllerAxisToJoystickAxis(int sdlAxisOrDPadButton);
bool IsControllerDPadButton(int sdlButton);

// Names the input configuration dialog shows: "joystick %d axis %d"; "Left Mouse", "Right Mouse"
// and "Middle Mouse" for mouse buttons 0 to 2, the key name of any other code.
core::string FormatJoystickAxisName(int joystick, int axis);
core::string GetKeyDisplayName(int keyCode);

// Closes every open controller (SDL's shut-down, tests).
void CloseGameControllers();
