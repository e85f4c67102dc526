// Runs the player executable as a user would, each run in a folder and home of its own, and checks
// what it reports, what it writes and how it ends.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Utilities/BuildVersion.h"
#include "Tests/Support/BuildConfiguration.h"
#include "Tests/Support/DriverLeakSuppressions.h"
#include "Tests/Support/XvfbServer.h"

extern char** environ;

namespace
{
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A folder of its own holding a link to the player (so that it finds its data folder beside the
// link, or none) and a home folder for its per-user files.
class PlayerRunTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/moxel-player-run-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;
        m_Home = m_Folder + "/home";
        ASSERT_EQ(mkdir(m_Home.c_str(), 0700), 0);
        m_Player = m_Folder + "/Game.x86_64";
        ASSERT_EQ(link(MOXEL_PLAYER_PATH, m_Player.c_str()), 0)
            << "the test folder must be on the build's disk";
    }

    void TearDown() override
    {
        const std::string command = "rm -rf '" + m_Folder + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    // The game's data folder beside the link: the build's data, linked file by file.
    std::string UseBuiltData()
    {
        const std::string data = m_Folder + "/Game_Data";
        const std::string command = "cp -rl '" + std::string(MOXEL_PLAYER_DATA_FOLDER) + "' '" + data + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return data;
    }

    // Replaces a file of a data folder made by UseBuiltData, whose files are links to the build's.
    static void ReplaceDataFile(const std::string& path, const std::string& contents)
    {
        unlink(path.c_str());
        std::ofstream(path, std::ios::binary) << contents;
    }

    std::string WriteDriverSuppressions() const
    {
        const std::string path = m_Folder + "/driver-leaks.supp";
        // The scripting runtime keeps blocks of its own past its clean-up, as the drivers do.
        std::ofstream(path) << MOXEL_DRIVER_LEAK_SUPPRESSIONS "leak:libxcb\nleak:libmonosgen-2.0.so\n";
        return path;
    }

    std::string PrefsFolder() const { return m_Home + "/.config/moxel3d/Moxel/MoxelPlayer"; }

    struct Run
    {
        pid_t pid = -1;
        std::string outputPath;
    };

    Run Start(const std::vector<std::string>& arguments,
              const std::map<std::string, std::string>& extraEnv = {})
    {
        Run run;
        run.outputPath = m_Folder + "/output-" + std::to_string(m_Runs++) + ".txt";
        std::vector<std::string> words = {m_Player};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        std::map<std::string, std::string> environment = {{"HOME", m_Home},
                                                          {"SDL_VIDEODRIVER", "dummy"},
                                                          {"SDL_AUDIODRIVER", "dummy"},
                                                          {"PATH", "/usr/bin:/bin"}};
        // Mesa, SDL and the X libraries keep blocks until the process ends.
        environment["LSAN_OPTIONS"] = "suppressions=" + WriteDriverSuppressions() + ":print_suppressions=0";
        for (const auto& [name, value] : extraEnv)
            environment[name] = value;
        std::vector<std::string> variables;
        for (const auto& [name, value] : environment)
            variables.push_back(name + "=" + value);
        // The sanitizers' settings and the heap routing of the test itself, and nothing else of
        // its environment.
        for (char** entry = environ; *entry != nullptr; ++entry)
            for (const char* kept : {"ASAN_OPTIONS=", "UBSAN_OPTIONS=", "MOXEL_SYSTEM_HEAP_ALLOCATOR="})
                if (std::string(*entry).rfind(kept, 0) == 0)
                    variables.push_back(*entry);
        std::vector<char*> envp;
        for (std::string& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, run.outputPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        EXPECT_EQ(posix_spawn(&run.pid, m_Player.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        return run;
    }

    // The exit status, or -1 when the player did not exit within the time (it is then killed).
    static int Wait(const Run& run, int seconds = 60)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        while (waitpid(run.pid, &status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                kill(run.pid, SIGKILL);
                waitpid(run.pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Waits until the file holds the text (the player reached that point of its start).
    static bool WaitForText(const std::string& path, const std::string& text, int seconds = 60)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (Contains(ReadFile(path), text))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Runs to the end and gives the status and everything printed.
    std::pair<int, std::string> RunToEnd(const std::vector<std::string>& arguments,
                                         const std::map<std::string, std::string>& extraEnv = {})
    {
        const Run run = Start(arguments, extraEnv);
        const int status = Wait(run);
        return {status, ReadFile(run.outputPath)};
    }

    std::string m_Folder;
    std::string m_Home;
    std::string m_Player;
    int m_Runs = 0;
};

// The colour at the centre of the X server's screen, as 0xRRGGBB; -1 when it cannot be read.
long ScreenCentrePixel(Display* display)
{
    const int screen = DefaultScreen(display);
    XImage* image = XGetImage(display, RootWindow(display, screen), DisplayWidth(display, screen) / 2,
                              DisplayHeight(display, screen) / 2, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return -1;
    const long pixel = static_cast<long>(XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return pixel;
}

// Waits until the screen's centre shows the colour; the last colour seen otherwise.
long WaitForScreenCentre(const std::string& displayName, long colour, int seconds = 60)
{
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    long pixel = -1;
    while (std::chrono::steady_clock::now() < deadline)
    {
        pixel = ScreenCentrePixel(display);
        if (pixel == colour)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XCloseDisplay(display);
    return pixel;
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
    UseBuiltData();
    const Run run = Start({}, {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", server.Display()}});
    const std::string log = PrefsFolder() + "/Player.log";
    ASSERT_TRUE(WaitForText(log, "Default vsync count ")) << ReadFile(run.outputPath) << ReadFile(log);
    // The splash screen the build's player settings ask for is presented in the window: its
    // background is the settings' default colour (35, 31, 32), dark enough to need no darkening
    // under the white logo style.
    EXPECT_EQ(WaitForScreenCentre(server.Display(), 0x231F20), 0x231F20) << ReadFile(log);
    ASSERT_EQ(kill(run.pid, SIGTERM), 0);
    EXPECT_EQ(Wait(run), 0) << ReadFile(log);
    const std::string text = ReadFile(log);
    EXPECT_FALSE(Contains(text, "Forcing GfxDevice")) << "the build's list chose the renderer";
    EXPECT_TRUE(Contains(text, "OpenGL")) << text;
    // This build has no Vulkan device: forced, it cannot be used with the window.
    const auto [status, output] =
        RunToEnd({"-force-vulkan"}, {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", server.Display()}});
    EXPECT_EQ(status, 1) << output;
    const std::string forcedLog = ReadFile(log);
    EXPECT_TRUE(Contains(forcedLog, "Forced renderer 21 is not supported, exiting")) << forcedLog;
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
