// The player's entry point: the command line and "boot.config", the single-instance lock, the
// engine brought up without and then with graphics, the first window and renderer, the frame loop
// until a quit is confirmed, and an exit status for every way the start can end.
//
// Exit statuses: 0 after a normal quit and when another player of the game holds the lock; 1 for
// a missing executable path or data folder, a failed engine start, a renderer that cannot be used
// or data too old to read; 255 when the screen cannot be set up.

#include <SDL2/SDL.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "Platform/Linux/Services/FileLock.h"
#include "Platform/Linux/Services/NativePlugins.h"
#include "Platform/Linux/Services/PreferencesFolder.h"
#include "Runtime/BaseClasses/BootConfig.h"
#include "Runtime/GfxDevice/GfxDeviceCreation.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogFile.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/DataFolder.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/PlayerApplicationState.h"
#include "Runtime/Player/PlayerEventSource.h"
#include "Runtime/Player/PlayerFrameLoop.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerSettingsAccess.h"
#include "Runtime/Player/PlayerStartupOptions.h"
#include "Runtime/Player/RuntimeStartup.h"
#include "Runtime/Time/TimeSource.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
enum ExitStatus : int
{
    kExitNormal = 0,
    kExitFailure = 1,
    kExitScreenFailure = 255,
};

// Until the window's event pump exists, the player handles the one event a headless run needs:
// SDL's quit event, which also stands for SIGINT and SIGTERM.
class QuitEventSource final : public PlayerEventSource
{
public:
    void PumpWindowEvents() override
    {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0)
            if (event.type == SDL_QUIT)
                m_QuitRequested = true;
    }
    bool IsQuitRequested() const override { return m_QuitRequested; }
    void SetQuitRequested(bool requested) override { m_QuitRequested = requested; }

private:
    bool m_QuitRequested = false;
};

void InitializeSDL()
{
    SDL_SetMainReady();
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0)
        LogPrintf("SDL could not start all of its parts: %s\n", SDL_GetError());
}

// The executable's own path: the kernel's record of it, else the first argument resolved against
// the working directory. Empty when neither gives one.
core::string FindExecutablePath(const char* firstArgument)
{
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length > 0 && static_cast<size_t>(length) < sizeof(buffer) - 1)
        return core::string(buffer, static_cast<size_t>(length));
    core::string path(firstArgument != nullptr ? firstArgument : "");
    if (path.empty() || IsAbsoluteFilePath(path))
        return path;
    char* workingDirectory = getcwd(nullptr, 0);
    if (workingDirectory == nullptr)
        return core::string();
    LogPrintf("Set current directory to %s\n", workingDirectory);
    const core::string joined = AppendPathName(core::string(workingDirectory), path);
    std::free(workingDirectory);
    return joined;
}

// The engine's own current directory is the executable's folder; the application path is the
// executable's.
bool StoreApplicationPath(const char* firstArgument)
{
    const core::string path = FindExecutablePath(firstArgument);
    if (path.empty())
    {
        LogPrintf("No path found\n");
        return false;
    }
    FileSystem::SetCurrentDirectory(DeleteLastPathNameComponent(path));
    LogPrintf("Found path: %s\n", path.c_str());
    FileSystem::SetApplicationFolder(path.c_str());
    return true;
}

void LoadBootConfig(const core::string& dataFolder, int argc, char** argv)
{
    const core::string path = AppendPathName(dataFolder, core::string("boot.config"));
    if (!InitBootConfig(path.c_str(), argv + 1, argc - 1))
        BootConfig::InitFromCommandLine(argv + 1, argc - 1);
}

// Held for the life of the process once taken.
FileLock* s_SingleInstanceLock = nullptr;

bool IsAnotherInstanceRunning(const core::string& dataFolder)
{
    if (s_SingleInstanceLock == nullptr)
        s_SingleInstanceLock = new FileLock(GetPreferencesFolder(), dataFolder);
    return s_SingleInstanceLock->IsLockedByAnotherInstance();
}

// Unless the options say otherwise, the log goes to "Player.log" in the player-prefs folder; with
// "nolog" it stays on standard output.
void ChooseLogFile(const PlayerStartupOptions& options)
{
    if (options.logFileGiven)
        return;
    if (options.noLog)
    {
        RedirectLogOutput(nullptr);
        return;
    }
    const core::string folder = GetPreferencesFolder();
    if (!folder.empty())
        RedirectLogOutput(AppendPathName(folder, core::string("Player.log")).c_str());
}

