#include "Platform/Linux/Input/WindowEventPump.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "Platform/Linux/Input/GameControllers.h"
#include "Platform/Linux/Input/InputEventBuilders.h"
#include "Platform/Linux/Input/KeyTranslation.h"
#include "Platform/Linux/Input/PointerState.h"
#include "Platform/Linux/Screen/ScreenManagerLinux.h"
#include "Platform/Linux/Window/SDLWindows.h"
#include "Runtime/Input/InputEventQueue.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Player/PlayerApplicationState.h"
#include "Runtime/Player/PlayerLoopState.h"
#include "Runtime/Utilities/UTF8.h"

namespace
{
// A quit that came before the input manager existed; handed to it once it does.
bool s_QuitWithoutManager = false;

// The events the pump has taken from SDL's queue and not handled yet: SDL's queue in front of
// what is still there.
constexpr int kBatchSize = 64;
struct EventBatch
{
    SDL_Event* events = nullptr;
    int next = 0;
    int count = 0;
};
EventBatch s_Batch;

// The text of the key press being handled: SDL queues a key's text right after its press, so
// only a text event next in line is taken, out of the batch (its slot is left as an event nobody
// handles) or, at the batch's end, out of SDL's queue. A press without text never takes the text
// of a later press.
bool TakeTextEvent(SDL_Event& text)
{
    if (s_Batch.next < s_Batch.count)
    {
        SDL_Event& pending = s_Batch.events[s_Batch.next];
        if (pending.type != SDL_TEXTINPUT)
            return false;
        text = pending;
        pending.type = SDL_FIRSTEVENT;
        return true;
    }
    SDL_Event next;
    if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1 ||
        next.type != SDL_TEXTINPUT)
        return false;
    return SDL_PeepEvents(&text, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1;
}

constexpr int kHighestMouseButton = 6; // mouse buttons 0 to 6 have key codes

ScreenManagerLinux* Screen()
{
    return static_cast<ScreenManagerLinux*>(GetScreenManagerPtr());
}

int ScreenHeight()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetHeight() : 0;
}

void PushEvent(const InputEvent& event)
{
    if (InputEventQueue* queue = GetInputEventQueue())
        queue->Push(event);
}

void RequestQuit()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetQuitRequested(true);
    else
        s_QuitWithoutManager = true;
}

