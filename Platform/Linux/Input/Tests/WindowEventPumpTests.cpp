// The window event pump over SDL2's dummy video driver: events are SDL's own, pushed into its
// queue (or handed over with the timestamps a test needs), and game controllers are SDL virtual
// joysticks that SDL maps as controllers.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/Linux/Input/GameControllers.h"
#include "Platform/Linux/Input/PointerState.h"
#include "Platform/Linux/Input/WindowEventPump.h"
#include "Platform/Linux/Screen/ScreenManagerLinux.h"
#include "Platform/Linux/Window/SDLLifetime.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Input/PlatformInputHooks.h"
#include "Runtime/Input/Tests/ScopedInputManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerApplicationState.h"
#include "Runtime/Player/PlayerLoopState.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"

namespace
{
// Pause and focus changes need build settings; whether the player runs in the background is a
// player setting.
bool AttachPlayerFactories()
{
    return BuildSettings::RegisterFactory() && PlayerSettings::RegisterFactory();
}

void DetachPlayerFactories()
{
    AttachCoreClassFactory(141, nullptr, 0);
    AttachCoreClassFactory(129, nullptr, 0);
}

class WindowEventPumpTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_World.IsReady());
        m_Input = &m_World.Get();
        m_Build = static_cast<BuildSettings*>(
            ProduceObject(TypeOf<BuildSettings>(), 0, kMemManager, kCreateObjectDefault));
        m_Settings = static_cast<PlayerSettings*>(
            ProduceObject(TypeOf<PlayerSettings>(), 0, kMemManager, kCreateObjectDefault));
        ASSERT_NE(m_Build, nullptr);
        ASSERT_NE(m_Settings, nullptr);
        m_Settings->Reset();
        ASSERT_TRUE(SetManagerPtrInContext(kBuildSettingsIndex, m_Build));
        ASSERT_TRUE(SetManagerPtrInContext(kPlayerSettingsIndex, m_Settings));
        ASSERT_TRUE(InitializeSDL(false)) << SDL_GetError();
        // A screen without a window: 640 x 480, window pixels are screen pixels.
        CreatePlayerPrefsStore();
        CreateScreenManager();
        static_cast<ScreenManagerLinux*>(GetScreenManagerPtr())->InitializeWithoutWindow();
        GetPointerState() = PointerState();
        PumpWindowEvents(); // SDL's own start-up events
        Queue().Clear();
        m_Input->ClearFrameState();
    }

    void TearDown() override
    {
        CloseGameControllers();
        for (SDL_Joystick* joystick : m_Joysticks)
            SDL_JoystickClose(joystick);
        SetPlayerPauseState(kPlayerRunning);
        DestroyScreenManager();
        DestroyPlayerPrefsStore();
        ShutdownSDL();
        GetPointerState() = PointerState();
        SetManagerPtrInContext(kBuildSettingsIndex, nullptr);
        SetManagerPtrInContext(kPlayerSettingsIndex, nullptr);
        if (m_Build != nullptr)
            DeleteObject(m_Build);
        if (m_Settings != nullptr)
            DeleteObject(m_Settings);
    }

    static InputEventQueue& Queue() { return ScopedInputManager::Queue(); }
    static ScreenManagerLinux& Screen() { return *static_cast<ScreenManagerLinux*>(GetScreenManagerPtr()); }

    static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

    static SDL_Event Motion(int x, int y, int xrel, int yrel, std::uint32_t state = 0)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_MOUSEMOTION;
        event.motion.x = x;
        event.motion.y = y;
        event.motion.xrel = xrel;
        event.motion.yrel = yrel;
        event.motion.state = state;
        return event;
    }

    static SDL_Event Button(bool pressed, std::uint8_t button, std::uint32_t timestamp)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = button;
        event.button.timestamp = timestamp;
        return event;
    }

    static SDL_Event Key(bool pressed, SDL_Keycode sym, std::uint16_t mod = 0)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.sym = sym;
        event.key.keysym.mod = mod;
        return event;
    }

    static SDL_Event Text(const char* text)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_TEXTINPUT;
        std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
        return event;
    }

    static SDL_Event Window(std::uint8_t windowEvent)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_WINDOWEVENT;
        event.window.event = windowEvent;
        return event;
    }

    static std::vector<InputEvent> TakeEvents()
    {
        std::vector<InputEvent> events;
        InputEvent event;
        while (Queue().PopFront(&event))
            events.push_back(event);
        return events;
    }

    // A virtual game controller SDL maps itself, opened by the pump's added event.
    SDL_Joystick* AttachController(const char* name)
    {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0)
            return nullptr;
        SDL_Joystick* joystick = SDL_JoystickOpen(index);
        m_Joysticks.push_back(joystick);
        PumpWindowEvents();
        return joystick;
    }

    ScopedEnvironmentVariable m_Driver{"SDL_VIDEODRIVER", "dummy"};
    ScopedInputManager m_World{&AttachPlayerFactories, &DetachPlayerFactories};
    InputManager* m_Input = nullptr;
    BuildSettings* m_Build = nullptr;
    PlayerSettings* m_Settings = nullptr;
    std::vector<SDL_Joystick*> m_Joysticks;
};

