// The start-up configuration dialog and its input rebinding on a real X server: the dialog is a
// stand-in library that keeps the callbacks it is handed, so the tests call the player back through
// the very pointers a dialog would get; captures answer events pushed into SDL's queue.

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "Platform/Linux/Input/GameControllers.h"
#include "Platform/Linux/Input/InputConfiguration.h"
#include "Platform/Linux/Screen/ScreenSelector.h"
#include "Platform/Linux/Screen/Tests/StubScreenSelector/StubScreenSelectorRecord.h"
#include "Platform/Linux/Screen/ScreenManagerLinux.h"
#include "Platform/Linux/Window/DisplayList.h"
#include "Platform/Linux/Window/SDLLifetime.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Input/Tests/ScopedInputManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/Support/DriverLeakSuppressions.h"
#include "Tests/Support/ScratchFolder.h"
#include "Tests/Support/TestCommandLine.h"
#include "Tests/Support/XvfbServer.h"

namespace
{
using StubRecord = StubScreenSelectorRecord;

bool AttachSettingsFactories()
{
    return PlayerSettings::RegisterFactory() && QualitySettings::RegisterFactory();
}

void DetachSettingsFactories()
{
    AttachCoreClassFactory(129, nullptr, 0);
    AttachCoreClassFactory(47, nullptr, 0);
}

bool CopyFile(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    return in.good() && out.good();
}

// The prompt windows are OpenGL windows, which SDL's dummy driver cannot make: the suite runs SDL's
// X11 driver on an Xvfb of its own.
class ScreenSelectorTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { SuiteXvfbServer::Start("1920x1080x24"); }
    static void TearDownTestSuite() { SuiteXvfbServer::Stop(); }

    void SetUp() override
    {
        ASSERT_TRUE(SuiteXvfbServer::IsRunning()) << "Xvfb could not be started";
        ASSERT_TRUE(InitializeSDL(false)) << SDL_GetError();
        ASSERT_TRUE(m_World.IsReady());
        ASSERT_TRUE(BuildDisplayList());
        CreatePlayerPrefsStore();
        m_Settings = static_cast<PlayerSettings*>(
            ProduceObject(TypeOf<PlayerSettings>(), 0, kMemManager, kCreateObjectDefault));
        m_Quality = static_cast<QualitySettings*>(
            ProduceObject(TypeOf<QualitySettings>(), 0, kMemManager, kCreateObjectDefault));
        ASSERT_NE(m_Settings, nullptr);
        ASSERT_NE(m_Quality, nullptr);
        m_Settings->Reset();
        m_Settings->SetProductName(core::string("Marble Run"));
        m_Settings->defaultScreenWidth = 800;
        m_Settings->defaultScreenHeight = 600;
        m_Settings->defaultIsFullScreen = false;
        m_Settings->displayResolutionDialog = 1;
        m_Quality->Reset();
        ASSERT_TRUE(SetManagerPtrInContext(kPlayerSettingsIndex, m_Settings));
        ASSERT_TRUE(SetManagerPtrInContext(kQualitySettingsIndex, m_Quality));
        ASSERT_TRUE(m_Data.IsValid());
        ASSERT_TRUE(m_Data.MakeDirectory("Plugins"));
        ASSERT_TRUE(m_Data.MakeDirectory("Plugins/x86_64"));
        UseAxes();
    }

    void TearDown() override
    {
        SetManagerPtrInContext(kPlayerSettingsIndex, nullptr);
        SetManagerPtrInContext(kQualitySettingsIndex, nullptr);
        if (m_Settings != nullptr)
            DeleteObject(m_Settings);
        if (m_Quality != nullptr)
            DeleteObject(m_Quality);
        DestroyPlayerPrefsStore();
        ClearDisplayList();
        // Mesa's GLX driver came with the first prompt window and keeps blocks of its own.
        KeepDriverLibrariesLoaded();
        ShutdownSDL();
    }

