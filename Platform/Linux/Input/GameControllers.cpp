#include "Platform/Linux/Input/GameControllers.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Utilities/Word.h"

namespace
{
using ControllerMap = std::map<std::int32_t, SDL_GameController*, std::less<std::int32_t>,
                               stl_allocator<std::pair<const std::int32_t, SDL_GameController*>, kMemInput>>;
using AnyButtonMap = std::map<core::string, bool, std::less<core::string>,
                              stl_allocator<std::pair<const core::string, bool>, kMemInput>>;

ControllerMap& Controllers()
{
    static ControllerMap s_Controllers;
    return s_Controllers;
}

AnyButtonMap& AnyJoystickButtons()
{
    static AnyButtonMap s_Buttons;
    return s_Buttons;
}

// Engine button of SDL buttons 0 to 10 (A, B, X, Y, back, guide, start, sticks, shoulders).
constexpr int kButtonLayout[] = {0, 1, 2, 3, 6, 8, 7, 9, 10, 4, 5};
// Engine axis of SDL axes 0 to 5 (left x, left y, right x, right y, left trigger, right trigger).
constexpr int kAxisLayout[] = {0, 1, 3, 4, 2, 5};
constexpr float kAxisScale = 32767.0f;
} // namespace

int ControllerButtonToJoystickButton(int sdlButton)
{
    if (sdlButton >= 0 && sdlButton < static_cast<int>(sizeof(kButtonLayout) / sizeof(kButtonLayout[0])))
        return kButtonLayout[sdlButton];
    return 0;
}

bool IsControllerDPadButton(int sdlButton)
{
    return sdlButton >= SDL_CONTROLLER_BUTTON_DPAD_UP && sdlButton <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
}

core::string FormatJoystickAxisName(int joystick, int axis)
{
    return FormatString("joystick %d axis %d", joystick, axis);
}

core::string GetKeyDisplayName(int keyCode)
{
    switch (keyCode)
    {
    case kKeyMouse0:
        return core::string("Left Mouse");
    case kKeyMouse0 + 1:
        return core::string("Right Mouse");
    case kKeyMouse0 + 2:
        return core::string("Middle Mouse");
    default:
        return core::string(GetKeyName(keyCode));
    }
}

int ControllerAxisToJoystickAxis(int sdlAxisOrDPadButton)
{
    if (sdlAxisOrDPadButton >= 0 &&
        sdlAxisOrDPadButton < static_cast<int>(sizeof(kAxisLayout) / sizeof(kAxisLayout[0])))
        return kAxisLayout[sdlAxisOrDPadButton];
    switch (sdlAxisOrDPadButton)
    {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return 6;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return 7;
    default:
        return 0;
    }
}

void OnGameControllerAdded(const SDL_Event& event)
{
    const int deviceIndex = event.cdevice.which;
    if (SDL_IsGameController(deviceIndex) != SDL_TRUE)
        return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr)
        return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    ControllerMap& controllers = Controllers();
    auto found = controllers.find(id);
    // The same device reported twice keeps one open handle.
    if (found != controllers.end() && found->second != controller)
        SDL_GameControllerClose(found->second);
    controllers[id] = controller;
}

void OnGameControllerRemoved(const SDL_Event& event)
{
    ControllerMap& controllers = Controllers();
    auto found = controllers.find(event.cdevice.which);
    if (found == controllers.end())
        return;
    SDL_GameControllerClose(found->second);
    controllers.erase(found);
}

void OnGameControllerButton(const SDL_Event& event, bool pressed)
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    const int joystick = event.cbutton.which + 1;
    const int button = event.cbutton.button;
    if (IsControllerDPadButton(button))
    {
        const bool negative =
            button == SDL_CONTROLLER_BUTTON_DPAD_UP || button == SDL_CONTROLLER_BUTTON_DPAD_LEFT;
        input->SetJoystickPosition(joystick, ControllerAxisToJoystickAxis(button),
                                   pressed ? (negative ? -1.0f : 1.0f) : 0.0f);
        return;
    }
    const int engineButton = ControllerButtonToJoystickButton(button);
    // Joysticks past the table have no key code (0): nothing is set for them.
    input->SetKeyState(GetJoystickButtonKeyCode(joystick, engineButton), pressed);
    AnyJoystickButtons()[GetJoystickButtonName(0, engineButton)] |= pressed;
}

void OnGameControllerAxis(const SDL_Event& event)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetJoystickPosition(event.caxis.which + 1, ControllerAxisToJoystickAxis(event.caxis.axis),
                                   static_cast<float>(event.caxis.value) / kAxisScale);
}

void ApplyAnyJoystickButtons()
{
    AnyButtonMap& buttons = AnyJoystickButtons();
    if (InputManager* input = GetInputManagerPtr())
    {
        for (const auto& [name, pressed] : buttons)
            input->SetKeyState(StringToKey(name), pressed);
    }
    buttons.clear();
}

void GetJoystickNames(dynamic_array<core::string>& out)
{
    out.clear();
    const ControllerMap& controllers = Controllers();
    if (controllers.empty())
        return;
    const std::int32_t highest = controllers.rbegin()->first;
    for (std::int32_t k = 0; k <= highest; ++k)
    {
        auto found = controllers.find(k);
        const char* name = found != controllers.end() ? SDL_GameControllerName(found->second) : nullptr;
        out.push_back(core::string(name != nullptr ? name : ""));
    }
}

bool IsJoystickPreconfigured(const core::string& name)
{
    for (const auto& [id, controller] : Controllers())
    {
        const char* controllerName = SDL_GameControllerName(controller);
        if (controllerName != nullptr && std::strcmp(controllerName, name.c_str()) == 0)
            return true;
    }
    return false;
}

void CloseGameControllers()
{
    for (const auto& [id, controller] : Controllers())
        SDL_GameControllerClose(controller);
    Controllers().clear();
    AnyJoystickButtons().clear();
}