TEST_F(WindowEventPumpTest, MotionThatCancelsOutQueuesOneMoveAndPostsNoMotion)
{
    Push(Motion(100, 50, 5, 0));
    Push(Motion(95, 50, -5, 0));
    PumpWindowEvents();
    const std::vector<InputEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, kMouseMove);
    EXPECT_EQ(events[0].mousePosition.x, 100.0f) << "events keep window coordinates, top-left origin";
    EXPECT_EQ(events[0].mousePosition.y, 50.0f);
    EXPECT_EQ(m_Input->GetMouseDelta()[0], 0.0f);
    EXPECT_EQ(m_Input->GetMouseDelta()[1], 0.0f);
    EXPECT_EQ(m_Input->GetMousePosition().x, 95.0f);
    EXPECT_EQ(m_Input->GetMousePosition().y, 480.0f - 50.0f)
        << "the manager's pointer has its origin at the bottom";

    // Down the screen is down for the motion; a held button makes it a drag.
    Push(Motion(95, 53, 0, 3, SDL_BUTTON_RMASK));
    PumpWindowEvents();
    const std::vector<InputEvent> drag = TakeEvents();
    ASSERT_EQ(drag.size(), 1u);
    EXPECT_EQ(drag[0].type, kMouseDrag);
    EXPECT_EQ(drag[0].button, 1);
    EXPECT_EQ(m_Input->GetMouseDelta()[1], -3.0f);
    PumpWindowEvents();
    EXPECT_EQ(m_Input->GetMouseDelta()[1], 0.0f) << "each pump posts only its own motion";
}

TEST_F(WindowEventPumpTest, WheelEventsCarryTheScrollGatheredSoFar)
{
    for (int i = 0; i < 2; ++i)
    {
        SDL_Event wheel;
        SDL_zero(wheel);
        wheel.type = SDL_MOUSEWHEEL;
        wheel.wheel.y = 1;
        Push(wheel);
    }
    PumpWindowEvents();
    const std::vector<InputEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, kScrollWheel);
    EXPECT_EQ(events[0].delta.y, 0.5f);
    EXPECT_EQ(events[1].delta.y, 1.0f);
    EXPECT_EQ(m_Input->GetMouseDelta()[3], 1.0f);
    m_Input->ProcessInput();
    EXPECT_FLOAT_EQ(m_Input->GetAxis(core::string("Mouse ScrollWheel")), 0.1f);
}