    // A key axis with a negative button, a mouse axis and a joystick axis: entries 0 (Horizontal,
    // positive), 1 (Horizontal, negative) and 2 (Throttle).
    void UseAxes()
    {
        dynamic_array<InputAxis>& axes = m_World.Get().GetAxes();
        axes.clear();
        InputAxis horizontal(core::string("Horizontal"));
        horizontal.MakeKeyAxis(StringToKey("right"), StringToKey("left"), StringToKey("d"), StringToKey("a"));
        InputAxis mouse(core::string("Mouse X"));
        mouse.MakeMouseAxis(0);
        InputAxis throttle(core::string("Throttle"));
        throttle.MakeJoystickAxis(2);
        throttle.joyNum = 1;
        axes.push_back(horizontal);
        axes.push_back(mouse);
        axes.push_back(throttle);
    }

    InputAxis& Axis(int index) { return m_World.Get().GetAxes()[index]; }

    // The stand-in library copied into the data folder; a fresh copy is a fresh library.
    std::string InstallLibrary(const char* built)
    {
        const std::string path = m_Data / "Plugins/x86_64/ScreenSelector.so";
        EXPECT_TRUE(CopyFile(built, path));
        return path;
    }

    // The record of the library loaded from path (null when it is not loaded).
    static const StubRecord* RecordOf(const std::string& path)
    {
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle == nullptr)
            return nullptr;
        const auto* record = static_cast<const StubRecord*>(dlsym(handle, "g_StubScreenSelector"));
        dlclose(handle);
        return record;
    }

    static ScreenSelectorCallbacks CallbacksOf(const StubRecord& record)
    {
        ScreenSelectorCallbacks callbacks;
        static_assert(sizeof(callbacks) == sizeof(record.callbacks), "eleven function pointers");
        std::memcpy(&callbacks, record.callbacks, sizeof(callbacks));
        return callbacks;
    }

    ScopedEnvironmentVariable m_Driver{"SDL_VIDEODRIVER", "x11"};
    ScopedInputManager m_World{&AttachSettingsFactories, &DetachSettingsFactories};
    PlayerSettings* m_Settings = nullptr;
    QualitySettings* m_Quality = nullptr;
    ScratchFolder m_Data;
};

// Pushes the events over and over from another thread until the capture has returned, so none is
// lost to the flush of presses made before the prompt window opened.
class EventFeeder
{
public:
    explicit EventFeeder(std::vector<SDL_Event> events)
        : m_Events(std::move(events)), m_Thread([this] { Feed(); })
    {
    }
    ~EventFeeder()
    {
        m_Done = true;
        m_Thread.join();
    }

private:
    void Feed()
    {
        while (!m_Done)
        {
            for (SDL_Event event : m_Events)
                SDL_PushEvent(&event);
            SDL_Delay(5);
        }
    }

    std::vector<SDL_Event> m_Events;
    std::atomic<bool> m_Done{false};
    std::thread m_Thread;
};

SDL_Event KeyDown(SDL_Keycode key)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    return event;
}

SDL_Event MouseDown(std::uint8_t button)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = button;
    return event;
}

SDL_Event ControllerButton(std::uint8_t button, SDL_JoystickID which)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_CONTROLLERBUTTONDOWN;
    event.cbutton.button = button;
    event.cbutton.which = which;
    return event;
}

SDL_Event ControllerAxis(std::uint8_t axis, std::int16_t value, SDL_JoystickID which)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_CONTROLLERAXISMOTION;
    event.caxis.axis = axis;
    event.caxis.value = value;
    event.caxis.which = which;
    return event;
}

SDL_Event Quit()
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_QUIT;
    return event;
}

std::string Pref(const std::string& key)
{
    return PlayerPrefs::GetString(core::string(key.c_str()), core::string("<none>")).c_str();
}