ScreenDefaults ScreenDefaultsOfPlayerSettings()
{
    ScreenDefaults defaults;
    if (const PlayerSettings* settings = GetPlayerSettingsPtr())
    {
        defaults.width = settings->defaultScreenWidth;
        defaults.height = settings->defaultScreenHeight;
        defaults.fullscreen = settings->defaultIsFullScreen;
        defaults.nativeResolution = settings->defaultIsNativeResolution;
    }
    return defaults;
}

// The window of the player. This build has no window layer yet: without "nographics" the screen
// cannot be set up.
bool InitializeScreen(const PlayerStartupOptions&, const ScreenSetup&)
{
    return false;
}

// The forced renderer alone, else the build's graphics interfaces in order.
bool ChooseRenderer(void* window)
{
    const int forced = GetForcedGfxRenderer();
    if (forced != -1)
    {
        if (IsRendererSupported(forced, GetForcedGLContextLevel(), window))
            return true;
        ErrorString(FormatString("Forced renderer %d is not supported, exiting", forced).c_str());
        return false;
    }
    const BuildSettings* build = GetBuildSettingsPtr();
    if (build == nullptr)
        return true;
    for (std::int32_t renderer : build->m_GraphicsAPIs)
        if (IsRendererSupported(renderer, GetForcedGLContextLevel(), window))
            return true;
    ErrorString("No supported renderers found, exiting");
    return false;
}

// Once the engine is up, a failed start takes it down again before the runtime's clean-up.
int EndStartedEngine(int status)
{
    CleanupEngine();
    ShutdownEngineServices();
    return status;
}

// Start-up from the engine's initialisation to the end of the frame loop.
int RunEngine(const PlayerStartupOptions& options, const core::string& dataFolder)
{
    PreloadNativePlugins();
    if (!PlayerInitEngineNoGraphics(dataFolder, dataFolder))
    {
        LogPrintf("Failed to initialize player\n");
        return EndStartedEngine(kExitFailure);
    }
    PlayerPrefs::Sync();
    ChooseLogFile(options);
    const ScreenSetup screen = ChooseInitialScreen(options, ScreenDefaultsOfPlayerSettings());
    if (!options.noGraphics)
    {
        if (!InitializeScreen(options, screen))
        {
            LogPrintf("Failed to initialize ScreenManager\n");
            return EndStartedEngine(kExitScreenFailure);
        }
        if (!ChooseRenderer(nullptr))
            return EndStartedEngine(kExitFailure);
    }
    if (!PlayerInitEngineGraphics(options.batchMode))
    {
        LogPrintf("Failed to initialize player\n");
        return EndStartedEngine(kExitFailure);
    }
    // The first scene comes with the scene manager; the game hears that it runs and has focus.
    SendInitialApplicationMessages();
    PlayerFrameLoop loop(options.batchMode, &PlayerQuit);
    loop.Run();
    // A quit requested before an iteration ends the loop without the quit sequence, which would
    // have taken the engine down.
    if (!loop.HasShutDownEngine())
        return EndStartedEngine(kExitNormal);
    return kExitNormal;
}

int RunPlayer(int argc, char** argv)
{
    PlayerPrefs::UsePreferencesFolder();
    PlayerStartupOptions options;
    options.batchMode = IsBatchmode();
    ReadScreenOptions(options);
    ReadPlayerOptions(options);
    ParseGfxDeviceOptions();
    if (!StoreApplicationPath(argc > 0 ? argv[0] : nullptr))
        return kExitFailure;

    const core::string dataFolder = GetDataFolder();
    LoadBootConfig(dataFolder, argc, argv);
    options.singleInstance = options.singleInstance || BootConfig::HasKey("single-instance");
    if (options.singleInstance && IsAnotherInstanceRunning(dataFolder))
    {
        ErrorString("Player is already running");
        return kExitNormal;
    }
    if (options.noGraphics)
        SetForcedGfxRenderer(kGfxRendererNull);
    if (dataFolder.empty())
    {
        LogPrintf("There is no data folder\n");
        return kExitFailure;
    }
    return RunEngine(options, dataFolder);
}
} // namespace

int main(int argc, char** argv)
{
    ParseCommandLine(argc, argv);
    InitializeRuntime();
    // The first reading fixes the origin of the start-up clock.
    TimeSinceStartup();
    InitializeSDL();
    QuitEventSource events;
    SetPlayerEventSource(&events);
    const int status = RunPlayer(argc, argv);
    SetPlayerEventSource(nullptr);
    SDL_Quit();
    if (status == kExitNormal)
        PlayerPrefs::Sync();
    CleanupRuntime();
    return status;
}