TEST_F(WindowEventPumpTest, PressesOfTheLeftButtonWithin250MillisecondsAreADoubleClick)
{
    struct Case
    {
        std::uint8_t button;
        std::uint32_t firstPress;
        std::uint32_t secondPress;
        int secondClickCount;
    };
    const Case cases[] = {{SDL_BUTTON_LEFT, 1000, 1200, 2},
                          {SDL_BUTTON_LEFT, 5000, 5300, 1},
                          {SDL_BUTTON_RIGHT, 9000, 9100, 1}};
    for (const Case& c : cases)
    {
        HandleWindowEvent(Button(true, c.button, c.firstPress));
        HandleWindowEvent(Button(false, c.button, c.firstPress + 50));
        HandleWindowEvent(Button(true, c.button, c.secondPress));
        HandleWindowEvent(Button(false, c.button, c.secondPress + 50));
        const std::vector<InputEvent> events = TakeEvents();
        ASSERT_EQ(events.size(), 4u);
        EXPECT_EQ(events[0].type, kMouseDown);
        EXPECT_EQ(events[0].clickCount, 1);
        EXPECT_EQ(events[2].clickCount, c.secondClickCount) << int(c.button);
        EXPECT_EQ(events[3].clickCount, c.secondClickCount) << int(c.button);
        EXPECT_EQ(events[0].button, c.button == SDL_BUTTON_LEFT ? 0 : 1);
    }
    // The buttons reach the key state as "mouse 0" and "mouse 1".
    HandleWindowEvent(Button(true, SDL_BUTTON_RIGHT, 20000));
    EXPECT_TRUE(m_Input->GetKey(StringToKey("mouse 1")));
    HandleWindowEvent(Button(true, SDL_BUTTON_MIDDLE, 20000));
    EXPECT_TRUE(m_Input->GetKey(StringToKey("mouse 2")));
    // Buttons past the mouse's seven would land on joystick button codes: no key is set for them.
    HandleWindowEvent(Button(true, 8, 20000));
    EXPECT_FALSE(m_Input->GetKey(StringToKey("joystick button 1")));
    EXPECT_FALSE(m_Input->GetKey(kKeyMouse0 + 8));
}

TEST_F(WindowEventPumpTest, KeysTheirTextAndTheirEvents)
{
    struct Case
    {
        SDL_Keycode sym;
        std::uint16_t mod;
        const char* text; // a text event queued after the press, or null
        int keyCode;
        int character;
        std::uint32_t modifiers;
        const char* typed;
    };
    const Case cases[] = {
        {SDLK_a, 0, "a", 97, 97, 0, "a"},
        {SDLK_a, KMOD_LSHIFT, "A", 97, 65, kShift, "A"},
        {SDLK_RETURN, 0, nullptr, 13, 10, 0, "\r"},
        {SDLK_BACKSPACE, 0, nullptr, 8, 0, kFunctionKey, "\b"},
        {SDLK_F1, 0, nullptr, 282, 0, kFunctionKey, ""},
        {SDLK_ESCAPE, 0, nullptr, 27, 27, 0, ""},
        {SDLK_LSHIFT, 0, nullptr, 304, 0, kShift | kFunctionKey, ""},
        {SDLK_KP_5, 0, nullptr, 261, '5', 0, ""},
        {SDLK_e, 0, "\xC3\xA9", 101, 0xE9, 0, "\xC3\xA9"},
        // The first character decodes whole even when the next one passes the fourth byte.
        {SDLK_e, 0, "\xC3\xA9\xE2\x82\xAC", 101, 0xE9, 0, "\xC3\xA9\xE2\x82\xAC"},
        {SDLK_e, 0, "\xE2\x82\xAC", 101, 0x20AC, 0, "\xE2\x82\xAC"},
        {SDLK_e, 0, "\xC3", 101, 0, 0, "\xC3"}, // no whole character: none, the bytes still typed
    };
    for (const Case& c : cases)
    {
        // SDL queues a key's text right after its press.
        Push(Key(true, c.sym, c.mod));
        if (c.text != nullptr)
            Push(Text(c.text));
        Push(Key(false, c.sym, c.mod));
        PumpWindowEvents();
        const std::vector<InputEvent> events = TakeEvents();
        ASSERT_EQ(events.size(), 2u) << c.sym;
        EXPECT_EQ(events[0].type, kKeyDown);
        EXPECT_EQ(events[0].keyCode, c.keyCode) << c.sym;
        EXPECT_EQ(events[0].character, c.character) << c.sym;
        EXPECT_EQ(events[0].modifiers, c.modifiers) << c.sym;
        EXPECT_FALSE(events[0].keyRepeat);
        EXPECT_EQ(events[1].type, kKeyUp);
        EXPECT_EQ(std::string(m_Input->GetInputString().c_str()), c.typed) << c.sym;
        EXPECT_TRUE(m_Input->GetKeyDown(c.keyCode));
        EXPECT_TRUE(m_Input->GetKeyUp(c.keyCode));
        m_Input->ClearFrameState();
    }
}