TEST(ScreenSelectorNames, NearestResolutionAndDisplayNames)
{
    dynamic_array<Resolution> list(kMemDefault);
    EXPECT_EQ(FindNearestResolution(list, 800, 600), -1);
    list.push_back(Resolution{1024, 768, 60});
    list.push_back(Resolution{960, 720, 60});
    list.push_back(Resolution{1000, 680, 60});
    // 1000 x 700: 24 + 68 = 92, 40 + 20 = 60, 0 + 20 = 20; the exact tie below keeps the first.
    EXPECT_EQ(FindNearestResolution(list, 1000, 700), 2);
    list.pop_back();
    EXPECT_EQ(FindNearestResolution(list, 1000, 700), 1);
    EXPECT_EQ(FindNearestResolution(list, 992, 744), 0);
    // Distances past 32 bits (2^32 + 255 against 2^32 + 239) still compare right.
    EXPECT_EQ(FindNearestResolution(list, INT32_MIN, INT32_MAX), 1);

    const struct
    {
        int code;
        const char* name;
    } keys[] = {{323, "Left Mouse"}, {324, "Right Mouse"}, {325, "Middle Mouse"}, {326, "mouse 3"},
                {32, "space"},       {0, ""},              {100000, ""}};
    for (const auto& key : keys)
        EXPECT_STREQ(GetKeyDisplayName(key.code).c_str(), key.name) << key.code;
    EXPECT_STREQ(FormatJoystickAxisName(2, 5).c_str(), "joystick 2 axis 5");
}

TEST_F(ScreenSelectorTest, EntriesSkipMouseAxesAndNameBothSides)
{
    bool negative = true;
    EXPECT_EQ(FindConfigurableAxis(0, negative), &Axis(0));
    EXPECT_FALSE(negative);
    EXPECT_EQ(FindConfigurableAxis(1, negative), &Axis(0));
    EXPECT_TRUE(negative);
    EXPECT_EQ(FindConfigurableAxis(2, negative), &Axis(2));
    EXPECT_FALSE(negative);
    EXPECT_EQ(FindConfigurableAxis(3, negative), nullptr);
    EXPECT_EQ(FindConfigurableAxis(-1, negative), nullptr);

    const struct
    {
        int index;
        const char* name;
        const char* primary;
        const char* secondary;
    } entries[] = {
        {0, "Horizontal (+)", "right", "d"},
        {1, "Horizontal (-)", "left", "a"},
        {2, "Throttle", "joystick 1 axis 2", ""},
        {3, "", "", ""},
    };
    for (const auto& entry : entries)
    {
        char name[64], primary[64], secondary[64];
        std::memset(name, 'x', sizeof(name));
        std::memset(primary, 'x', sizeof(primary));
        std::memset(secondary, 'x', sizeof(secondary));
        GetInputInfo(entry.index, name, primary, secondary, sizeof(name));
        EXPECT_STREQ(name, entry.name) << entry.index;
        EXPECT_STREQ(primary, entry.primary) << entry.index;
        EXPECT_STREQ(secondary, entry.secondary) << entry.index;
    }
    // Texts longer than the buffers are cut and still terminated.
    char name[6], primary[6], secondary[6];
    GetInputInfo(2, name, primary, secondary, sizeof(name));
    EXPECT_STREQ(name, "Throt");
    EXPECT_STREQ(primary, "joyst");
}

TEST_F(ScreenSelectorTest, StoredBindingsApplyOnlyWhereTheyNameSomething)
{
    PlayerPrefs::SetString(core::string("__Input Key PosHorizontal"), core::string("space"));
    PlayerPrefs::SetString(core::string("__Input Key NegHorizontal"), core::string("no such key"));
    PlayerPrefs::SetString(core::string("__Input Key Alt PosHorizontal"), core::string(""));
    PlayerPrefs::SetString(core::string("__Input Key Alt NegHorizontal"), core::string("mouse 1"));
    PlayerPrefs::SetString(core::string("__Input Joystick Number Throttle"), core::string("2a"));
    PlayerPrefs::SetString(core::string("__Input Joystick Axis Throttle"), core::string("7"));
    LoadInputConfigurationFromPrefs();
    EXPECT_EQ(Axis(0).positiveButton, StringToKey("space"));
    EXPECT_EQ(Axis(0).negativeButton, StringToKey("left"));
    EXPECT_EQ(Axis(0).altPositiveButton, StringToKey("d"));
    EXPECT_EQ(Axis(0).altNegativeButton, 324);
    EXPECT_EQ(Axis(2).joyNum, 1);
    EXPECT_EQ(Axis(2).axis, 7);
}

