#include "Platform/Linux/Input/InputConfiguration.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

#include "Platform/Linux/Input/GameControllers.h"
#include "Platform/Linux/Input/KeyTranslation.h"
#include "Platform/Linux/Window/SDLWindows.h"
#include "Runtime/Input/InputAxis.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The four key bindings of an axis in the order their prefs are read and written.
struct KeyBinding
{
    const char* prefPrefix;
    std::int32_t InputAxis::*button;
};
constexpr KeyBinding kKeyBindings[] = {
    {"__Input Key Pos", &InputAxis::positiveButton},
    {"__Input Key Neg", &InputAxis::negativeButton},
    {"__Input Key Alt Pos", &InputAxis::altPositiveButton},
    {"__Input Key Alt Neg", &InputAxis::altNegativeButton},
};
constexpr const char* kJoystickNumberPrefix = "__Input Joystick Number ";
constexpr const char* kJoystickAxisPrefix = "__Input Joystick Axis ";

// A controller axis counts as moved beyond half its travel either way.
constexpr int kAxisCaptureThreshold = 16384;
// Waiting blocks in SDL with this timeout instead of spinning a core while the user decides.
constexpr int kEventWaitMilliseconds = 100;

core::string PrefKey(const char* prefix, const InputAxis& axis)
{
    core::string key(prefix);
    key += axis.GetName();
    return key;
}

void CopyCut(char* destination, const core::string& text, std::size_t capacity)
{
    if (destination == nullptr || capacity == 0)
        return;
    const std::size_t length = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(destination, text.c_str(), length);
    destination[length] = '\0';
}

// Replaces the value with the stored number when the pref holds one.
void LoadJoystickValue(const char* prefix, const InputAxis& axis, std::int32_t& value)
{
    const core::string stored = PlayerPrefs::GetString(PrefKey(prefix, axis), core::string());
    if (IsStringNumber(stored))
        value = static_cast<std::int32_t>(std::strtol(stored.c_str(), nullptr, 10));
}

// What one capture ended with.
struct CaptureResult
{
    enum Kind
    {
        kWaiting,
        kCancelled,
        kKey,
        kJoystickAxis,
    } kind = kWaiting;
    int keyCode = 0;
    int joystick = 0;
    int axis = 0;
};

void ReactToEvent(const SDL_Event& event, bool joystickMode, CaptureResult& result)
{
    switch (event.type)
    {
    case SDL_QUIT:
        result.kind = CaptureResult::kCancelled;
        break;
    case SDL_KEYDOWN:
        if (!joystickMode)
        {
            result.kind = CaptureResult::kKey;
            result.keyCode = SDLKeyToKeyCode(event.key.keysym.sym);
        }
        else if (event.key.keysym.sym == SDLK_ESCAPE)
            result.kind = CaptureResult::kCancelled;
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (!joystickMode)
        {
            // SDL numbers left, middle, right as 1, 2, 3; the engine's mouse 0 and 1 are left and right.
            int button = event.button.button;
            if (button == SDL_BUTTON_LEFT)
                button = 0;
            else if (button == SDL_BUTTON_RIGHT)
                button = 1;
            result.kind = CaptureResult::kKey;
            result.keyCode = kKeyMouse0 + button;
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
        if (IsControllerDPadButton(event.cbutton.button))
        {
            if (joystickMode)
            {
                result.kind = CaptureResult::kJoystickAxis;
                result.joystick = event.cbutton.which + 1;
                result.axis = ControllerAxisToJoystickAxis(event.cbutton.button);
            }
        }
        else if (!joystickMode)
        {
            result.kind = CaptureResult::kKey;
            result.keyCode = kKeyJoystickButton0 + ControllerButtonToJoystickButton(event.cbutton.button);
        }
        break;
    case SDL_CONTROLLERAXISMOTION:
        if (joystickMode && (event.caxis.value < -kAxisCaptureThreshold || event.caxis.value >= kAxisCaptureThreshold))
        {
            result.kind = CaptureResult::kJoystickAxis;
            result.joystick = event.caxis.which + 1;
            result.axis = ControllerAxisToJoystickAxis(event.caxis.axis);
        }
        break;
    case SDL_CONTROLLERDEVICEADDED:
        OnGameControllerAdded(event);
        break;
    default:
        break;
    }
}

// The magenta prompt window, shown once.
SDL_Window* OpenPromptWindow(const core::string& prompt)
{
    SDL_Window* window = CreateSDLDialogWindow(prompt.c_str(), 640, 480);
    if (window == nullptr)
        return nullptr;
    if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0))
    {
        SDL_SetRenderDrawColor(renderer, 255, 0, 255, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
        SDL_DestroyRenderer(renderer);
    }
    return window;
}
} // namespace