void HandleWindowChange(const SDL_WindowEvent& window)
{
    ScreenManagerLinux* screen = Screen();
    switch (window.event)
    {
    case SDL_WINDOWEVENT_MOVED:
        if (screen != nullptr)
            screen->OnWindowMoved(SDL_GetWindowDisplayIndex(screen->GetWindow()));
        break;
    case SDL_WINDOWEVENT_RESIZED:
        if (screen != nullptr && window.data1 != 32767 && window.data2 != 32767)
            screen->OnWindowResized(window.data1, window.data2);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        SetApplicationFocus(true);
        if (screen != nullptr)
        {
            // Resuming puts the input at rest: keys released while paused never reached it.
            SetPlayerPause(kPlayerRunning, true);
            screen->SetAllowCursorLock(true);
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Losing the focus puts the input at rest: the keys held now are released elsewhere,
        // where this window never hears of it.
        SetApplicationFocus(false);
        if (screen != nullptr)
        {
            screen->SetAllowCursorLock(false);
            if (!ShouldRunInBackground())
                SetPlayerPause(kPlayerPauseRequested, true);
        }
        break;
    case SDL_WINDOWEVENT_CLOSE:
        RequestQuit();
        break;
    default:
        break;
    }
}

void HandlePointerMotion(const SDL_MouseMotionEvent& motion, std::uint32_t timestamp)
{
    PointerState& pointer = GetPointerState();
    Vector2f p(static_cast<float>(motion.x), static_cast<float>(motion.y));
    if (const ScreenManagerLinux* screen = Screen())
        p = screen->WindowToScreenPosition(p);
    pointer.position = Vector2f(p.x, static_cast<float>(ScreenHeight()) - p.y);
    pointer.motion[0] += static_cast<float>(motion.xrel);
    pointer.motion[1] -= static_cast<float>(motion.yrel);
    if (static_cast<int>(pointer.motion[0]) == 0 && static_cast<int>(pointer.motion[1]) == 0)
        return;
    const std::uint32_t held = motion.state;
    const bool dragging = (held & (SDL_BUTTON_LMASK | SDL_BUTTON_MMASK | SDL_BUTTON_RMASK)) != 0;
    const int button = ((held & SDL_BUTTON_RMASK) != 0 ? 1 : 0) + ((held & SDL_BUTTON_MMASK) != 0 ? 2 : 0);
    PushEvent(MakeMouseEvent(dragging ? kMouseDrag : kMouseMove, p, button, pointer.modifiers, timestamp));
}

void HandleMouseButton(const SDL_MouseButtonEvent& press, bool pressed, std::uint32_t timestamp)
{
    const PointerState& pointer = GetPointerState();
    const int button = press.button == SDL_BUTTON_LEFT    ? 0
                       : press.button == SDL_BUTTON_RIGHT ? 1
                                                          : press.button;
    // Only mouse buttons 0 to 6 have key codes; the codes after them are joystick buttons.
    InputManager* input = GetInputManagerPtr();
    if (input != nullptr && button <= kHighestMouseButton)
        input->SetKeyState(kKeyMouse0 + button, pressed);
    const Vector2f position(pointer.position.x, static_cast<float>(ScreenHeight()) - pointer.position.y);
    const InputEvent event =
        MakeMouseEvent(pressed ? kMouseDown : kMouseUp, position, button, pointer.modifiers, timestamp);
    if (event.type != kIgnore)
        PushEvent(event);
}

void HandleMouseWheel(const SDL_MouseWheelEvent& wheel)
{
    if (wheel.x == 0 && wheel.y == 0)
        return;
    PointerState& pointer = GetPointerState();
    pointer.scroll[0] += static_cast<float>(wheel.x) * 0.5f;
    pointer.scroll[1] += static_cast<float>(wheel.y) * 0.5f;
    PushEvent(MakeScrollWheelEvent(pointer.position, Vector2f(pointer.scroll[0], pointer.scroll[1]),
                                   pointer.modifiers));
}

std::uint32_t ModifiersOf(std::uint16_t mod)
{
    std::uint32_t modifiers = 0;
    if ((mod & KMOD_CTRL) != 0)
        modifiers |= kControl;
    if ((mod & KMOD_SHIFT) != 0)
        modifiers |= kShift;
    if ((mod & KMOD_CAPS) != 0)
        modifiers |= kCapsLock;
    if ((mod & KMOD_ALT) != 0)
        modifiers |= kAlt;
    if ((mod & KMOD_GUI) != 0)
        modifiers |= kCommand;
    return modifiers;
}

// The first code point of the text, 0 when it has none or it does not decode. Only the bytes of
// that code point are decoded, so a longer character after it cannot spoil it.
int FirstCharacter(const char* text, std::size_t length)
{
    if (length == 0)
        return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t size = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    std::uint32_t codePoints[4] = {};
    std::int32_t count = 0;
    if (size > length || !ConvertUTF8toUTF32(text, static_cast<std::int32_t>(size), codePoints, &count) ||
        count != 1)
        return 0;
    return static_cast<int>(codePoints[0]);
}

void HandleKeyboard(const SDL_KeyboardEvent& key, bool pressed)
{
    InputManager* manager = GetInputManagerPtr();
    if (manager == nullptr)
        return;
    InputManager& input = *manager;
    const int keyCode = SDLKeyToKeyCode(key.keysym.sym);
    int character = SDLKeyToCharacter(key.keysym.sym);
    PointerState& pointer = GetPointerState();
    pointer.modifiers = ModifiersOf(key.keysym.mod);
    if (pressed)
    {
        // The text of the key press, when SDL made one for it, is taken along with it.
        SDL_Event text;
        if (TakeTextEvent(text))
        {
            const std::size_t length = strnlen(text.text.text, sizeof(text.text.text));
            if (length > 0)
                input.AppendInputString(text.text.text, length);
            character = FirstCharacter(text.text.text, length);
        }
        else if (keyCode == 8 || keyCode == 10 || keyCode == 13)
        {
            const char typed = static_cast<char>(keyCode);
            input.AppendInputString(&typed, 1);
        }
    }
    if (keyCode != 0 && !(input.GetEatKeyPressOnTextFieldFocus() && input.GetTextFieldInput()))
        input.SetKeyState(keyCode, pressed);
    const InputEvent event =
        MakeKeyEvent(pressed ? kKeyDown : kKeyUp, keyCode, character, pointer.modifiers, pointer.position);
    if (event.keyCode != 0 || event.character != 0)
        PushEvent(event);
}
} // namespace