TEST_F(ScreenSelectorTest, KeyCapturesStoreTheCodeAndAllFourNames)
{
    {
        EventFeeder feeder({MouseDown(SDL_BUTTON_RIGHT)});
        EXPECT_TRUE(CaptureInput(0, false));
    }
    EXPECT_EQ(Axis(0).positiveButton, 324);
    EXPECT_EQ(Pref("__Input Key PosHorizontal"), "mouse 1");
    EXPECT_EQ(Pref("__Input Key NegHorizontal"), "left");
    EXPECT_EQ(Pref("__Input Key Alt PosHorizontal"), "d");
    EXPECT_EQ(Pref("__Input Key Alt NegHorizontal"), "a");
    {
        // Escape is a key like any other while a key is asked for.
        EventFeeder feeder({KeyDown(SDLK_ESCAPE)});
        EXPECT_TRUE(CaptureInput(1, true));
    }
    EXPECT_EQ(Axis(0).altNegativeButton, StringToKey("escape"));
    EXPECT_EQ(Pref("__Input Key Alt NegHorizontal"), "escape");
    {
        // Controller moves mean nothing to a key; a controller's A button is joystick button 0.
        EventFeeder feeder({ControllerAxis(0, 30000, 0), ControllerButton(SDL_CONTROLLER_BUTTON_DPAD_UP, 0),
                            ControllerButton(SDL_CONTROLLER_BUTTON_A, 0)});
        EXPECT_TRUE(CaptureInput(1, false));
    }
    EXPECT_EQ(Axis(0).negativeButton, 330);
    EXPECT_EQ(Pref("__Input Key NegHorizontal"), "joystick button 0");
}

TEST_F(ScreenSelectorTest, JoystickCapturesTakeOnlyMovesBeyondHalfTravel)
{
    {
        // 16383 on SDL axis 0 comes first each round and must not be taken.
        EventFeeder feeder({KeyDown(SDLK_a), MouseDown(SDL_BUTTON_LEFT), ControllerAxis(0, 16383, 4),
                            ControllerAxis(3, -16385, 2)});
        EXPECT_TRUE(CaptureInput(2, false));
    }
    EXPECT_EQ(Axis(2).joyNum, 3);
    EXPECT_EQ(Axis(2).axis, ControllerAxisToJoystickAxis(3));
    EXPECT_EQ(Pref("__Input Joystick Number Throttle"), "3");
    EXPECT_EQ(Pref("__Input Joystick Axis Throttle"), IntToString(ControllerAxisToJoystickAxis(3)).c_str());
    {
        EventFeeder feeder({ControllerAxis(1, 16384, 0)});
        EXPECT_TRUE(CaptureInput(2, false));
    }
    EXPECT_EQ(Axis(2).joyNum, 1);
    EXPECT_EQ(Axis(2).axis, ControllerAxisToJoystickAxis(1));
    {
        EventFeeder feeder({ControllerButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, 5)});
        EXPECT_TRUE(CaptureInput(2, false));
    }
    EXPECT_EQ(Axis(2).joyNum, 6);
    EXPECT_EQ(Axis(2).axis, ControllerAxisToJoystickAxis(SDL_CONTROLLER_BUTTON_DPAD_LEFT));
}