InputAxis* FindConfigurableAxis(int index, bool& negative)
{
    negative = false;
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr || index < 0)
        return nullptr;
    int entry = 0;
    for (InputAxis& axis : input->GetAxes())
    {
        if (axis.type == kAxisMouseMovement)
            continue;
        if (entry++ == index)
            return &axis;
        if (axis.negativeButton != 0 && entry++ == index)
        {
            negative = true;
            return &axis;
        }
    }
    return nullptr;
}

void LoadInputConfigurationFromPrefs()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    for (InputAxis& axis : input->GetAxes())
    {
        if (axis.type == kAxisKeyOrMouseButton)
        {
            for (const KeyBinding& binding : kKeyBindings)
            {
                const int code = StringToKey(PlayerPrefs::GetString(PrefKey(binding.prefPrefix, axis), core::string()));
                if (code != 0)
                    axis.*binding.button = code;
            }
        }
        else if (axis.type == kAxisJoystickAxis)
        {
            LoadJoystickValue(kJoystickNumberPrefix, axis, axis.joyNum);
            LoadJoystickValue(kJoystickAxisPrefix, axis, axis.axis);
        }
    }
}

void GetInputInfo(int index, char* name, char* primary, char* secondary, std::size_t capacity)
{
    bool negative = false;
    const InputAxis* axis = FindConfigurableAxis(index, negative);
    if (axis == nullptr)
    {
        CopyCut(name, core::string(), capacity);
        CopyCut(primary, core::string(), capacity);
        CopyCut(secondary, core::string(), capacity);
        return;
    }
    CopyCut(name, axis->GetDescriptiveName(negative), capacity);
    if (axis->type == kAxisJoystickAxis)
        CopyCut(primary, FormatJoystickAxisName(axis->joyNum, axis->axis), capacity);
    else
        CopyCut(primary, GetKeyDisplayName(negative ? axis->negativeButton : axis->positiveButton), capacity);
    CopyCut(secondary, GetKeyDisplayName(negative ? axis->altNegativeButton : axis->altPositiveButton), capacity);
}

bool CaptureInput(int index, bool alternative)
{
    bool negative = false;
    InputAxis* axis = FindConfigurableAxis(index, negative);
    if (axis == nullptr)
        return false;
    const bool joystickMode = axis->type == kAxisJoystickAxis;
    const core::string descriptiveName = axis->GetDescriptiveName(negative);
    const core::string prompt =
        joystickMode ? FormatString("Move the joystick axis for %s or press escape", descriptiveName.c_str())
                     : FormatString("Press a button or key for %s", descriptiveName.c_str());
    // Without a window nobody can answer: the wait would never end.
    SDL_Window* window = OpenPromptWindow(prompt);
    if (window == nullptr)
        return false;

    // Presses made before the window opened are not the answer.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_KEYDOWN);
    SDL_FlushEvent(SDL_MOUSEBUTTONDOWN);
    SDL_FlushEvent(SDL_CONTROLLERBUTTONDOWN);
    SDL_FlushEvent(SDL_CONTROLLERAXISMOTION);

    CaptureResult result;
    SDL_Event event;
    while (result.kind == CaptureResult::kWaiting)
    {
        if (SDL_WaitEventTimeout(&event, kEventWaitMilliseconds) == 1)
            ReactToEvent(event, joystickMode, result);
    }
    DestroySDLWindow(window);

    if (result.kind == CaptureResult::kCancelled)
        return false;
    if (result.kind == CaptureResult::kJoystickAxis)
    {
        axis->joyNum = result.joystick;
        axis->axis = result.axis;
        PlayerPrefs::SetString(PrefKey(kJoystickNumberPrefix, *axis), IntToString(axis->joyNum));
        PlayerPrefs::SetString(PrefKey(kJoystickAxisPrefix, *axis), IntToString(axis->axis));
        return true;
    }
    std::int32_t InputAxis::*target = negative ? (alternative ? &InputAxis::altNegativeButton : &InputAxis::negativeButton)
                                               : (alternative ? &InputAxis::altPositiveButton : &InputAxis::positiveButton);
    axis->*target = result.keyCode;
    for (const KeyBinding& binding : kKeyBindings)
        PlayerPrefs::SetString(PrefKey(binding.prefPrefix, *axis), core::string(GetKeyName(axis->*binding.button)));
    return true;
}