void HandleWindowEvent(const SDL_Event& event)
{
    if (GetPlayerPauseState() == kPlayerPaused)
    {
        // A paused player still follows its window, and still quits when asked: SDL turns SIGTERM
        // and SIGINT into a quit event, which must not be lost while nothing else is handled.
        if (event.type == SDL_WINDOWEVENT)
            HandleWindowChange(event.window);
        else if (event.type == SDL_QUIT)
            RequestQuit();
        return;
    }
    switch (event.type)
    {
    case SDL_QUIT:
        RequestQuit();
        break;
    case SDL_WINDOWEVENT:
        HandleWindowChange(event.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        HandleKeyboard(event.key, event.type == SDL_KEYDOWN);
        break;
    case SDL_MOUSEMOTION:
        HandlePointerMotion(event.motion, event.motion.timestamp);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        HandleMouseButton(event.button, event.type == SDL_MOUSEBUTTONDOWN, event.button.timestamp);
        break;
    case SDL_MOUSEWHEEL:
        HandleMouseWheel(event.wheel);
        break;
    case SDL_CONTROLLERAXISMOTION:
        OnGameControllerAxis(event);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        OnGameControllerButton(event, event.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    case SDL_CONTROLLERDEVICEADDED:
        OnGameControllerAdded(event);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        OnGameControllerRemoved(event);
        break;
    default:
        break;
    }
}

void PumpWindowEvents()
{
    // SDL's devices are read once, then its queue is taken in batches: one lock per batch instead
    // of a poll (and a device read) per event. Events are handled in their queue order.
    SDL_PumpEvents();
    SDL_Event batch[kBatchSize];
    int count = 0;
    while ((count = SDL_PeepEvents(batch, kBatchSize, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0)
    {
        s_Batch = EventBatch{batch, 0, count};
        while (s_Batch.next < s_Batch.count)
        {
            const SDL_Event& event = batch[s_Batch.next++];
            HandleWindowEvent(event);
        }
    }
    s_Batch = EventBatch{};
    PointerState& pointer = GetPointerState();
    if (InputManager* input = GetInputManagerPtr())
    {
        input->SetMouseDelta(pointer.motion[0], pointer.motion[1], pointer.scroll[0], pointer.scroll[1]);
        input->SetMousePosition(pointer.position);
        if (s_QuitWithoutManager)
            input->SetQuitRequested(true);
        s_QuitWithoutManager = false;
    }
    pointer.motion[0] = pointer.motion[1] = 0.0f;
    pointer.scroll[0] = pointer.scroll[1] = 0.0f;
    ApplyAnyJoystickButtons();
}

void WindowEventSource::PumpWindowEvents()
{
    ::PumpWindowEvents();
}

bool WindowEventSource::IsQuitRequested() const
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr ? input->IsQuitRequested() : s_QuitWithoutManager;
}

void WindowEventSource::SetQuitRequested(bool requested)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetQuitRequested(requested);
    else
        s_QuitWithoutManager = requested;
}

void WindowEventSource::EnableScreenSaver(bool enable)
{
    SetScreenSaverEnabled(enable);
}