TEST_F(ScreenSelectorTest, CancelledCapturesChangeNothing)
{
    PlayerPrefs::DeleteAll();
    {
        EventFeeder feeder({KeyDown(SDLK_ESCAPE)});
        EXPECT_FALSE(CaptureInput(2, false));
    }
    {
        EventFeeder feeder({Quit()});
        EXPECT_FALSE(CaptureInput(0, false));
    }
    EXPECT_FALSE(CaptureInput(3, false));
    EXPECT_EQ(Axis(2).joyNum, 1);
    EXPECT_EQ(Axis(2).axis, 2);
    EXPECT_EQ(Axis(0).positiveButton, StringToKey("right"));
    EXPECT_FALSE(PlayerPrefs::HasKey(core::string("__Input Joystick Number Throttle")));
    EXPECT_FALSE(PlayerPrefs::HasKey(core::string("__Input Key PosHorizontal")));
}

TEST_F(ScreenSelectorTest, TheDialogGetsItsCallbacksAndReadsAndWritesTheSettings)
{
    PlayerPrefs::SetString(core::string("__Input Key PosHorizontal"), core::string("space"));
    PlayerPrefs::SetInt(core::string("Screenmanager Resolution Width"), 1000);
    PlayerPrefs::SetInt(core::string("Screenmanager Resolution Height"), 700);
    const std::string library = InstallLibrary(MOXEL_TEST_SCREEN_SELECTOR);
    EXPECT_TRUE(ShowScreenSelector(core::string(m_Data.Path().c_str())));
    EXPECT_EQ(Axis(0).positiveButton, StringToKey("space")) << "bindings are applied before the dialog";

    const StubRecord* record = RecordOf(library);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->setupCalls, 1);
    EXPECT_EQ(record->windowCalls, 1);
    EXPECT_STREQ(record->title, "Marble Run Configuration");
    EXPECT_EQ(std::string(record->iconPath), m_Data / "Resources/MoxelPlayer.png");
    EXPECT_EQ(std::string(record->bannerPath), m_Data / "ScreenSelector.png");
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(record->library, handle);
    dlclose(handle);

    const ScreenSelectorCallbacks callbacks = CallbacksOf(*record);
    // Xvfb's one display is 1920 x 1080: its list holds only what fits, and a display not
    // listed gets an empty list.
    const ScreenSelectorList<ScreenSelectorResolution>* resolutions = callbacks.getResolutionList(0);
    ASSERT_NE(resolutions, nullptr);
    ASSERT_LT(resolutions->begin, resolutions->end);
    EXPECT_LE(resolutions->end, resolutions->storageEnd);
    dynamic_array<Resolution> listed(kMemDefault);
    for (const ScreenSelectorResolution* r = resolutions->begin; r != resolutions->end; ++r)
    {
        EXPECT_LE(r->width, 1920);
        EXPECT_LE(r->height, 1080);
        listed.push_back(Resolution{r->width, r->height, 60});
    }
    const ScreenSelectorList<ScreenSelectorResolution>* none = callbacks.getResolutionList(5);
    EXPECT_EQ(none->begin, none->end);

    // The stored size snaps to the nearest listed one.
    int width = 0, height = 0;
    bool windowed = false;
    callbacks.getScreenSettings(&width, &height, &windowed);
    const int nearest = FindNearestResolution(listed, 1000, 700);
    ASSERT_GE(nearest, 0);
    EXPECT_EQ(width, listed[nearest].width);
    EXPECT_EQ(height, listed[nearest].height);
    EXPECT_TRUE(windowed);
    callbacks.setScreenSettings(1280, 720, false);
    EXPECT_EQ(PlayerPrefs::GetInt(core::string("Screenmanager Resolution Width"), 0), 1280);
    EXPECT_EQ(PlayerPrefs::GetInt(core::string("Screenmanager Resolution Height"), 0), 720);
    EXPECT_EQ(PlayerPrefs::GetInt(core::string("Screenmanager Is Fullscreen mode"), -1), 1);

    const ScreenSelectorList<char*>* qualities = callbacks.getQualityNames();
    const dynamic_array<core::string> levels = m_Quality->GetLevelNames();
    ASSERT_EQ(static_cast<size_t>(qualities->end - qualities->begin), levels.size());
    for (size_t i = 0; i < levels.size(); ++i)
        EXPECT_STREQ(qualities->begin[i], levels[i].c_str());
    EXPECT_EQ(callbacks.getQualityLevel(), m_Quality->GetCurrentIndex());
    callbacks.setQualityLevel(2);
    EXPECT_EQ(callbacks.getQualityLevel(), 2);
    EXPECT_EQ(PlayerPrefs::GetInt(core::string("MoxelGraphicsQuality"), -1), 2);
    EXPECT_EQ(qualities->begin, qualities->end) << "setting the level empties the name list";

    const ScreenSelectorList<char*>* displays = callbacks.getDisplayNames();
    ASSERT_EQ(displays->end - displays->begin, GetDisplayCount());
    EXPECT_STREQ(displays->begin[0], GetDisplayInfo(0)->name);
    EXPECT_EQ(callbacks.getSelectedDisplay(), 0);
    callbacks.setSelectedDisplay(1);
    EXPECT_EQ(callbacks.getSelectedDisplay(), 1);

    char name[8192], primary[8192], secondary[8192];
    callbacks.getInputInfo(0, name, primary, secondary);
    EXPECT_STREQ(name, "Horizontal (+)");
    EXPECT_STREQ(primary, "space");
    {
        EventFeeder feeder({KeyDown(SDLK_w)});
        EXPECT_TRUE(callbacks.captureInput(0, true));
    }
    EXPECT_EQ(Axis(0).altPositiveButton, StringToKey("w"));
}

