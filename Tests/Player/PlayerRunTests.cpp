// Runs the player executable as a user would, each run in a folder and home of its own, and checks
// what it reports, what it writes and how it ends.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sched.h>
#include <sys/file.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Utilities/BuildVersion.h"
#include "Tests/Support/BuildConfiguration.h"
#include "Tests/Support/PlayerRunFolder.h"
#include "Tests/Support/XvfbServer.h"
#include "Tools/DataWriter/EngineLogo.h"
#include "Tools/DataWriter/SampleGameData.h"

namespace
{
// The processors the player may run on, as the engine counts them for its threading choice.
int AllowedProcessors()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return sched_getaffinity(0, sizeof(allowed), &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
}

using namespace playerrun;

using PlayerRunTest = PlayerRunFolder;

// The colour of the X server's screen at (x, y) from its top left, as 0xRRGGBB; -1 when it cannot
// be read.
long ScreenPixel(Display* display, int x, int y)
{
    XImage* image = XGetImage(display, RootWindow(display, DefaultScreen(display)), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return -1;
    const long pixel = static_cast<long>(XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return pixel;
}

bool WithinOnePerChannel(long pixel, long colour)
{
    if (pixel < 0)
        return false;
    for (int shift : {0, 8, 16})
    {
        const long difference = ((pixel >> shift) & 0xFF) - ((colour >> shift) & 0xFF);
        if (difference < -1 || difference > 1)
            return false;
    }
    return true;
}

// A point of the screen and the colour it should show, 0xRRGGBB.
struct ScreenPoint
{
    int x;
    int y;
    long colour;
};

// Waits until the screen shows every point's colour at once (within one per channel); false, with
// the colours last seen, when that does not happen in time.
testing::AssertionResult WaitForScreenPoints(const std::string& displayName, const std::vector<ScreenPoint>& points,
                                             int seconds = 60)
{
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr)
        return testing::AssertionFailure() << "no display " << displayName;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::string seen;
    std::string allSeen;
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() < deadline)
    {
        shown = true;
        if (!seen.empty() && allSeen.find(seen) == std::string::npos && allSeen.size() < 2000)
            allSeen += seen + "\n";
        seen.clear();
        for (const ScreenPoint& point : points)
        {
            const long pixel = ScreenPixel(display, point.x, point.y);
            char text[64];
            std::snprintf(text, sizeof(text), "(%d, %d): %06lx for %06lx; ", point.x, point.y, pixel, point.colour);
            seen += text;
            shown = shown && WithinOnePerChannel(pixel, point.colour);
        }
        if (!shown)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    XCloseDisplay(display);
    if (shown)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "seen:\n" << allSeen << "last " << seen;
}

long ToRGB(const enginelogo::Texel& texel)
{
    return (long(texel[0]) << 16) | (long(texel[1]) << 8) | long(texel[2]);
}

// The splash screen of the build's player settings on a 640 x 480 screen: the background is the
// settings' default colour (35, 31, 32), dark enough to need no darkening under the white logo
// style, and the engine logo the settings list, untinted (white), fitted into a box 0.21 of the
// screen's height high about the centre (zoomed by a few percent at most). Points from the top left: two of
// the background and the logo's left and right faces, on the logo's middle row and below it too
// (where a frame presented upside down shows the top face).
std::vector<ScreenPoint> SplashScreenPoints()
{
    constexpr int kWidth = 640;
    constexpr int kHeight = 480;
    constexpr float kLogoSize = 0.21f * kHeight;
    const auto logoPoint = [&](float u, float v, const enginelogo::Texel& texel)
    {
        return ScreenPoint{static_cast<int>(kWidth / 2 + (u - 0.5f) * kLogoSize),
                           static_cast<int>(kHeight / 2 - (v - 0.5f) * kLogoSize), ToRGB(texel)};
    };
    return {
        {kWidth / 8, kHeight / 2, 0x231F20},
        {kWidth / 2, kHeight / 8, 0x231F20},
        logoPoint(enginelogo::kLeftFaceU, 0.5f, enginelogo::kLeftFace),
        logoPoint(enginelogo::kRightFaceU, 0.5f, enginelogo::kRightFace),
        logoPoint(enginelogo::kLeftFaceU, enginelogo::kSideFaceV, enginelogo::kLeftFace),
        logoPoint(enginelogo::kRightFaceU, enginelogo::kSideFaceV, enginelogo::kRightFace),
    };
}

// The line printed once the graphics side is up, shortly before the frame loop.
constexpr const char kGraphicsUp[] = "Initialize engine version: ";

TEST_F(PlayerRunTest, WithoutDataFolderTheStartStops)
{
    const auto [status, output] = RunToEnd({"-batchmode", "-nographics"});
    EXPECT_EQ(status, 1) << output;
    EXPECT_TRUE(Contains(output, "Found path: " + m_Player + "\n")) << output;
    EXPECT_TRUE(Contains(output, "There is no data folder\n")) << output;
    EXPECT_FALSE(Contains(output, kGraphicsUp)) << output;
}

TEST_F(PlayerRunTest, ADataFolderWithoutGlobalManagersFailsTheEngineStart)
{
    // The data archive alone makes a data folder (beside the scripting runtime); this one is no
    // archive, so the disk is read.
    const std::string data = UseBuiltData();
    ASSERT_EQ(unlink((data + "/globalgamemanagers").c_str()), 0);
    std::ofstream(data + "/data.moxel3d") << "not an archive";
    const auto [status, output] = RunToEnd({"-batchmode", "-nographics"});
    EXPECT_EQ(status, 1) << output;
    EXPECT_TRUE(Contains(output, "No GlobalGameManagers file was found at " + data + ", quitting player!\n"))
        << output;
    EXPECT_TRUE(Contains(output, "Failed to initialize player\n")) << output;
}

TEST_F(PlayerRunTest, BuildSettingsOfTooOldDataAreRefused)
{
    const std::string data = UseBuiltData();
    // The build settings' stored engine version, rewritten in place to an older one of the same
    // length. The file's header carries the same text first: the build settings' is the last.
    const std::string path = data + "/globalgamemanagers";
    std::string bytes = ReadFile(path);
    const std::string current = kBuildVersionText;
    const size_t at = bytes.rfind(current);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, current.size(), "0004.7.2f1");
    ASSERT_EQ(unlink(path.c_str()), 0) << "the copy is a link to the build's file";
    std::ofstream(path, std::ios::binary) << bytes;
    const auto [status, output] = RunToEnd({"-batchmode", "-nographics"});
    EXPECT_EQ(status, 1) << output;
    EXPECT_TRUE(Contains(output, "Incompatible build settings.")) << output;
    EXPECT_TRUE(Contains(output, "Failed to initialize player\n")) << output;
}

TEST_F(PlayerRunTest, ARuntimeThatCannotBeLoadedOrStartedEndsTheStart)
{
    const std::string data = UseBuiltData();
    const std::string library = data + "/MonoBleedingEdge/x86_64/libmonobdwgc-2.0.so";
    ASSERT_EQ(unlink(library.c_str()), 0);
    {
        const auto [status, output] = RunToEnd({"-batchmode", "-nographics"});
        EXPECT_EQ(status, 1) << output;
        EXPECT_TRUE(Contains(output, "Unable to load mono library from " + library + "\nFailed to load mono\n"))
            << output;
        EXPECT_FALSE(Contains(output, "Mono path[0]")) << output;
    }
    // A runtime library that has every function but makes no domain.
    ASSERT_EQ(link(MOXEL_REFUSING_MONO_LIBRARY, library.c_str()), 0);
    const auto [status, output] = RunToEnd({"-batchmode", "-nographics"});
    EXPECT_EQ(status, 1) << output;
    EXPECT_TRUE(Contains(output, "mono: initialization failed\nFailed to load mono\n")) << output;
    EXPECT_FALSE(Contains(output, kGraphicsUp)) << output;
}

TEST_F(PlayerRunTest, WithoutARuntimeChoiceTheLegacyRuntimeStarts)
{
    const std::string data = UseBuiltData();
    ReplaceDataFile(data + "/boot.config", "");
    const Run run = Start({"-batchmode", "-nographics", "-nolog"});
    ASSERT_TRUE(WaitForText(run.outputPath, kGraphicsUp)) << ReadFile(run.outputPath);
    kill(run.pid, SIGTERM);
    EXPECT_EQ(Wait(run), 0) << ReadFile(run.outputPath);
    const std::string output = ReadFile(run.outputPath);
    EXPECT_TRUE(Contains(output, "Mono config path = '" + data + "/Mono/etc'\n")) << output;
    EXPECT_TRUE(Contains(output, "- Completed reload, in ")) << output;
}

TEST_F(PlayerRunTest, WithoutADisplayOnlyTheRunWithoutGraphicsStarts)
{
    UseBuiltData();
    // The X11 video driver with no X server to talk to.
    const auto [status, output] = RunToEnd({"-batchmode"}, {{"SDL_VIDEODRIVER", "x11"}});
    EXPECT_EQ(status, 255) << output;
    // By then the log has moved to the game's Player.log.
    const std::string log = ReadFile(PrefsFolder() + "/Player.log");
    EXPECT_TRUE(Contains(log, "Failed to initialize ScreenManager\n")) << log;
}

TEST_F(PlayerRunTest, UnderAnXServerThePlayerRunsWithAnOpenGLWindow)
{
    XvfbServer server("640x480x24");
    ASSERT_FALSE(server.Display().empty()) << "Xvfb could not be started";
    const std::string data = UseBuiltData();
    const Run run = Start({}, {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", server.Display()}});
    const std::string log = PrefsFolder() + "/Player.log";
    ASSERT_TRUE(WaitForText(log, "Default vsync count ")) << ReadFile(run.outputPath) << ReadFile(log);
    // The splash screen the build's player settings ask for is presented in the window, its
    // background and its engine logo.
    EXPECT_TRUE(WaitForScreenPoints(server.Display(), SplashScreenPoints())) << ReadFile(log);
    // After the splash screen the first level's camera clears the screen with its background.
    EXPECT_TRUE(WaitForScreenPoints(server.Display(), {{320, 240, samplegame::kCameraBackgroundPixel}}))
        << ReadFile(log);
    ASSERT_EQ(kill(run.pid, SIGTERM), 0);
    EXPECT_EQ(Wait(run), 0) << ReadFile(log);
    const std::string text = ReadFile(log);
    EXPECT_FALSE(Contains(text, "Forcing GfxDevice")) << "the build's list chose the renderer";
    EXPECT_TRUE(Contains(text, "OpenGL")) << text;
    // Without a threading option an interactive player on more than one processor renders on the
    // graphics worker thread behind the device client.
    if (AllowedProcessors() > 1)
        EXPECT_TRUE(Contains(text, "GfxDevice: creating device client; threaded=1\n")) << text;
    else
        EXPECT_TRUE(Contains(text, "GfxDevice: creating device client; threaded=0\n")) << text;
    // The build's player settings ask for the configuration dialog, which this game does not ship.
    EXPECT_TRUE(Contains(text, "Error loading " + data + "/Plugins/x86_64/ScreenSelector.so: ")) << text;
}

// Forced, the Vulkan device (lavapipe) makes the window's swap chain and presents the same splash
// screen, its logo sampled from the logo texture, the right way up (the points below the logo's
// centre show its side faces, where a frame presented upside down shows the top face); its
// built-in shaders have Vulkan programs, and the run ends without a leak.
TEST_F(PlayerRunTest, UnderAnXServerAForcedVulkanDevicePresentsTheSplashScreen)
{
    XvfbServer server("640x480x24");
    ASSERT_FALSE(server.Display().empty()) << "Xvfb could not be started";
    UseBuiltData();
    const Run run = Start({"-force-vulkan"}, {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", server.Display()}});
    const std::string log = PrefsFolder() + "/Player.log";
    ASSERT_TRUE(WaitForText(log, "InitializeOrResetSwapChain ")) << ReadFile(run.outputPath) << ReadFile(log);
    EXPECT_TRUE(WaitForScreenPoints(server.Display(), SplashScreenPoints())) << ReadFile(log);
    ASSERT_EQ(kill(run.pid, SIGTERM), 0);
    EXPECT_EQ(Wait(run), 0) << ReadFile(log) << ReadFile(run.outputPath);
    const std::string text = ReadFile(log);
    EXPECT_TRUE(Contains(text, "Forcing GfxDevice: Vulkan\n")) << text;
    EXPECT_TRUE(Contains(text, "Vulkan detection: 2")) << text;
    EXPECT_FALSE(Contains(text, "was not built from editor")) << text;
    EXPECT_FALSE(Contains(text, "Shader Unsupported")) << text;
    const std::string output = ReadFile(run.outputPath);
    EXPECT_FALSE(Contains(output, "LeakSanitizer")) << output;
}

// With "force-gfx-mt" the OpenGL device runs on the graphics worker thread behind the device
// client, with "force-gfx-st" behind the client on the main thread: the splash screen is
// presented in the window either way.
TEST_F(PlayerRunTest, UnderAnXServerThePlayerRendersThroughTheDeviceClient)
{
    XvfbServer server("640x480x24");
    ASSERT_FALSE(server.Display().empty()) << "Xvfb could not be started";
    UseBuiltData();
    struct Case
    {
        const char* option;
        const char* creation;
    };
    for (const Case& c : {Case{"-force-gfx-mt", "GfxDevice: creating device client; threaded=1\n"},
                          Case{"-force-gfx-st", "GfxDevice: creating device client; threaded=0\n"}})
    {
        SCOPED_TRACE(c.option);
        const Run run = Start({c.option}, {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", server.Display()}});
        const std::string log = PrefsFolder() + "/Player.log";
        ASSERT_TRUE(WaitForText(log, "Default vsync count ")) << ReadFile(run.outputPath) << ReadFile(log);
        EXPECT_TRUE(WaitForScreenPoints(server.Display(), SplashScreenPoints())) << ReadFile(log);
        ASSERT_EQ(kill(run.pid, SIGTERM), 0);
        EXPECT_EQ(Wait(run), 0) << ReadFile(log);
        const std::string text = ReadFile(log);
        EXPECT_TRUE(Contains(text, c.creation)) << text;
        EXPECT_FALSE(Contains(text, "Gfx command not handled")) << text;
    }
}

TEST_F(PlayerRunTest, HeadlessRunEndsOnSigtermThroughTheQuitAndWritesItsLogAndPrefs)
{
    const std::string data = UseBuiltData();
    const Run run = Start({"-batchmode", "-nographics", "-screen-width", "800"});
    const std::string log = PrefsFolder() + "/Player.log";
    ASSERT_TRUE(WaitForText(log, kGraphicsUp)) << ReadFile(run.outputPath) << ReadFile(log);
    ASSERT_EQ(kill(run.pid, SIGTERM), 0);
    EXPECT_EQ(Wait(run), 0) << ReadFile(log);
    const std::string text = ReadFile(log);
    EXPECT_TRUE(Contains(text, "Forcing GfxDevice: Null\n")) << text;
    // The null device announced itself with the capabilities it filled.
    EXPECT_TRUE(Contains(text, "NullGfxDevice:\n    Version:  NULL 1.0 [1.0]\n    Renderer: Null Device\n"))
        << text;
    // The first scene (the build's empty level) was loaded before the frames began.
    EXPECT_TRUE(Contains(text, "UnloadTime: ")) << text;
    // The scripting manager the build wrote among the global managers was read and woken: the
    // runtime loaded the engine assembly into its domain.
    EXPECT_TRUE(Contains(text, "Begin MonoManager ReloadAssembly\n")) << text;
    EXPECT_TRUE(Contains(text, "Loading " + data + "/Managed/MoxelEngine.dll into Moxel Child Domain\n")) << text;
    EXPECT_TRUE(Contains(text, "- Completed reload, in ")) << text;
    EXPECT_FALSE(Contains(text, "The scripting runtime is not running")) << text;
    // A run without a window shows no configuration dialog.
    EXPECT_FALSE(Contains(text, "ScreenSelector")) << text;
    // The start before the log file was chosen went to standard output: the runtime started from
    // the data folder, the latest runtime as "boot.config" asks.
    const std::string start = ReadFile(run.outputPath);
    EXPECT_TRUE(Contains(start, "Found path: ")) << start;
    EXPECT_TRUE(Contains(start, "Mono path[0] = '" + data + "/Managed'\nMono config path = '" + data +
                                    "/MonoBleedingEdge/etc'\n"))
        << start;
    // The quit sequence ended the run: the prefs hold the window the options asked for.
    const std::string prefs = ReadFile(PrefsFolder() + "/prefs");
    EXPECT_TRUE(Contains(prefs, "Screenmanager Resolution Width")) << prefs;
    EXPECT_TRUE(Contains(prefs, "800")) << prefs;
}

TEST_F(PlayerRunTest, PrefsPersistAcrossRunsAndAnEarlyScreenOptionKeepsTheOtherKeys)
{
    UseBuiltData();
    // What an earlier run of the game stored.
    const std::string command = "mkdir -p '" + PrefsFolder() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ofstream(PrefsFolder() + "/prefs") << "<moxel_prefs version_major=\"1\" version_minor=\"1\">\n"
                                               "\t<pref name=\"Game &amp; Score\" type=\"int\">12</pref>\n"
                                               "</moxel_prefs>";
    const std::string log = PrefsFolder() + "/Player.log";
    const auto runUntilQuit = [&](const std::vector<std::string>& arguments)
    {
        std::remove(log.c_str());
        const Run run = Start(arguments);
        EXPECT_TRUE(WaitForText(log, kGraphicsUp)) << ReadFile(run.outputPath) << ReadFile(log);
        EXPECT_EQ(kill(run.pid, SIGTERM), 0);
        EXPECT_EQ(Wait(run), 0) << ReadFile(log);
        return ReadFile(PrefsFolder() + "/prefs");
    };

    const std::string first = runUntilQuit({"-batchmode", "-nographics", "-screen-width", "800"});
    EXPECT_TRUE(Contains(first, "<pref name=\"Game &amp; Score\" type=\"int\">12</pref>")) << first;
    EXPECT_TRUE(Contains(first, "<pref name=\"Screenmanager Resolution Width\" type=\"int\">800</pref>")) << first;

    // The full-screen option is stored before the run's first Sync; the file is read first, so
    // the keys of both earlier runs stay.
    const std::string second = runUntilQuit({"-batchmode", "-nographics", "-screen-fullscreen", "1"});
    EXPECT_TRUE(Contains(second, "<pref name=\"Game &amp; Score\" type=\"int\">12</pref>")) << second;
    EXPECT_TRUE(Contains(second, "<pref name=\"Screenmanager Resolution Width\" type=\"int\">800</pref>"))
        << second;
    EXPECT_TRUE(Contains(second, "<pref name=\"Screenmanager Is Fullscreen mode\" type=\"int\">1</pref>"))
        << second;
}

TEST_F(PlayerRunTest, LogOptionsChooseWhereTheLogGoes)
{
    UseBuiltData();
    const std::string logFile = m_Folder + "/chosen.log";
    const std::string cleaned = m_Folder + "/cleaned.log";
    struct Case
    {
        std::vector<std::string> arguments;
        std::string expectedLog; // the file that gets the log, "" for standard output
    };
    const Case cases[] = {
        {{"-nolog"}, ""},
        {{"-logfile", "-"}, ""},
        {{"-logfile", logFile, "-cleanedLogFile", cleaned}, logFile},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments[0]);
        std::vector<std::string> arguments = {"-batchmode", "-nographics"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Run run = Start(arguments);
        const std::string target = c.expectedLog.empty() ? run.outputPath : c.expectedLog;
        ASSERT_TRUE(WaitForText(target, kGraphicsUp)) << ReadFile(run.outputPath);
        kill(run.pid, SIGTERM);
        EXPECT_EQ(Wait(run), 0) << ReadFile(target);
        EXPECT_FALSE(Exists(PrefsFolder() + "/Player.log")) << "no default log with a log option";
    }
    // The cleaned log holds reports only, in their short form.
    EXPECT_TRUE(Exists(cleaned));
}

TEST_F(PlayerRunTest, ASecondSingleInstancePlayerOfTheGameStopsAtOnce)
{
    UseBuiltData();
    const Run first = Start({"-batchmode", "-nographics", "-single-instance", "-nolog"});
    ASSERT_TRUE(WaitForText(first.outputPath, kGraphicsUp)) << ReadFile(first.outputPath);
    const auto [status, output] = RunToEnd({"-batchmode", "-nographics", "-single-instance", "-nolog"});
    EXPECT_EQ(status, 0) << output;
    EXPECT_TRUE(Contains(output, "Player is already running")) << output;
    EXPECT_FALSE(Contains(output, kGraphicsUp)) << output;
    kill(first.pid, SIGTERM);
    EXPECT_EQ(Wait(first), 0);
    // Once the first has ended, the lock is free again.
    const Run again = Start({"-batchmode", "-nographics", "-single-instance", "-nolog"});
    EXPECT_TRUE(WaitForText(again.outputPath, kGraphicsUp)) << ReadFile(again.outputPath);
    kill(again.pid, SIGTERM);
    EXPECT_EQ(Wait(again), 0);
}

TEST_F(PlayerRunTest, TheBootConfigKeyAsksForASingleInstanceToo)
{
    const std::string data = UseBuiltData();
    ReplaceDataFile(data + "/boot.config", "scripting-runtime-version=latest\nsingle-instance=\n");
    const Run first = Start({"-batchmode", "-nographics", "-nolog"});
    ASSERT_TRUE(WaitForText(first.outputPath, kGraphicsUp)) << ReadFile(first.outputPath);
    const auto [status, output] = RunToEnd({"-batchmode", "-nographics", "-nolog"});
    EXPECT_EQ(status, 0) << output;
    EXPECT_TRUE(Contains(output, "Player is already running")) << output;
    kill(first.pid, SIGTERM);
    EXPECT_EQ(Wait(first), 0);
}

TEST_F(PlayerRunTest, DebugAllocatorServesAWholeRun)
{
    if (RunsOnTheSystemHeap())
    {
        GTEST_SKIP() << "every label is served by the system heap in this run";
    }
    UseBuiltData();
    for (const char* option : {"-debugallocator", "-DebugAllocator 1"})
    {
        SCOPED_TRACE(option);
        std::vector<std::string> arguments = {"-batchmode", "-nographics", "-nolog"};
        std::istringstream words(option);
        for (std::string word; words >> word;)
            arguments.push_back(word);
        const Run run = Start(arguments);
        ASSERT_TRUE(WaitForText(run.outputPath, kGraphicsUp)) << ReadFile(run.outputPath);
        kill(run.pid, SIGTERM);
        EXPECT_EQ(Wait(run), 0) << ReadFile(run.outputPath);
    }
}
} // namespace