TEST_F(WindowEventPumpTest, APressTakesTheNextTextOnceWhereverTheQueueIsCut)
{
    // The press is the last event of the pump's first batch of 64; its text comes after it. A
    // second press has no text of its own and must not take the first one's again.
    for (int filler = 0; filler < 63; ++filler)
    {
        SDL_Event ignored;
        SDL_zero(ignored);
        ignored.type = SDL_USEREVENT;
        Push(ignored);
    }
    Push(Key(true, SDLK_q));
    Push(Text("q"));
    Push(Key(true, SDLK_r));
    Push(Key(true, SDLK_s));
    Push(Text("s"));
    Push(Key(true, SDLK_t));
    PumpWindowEvents();
    const std::vector<InputEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 4u);
    const int characters[] = {'q', 'r', 's', 't'}; // r and t keep their provisional characters
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(events[i].type, kKeyDown);
        EXPECT_EQ(events[i].keyCode, characters[i]);
        EXPECT_EQ(events[i].character, characters[i]);
    }
    EXPECT_STREQ(m_Input->GetInputString().c_str(), "qs");
}

TEST_F(WindowEventPumpTest, ARepeatedPressQueuesAnotherDownButIsNoNewPress)
{
    Push(Key(true, SDLK_j));
    PumpWindowEvents();
    EXPECT_TRUE(m_Input->GetKeyDown(StringToKey("j")));
    m_Input->ClearFrameState();
    TakeEvents();

    SDL_Event repeat = Key(true, SDLK_j);
    repeat.key.repeat = 1;
    Push(repeat);
    Push(Text("j"));
    PumpWindowEvents();
    const std::vector<InputEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, kKeyDown);
    EXPECT_FALSE(events[0].keyRepeat) << "SDL's repeat flag is not read";
    EXPECT_TRUE(m_Input->GetKey(StringToKey("j")));
    EXPECT_FALSE(m_Input->GetKeyDown(StringToKey("j"))) << "the key was held already";
    EXPECT_STREQ(m_Input->GetInputString().c_str(), "j") << "the repeat's text is typed";
}

TEST_F(WindowEventPumpTest, AFocusedTextFieldEatsTheKeyButKeepsItsEventAndText)
{
    m_Input->SetTextFieldInput(true);
    Push(Key(true, SDLK_x));
    Push(Text("x"));
    PumpWindowEvents();
    EXPECT_FALSE(m_Input->GetKey(StringToKey("x")));
    EXPECT_STREQ(m_Input->GetInputString().c_str(), "x");
    EXPECT_EQ(TakeEvents().size(), 1u);
    // A text without a key press is not taken.
    m_Input->ClearFrameState();
    Push(Text("lost"));
    PumpWindowEvents();
    EXPECT_TRUE(m_Input->GetInputString().empty());
}

TEST_F(WindowEventPumpTest, QuitAndCloseRaiseBothFlagsAlsoWhilePaused)
{
    struct Case
    {
        bool paused;
        SDL_Event event;
    };
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    const Case cases[] = {{false, quit},
                          {true, quit},
                          {false, Window(SDL_WINDOWEVENT_CLOSE)},
                          {true, Window(SDL_WINDOWEVENT_CLOSE)}};
    for (const Case& c : cases)
    {
        m_Input->SetQuitRequested(false);
        SetPlayerPauseState(c.paused ? kPlayerPaused : kPlayerRunning);
        Push(c.event);
        PumpWindowEvents();
        EXPECT_TRUE(m_Input->IsQuitRequested()) << c.paused << " " << c.event.type;
        EXPECT_TRUE(m_Input->ShouldQuit());
    }
    // While paused every other event is dropped, and the pointer is still posted.
    SetPlayerPauseState(kPlayerPaused);
    Push(Key(true, SDLK_a));
    Push(Motion(10, 10, 4, 0));
    PumpWindowEvents();
    EXPECT_FALSE(m_Input->GetKey(StringToKey("a")));
    EXPECT_TRUE(TakeEvents().empty());
    SetPlayerPauseState(kPlayerRunning);
}