TEST_F(ScreenSelectorTest, TheDialogIsShownOnlyWhenAskedFor)
{
    PlayerPrefs::SetString(core::string("__Input Key PosHorizontal"), core::string("space"));
    const std::string library = InstallLibrary(MOXEL_TEST_SCREEN_SELECTOR);
    const struct
    {
        int mode;
        bool flag;
        bool shown;
    } cases[] = {{0, true, false}, {2, false, false}, {3, true, false}, {2, true, true}};
    int shown = 0;
    for (const auto& c : cases)
    {
        m_Settings->displayResolutionDialog = c.mode;
        TestCommandLine commandLine(c.flag ? std::vector<std::string>{"-show-screen-selector"}
                                           : std::vector<std::string>{});
        EXPECT_TRUE(ShowScreenSelector(core::string(m_Data.Path().c_str())));
        const StubRecord* record = RecordOf(library);
        shown += c.shown ? 1 : 0;
        EXPECT_EQ(record != nullptr ? record->windowCalls : 0, shown) << c.mode << " " << c.flag;
        // Without the dialog the stored bindings stay unapplied too.
        EXPECT_EQ(Axis(0).positiveButton == StringToKey("space"), shown > 0) << c.mode << " " << c.flag;
    }
}

TEST_F(ScreenSelectorTest, AMissingOrIncompleteLibraryOnlySkipsTheDialog)
{
    {
        LogCapture log;
        EXPECT_TRUE(ShowScreenSelector(core::string(m_Data.Path().c_str())));
        const std::string expected = "Error loading " + (m_Data / "Plugins/x86_64/ScreenSelector.so") + ": ";
        EXPECT_NE(log.Output().find(expected), std::string::npos) << log.Output();
    }
    const std::string library = InstallLibrary(MOXEL_TEST_SCREEN_SELECTOR_WITHOUT_WINDOW);
    LogCapture log;
    EXPECT_TRUE(ShowScreenSelector(core::string(m_Data.Path().c_str())));
    EXPECT_NE(log.Output().find("Error looking up LoadScreenSelectorWindow: "), std::string::npos) << log.Output();
    const StubRecord* record = RecordOf(library);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->setupCalls, 1) << "the callbacks were handed over before the lookup failed";
}
} // namespace