TEST_F(WindowEventPumpTest, TheEventSourceKeepsTheQuitInTheInputManagersFlags)
{
    WindowEventSource source;
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;

    // A quit before the input manager exists is kept and handed to it by the next pump.
    ASSERT_TRUE(SetManagerPtrInContext(kInputManagerIndex, nullptr));
    Push(quit);
    source.PumpWindowEvents();
    EXPECT_TRUE(source.IsQuitRequested());
    ASSERT_TRUE(SetManagerPtrInContext(kInputManagerIndex, m_Input));
    EXPECT_FALSE(source.IsQuitRequested()) << "the manager's flags answer once it exists";
    source.PumpWindowEvents();
    EXPECT_TRUE(source.IsQuitRequested());
    EXPECT_TRUE(m_Input->ShouldQuit());

    // A cancelled quit clears both flags; a raised one sets both.
    source.SetQuitRequested(false);
    EXPECT_FALSE(m_Input->IsQuitRequested());
    EXPECT_FALSE(m_Input->ShouldQuit());
    source.PumpWindowEvents();
    EXPECT_FALSE(source.IsQuitRequested()) << "the early quit was handed over once";
    source.SetQuitRequested(true);
    EXPECT_TRUE(m_Input->ShouldQuit());
}

TEST_F(WindowEventPumpTest, ResizeReportsReachTheScreenManagerUnlessTheyHaveNoSize)
{
    ScreenManagerLinux& screen = Screen();
    SDL_Event resized = Window(SDL_WINDOWEVENT_RESIZED);
    resized.window.data1 = 800;
    resized.window.data2 = 600;
    HandleWindowEvent(resized);
    EXPECT_EQ(screen.GetWidth(), 800);
    EXPECT_EQ(screen.GetHeight(), 600);
    resized.window.data1 = 32767;
    HandleWindowEvent(resized);
    EXPECT_EQ(screen.GetWidth(), 800) << "a dimension of 32767 is no real size";
    // Losing the focus forbids locking the cursor; gaining it allows it again.
    HandleWindowEvent(Window(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_FALSE(screen.GetAllowCursorLock());
    HandleWindowEvent(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_TRUE(screen.GetAllowCursorLock());
}

TEST_F(WindowEventPumpTest, FocusChangesPauseTheirPlayerAndPutTheInputAtRest)
{
    struct Case
    {
        bool runInBackground;
        int pausedAfterLoss;
    };
    const Case cases[] = {{false, kPlayerPauseRequested}, {true, kPlayerRunning}};
    for (const Case& c : cases)
    {
        m_Settings->runInBackground = c.runInBackground;
        SetPlayerPauseState(kPlayerRunning);
        Push(Key(true, SDLK_w));
        PumpWindowEvents();
        ASSERT_TRUE(m_Input->GetKey(StringToKey("w")));

        Push(Window(SDL_WINDOWEVENT_FOCUS_LOST));
        PumpWindowEvents();
        EXPECT_FALSE(IsApplicationFocused());
        EXPECT_EQ(GetPlayerPauseState(), c.pausedAfterLoss) << c.runInBackground;
        EXPECT_FALSE(m_Input->GetKey(StringToKey("w"))) << "a key released elsewhere is not held";
        EXPECT_FALSE(Screen().GetAllowCursorLock());

        // The frame loop applies the request; a paused player gets its focus back running.
        if (GetPlayerPauseState() == kPlayerPauseRequested)
            SetPlayerPause(kPlayerPaused, true);
        Push(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
        PumpWindowEvents();
        EXPECT_TRUE(IsApplicationFocused());
        EXPECT_EQ(GetPlayerPauseState(), kPlayerRunning);
        EXPECT_TRUE(Screen().GetAllowCursorLock());
    }
}

TEST_F(WindowEventPumpTest, AVirtualControllerFeedsJoystickButtonsAndAxes)
{
    SDL_Joystick* pad = AttachController("Moxel Test Pad");
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    const int joystick = SDL_JoystickInstanceID(pad) + 1;
    ASSERT_LT(joystick, kMaxJoysticks);
    dynamic_array<core::string> names;
    GetJoystickNames(names);
    ASSERT_EQ(names.size(), static_cast<std::size_t>(joystick));
    EXPECT_STREQ(names[joystick - 1].c_str(), "Moxel Test Pad");
    EXPECT_TRUE(IsJoystickPreconfigured(core::string("Moxel Test Pad")));
    EXPECT_FALSE(IsJoystickPreconfigured(core::string("moxel test pad")));

    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickUpdate();
    PumpWindowEvents();
    EXPECT_TRUE(m_Input->GetKey(GetJoystickButtonKeyCode(joystick, 0)));
    EXPECT_TRUE(m_Input->GetKey(StringToKey("joystick button 0"))) << "set for any joystick after the drain";
    EXPECT_EQ(m_Input->GetJoystickPosition(joystick, 7), -1.0f) << "D-pad up";
    EXPECT_EQ(m_Input->GetJoystickPosition(joystick, 5), 1.0f) << "the right trigger";
    EXPECT_FLOAT_EQ(m_Input->GetJoystickPosition(joystick, 0), -32768.0f / 32767.0f);
    m_Input->ProcessInput();
    EXPECT_TRUE(m_Input->GetButton(core::string("Fire1")));
    EXPECT_EQ(m_Input->GetAxis(core::string("Horizontal")), -1.0f);

    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP, 0);
    SDL_JoystickUpdate();
    PumpWindowEvents();
    EXPECT_TRUE(m_Input->GetKeyUp(GetJoystickButtonKeyCode(joystick, 0)));
    EXPECT_TRUE(m_Input->GetKeyUp(StringToKey("joystick button 0")));
    EXPECT_EQ(m_Input->GetJoystickPosition(joystick, 7), 0.0f);

    // Removed, the controller is closed and its name goes.
    SDL_JoystickClose(pad);
    m_Joysticks.clear();
    SDL_JoystickDetachVirtual(0);
    PumpWindowEvents();
    GetJoystickNames(names);
    EXPECT_TRUE(names.empty() || std::strcmp(names[joystick - 1].c_str(), "") == 0);
}

TEST_F(WindowEventPumpTest, WhileSDLRunsTheInputHooksReachTheControllersAndThePointer)
{
    ASSERT_NE(GetPlatformInputHooks(), nullptr);
    SDL_Joystick* pad = AttachController("Moxel Hook Pad");
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    const int joystick = SDL_JoystickInstanceID(pad) + 1;
    dynamic_array<core::string> names;
    GetSystemJoystickNames(names);
    ASSERT_EQ(names.size(), static_cast<std::size_t>(joystick));
    EXPECT_STREQ(names[joystick - 1].c_str(), "Moxel Hook Pad");
    EXPECT_TRUE(IsSystemJoystickPreconfigured(core::string("Moxel Hook Pad")));
    EXPECT_FALSE(IsSystemJoystickPreconfigured(core::string("Moxel Hook")));

    // The reset drops the motion gathered since the pump (not the scroll) and the manager's state.
    m_Input->SetKeyState(kKeySpace, true);
    GetPointerState().motion[0] = 4.0f;
    GetPointerState().scroll[1] = 1.0f;
    ResetPlatformInputAxes();
    EXPECT_EQ(GetPointerState().motion[0], 0.0f);
    EXPECT_EQ(GetPointerState().scroll[1], 1.0f);
    EXPECT_FALSE(m_Input->GetKey(kKeySpace));

    // SDL's end takes the hooks back; its start installs them again.
    ShutdownSDL();
    m_Joysticks.clear();
    EXPECT_EQ(GetPlatformInputHooks(), nullptr);
    GetSystemJoystickNames(names);
    EXPECT_TRUE(names.empty());
    ASSERT_TRUE(InitializeSDL(false)) << SDL_GetError();
    EXPECT_NE(GetPlatformInputHooks(), nullptr);
}
} // namespace
