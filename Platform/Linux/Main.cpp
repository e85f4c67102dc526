// The player's entry point: the command line and "boot.config", the single-instance lock, the
// scripting runtime started from the data folder, the engine brought up without and then with
// graphics, the first window and renderer, the frame loop until a quit is confirmed, and an exit
// status for every way the start can end.
//
// Exit statuses: 0 after a normal quit and when another player of the game holds the lock; 1 for
// a missing executable path or data folder, a scripting runtime that cannot be loaded or started,
// a failed engine start (game scripts that did not load among its causes), a renderer that cannot
// be used, data too old to read or a first level that cannot be read; 255 when the screen cannot
// be set up.

#include <SDL2/SDL.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "Platform/Linux/Input/PointerState.h"
#include "Platform/Linux/Input/WindowEventPump.h"
#include "Platform/Linux/Screen/ScreenManagerLinux.h"
#include "Platform/Linux/Screen/ScreenSelector.h"
#include "Platform/Linux/Services/FileLock.h"
#include "Platform/Linux/Services/MonoInstallFolder.h"
#include "Platform/Linux/Services/NativePlugins.h"
#include "Platform/Linux/Services/PreferencesFolder.h"
#include "Platform/Linux/Window/DisplayWindowContext.h"
#include "Platform/Linux/Window/GraphicsContextRegistry.h"
#include "Platform/Linux/Window/SDLLifetime.h"
#include "Platform/Linux/Window/SDLWindows.h"
#include "Platform/Linux/Window/ScopedDeviceOwnership.h"
#include "Runtime/BaseClasses/BootConfig.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCreation.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogFile.h"
#include "Runtime/Mono/MonoRuntimeInitialization.h"
#include "Runtime/Mono/ScriptingRuntimeVersion.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/DataFolder.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/PlayerApplicationState.h"
#include "Runtime/Player/PlayerEventSource.h"
#include "Runtime/Player/PlayerFrameLoop.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Player/PlayerQuit.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerSettingsAccess.h"
#include "Runtime/Player/PlayerStartupOptions.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/RuntimeStartup.h"
#include "Runtime/Player/SceneLoadCleanup.h"
#include "Runtime/Player/ScriptBindingPlayerServices.h"
#include "Runtime/Player/SplashScreen.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"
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

ScreenManagerLinux* GetLinuxScreenManager()
{
    return static_cast<ScreenManagerLinux*>(GetScreenManagerPtr());
}

// The main window, at the size the settings, prefs and options chose.
bool InitializeScreen(const PlayerStartupOptions& options, const ScreenSetup& screen)
{
    ScreenManagerLinux* manager = GetLinuxScreenManager();
    if (manager == nullptr ||
        !manager->CreateMainWindow(options.batchMode, screen.width, screen.height, screen.fullscreen,
                                   screen.monitor, options.popupWindow))
        return false;
    SetMainWindow(manager->GetWindow());
    return true;
}

// How the renderer test makes the master OpenGL context of the window.
bool CreateMasterContext(void* window, int level)
{
    CreateMasterGraphicsContext(level, static_cast<SDL_Window*>(window));
    return HasMasterGraphicsContext() && IsGraphicsContextValid();
}

// The OpenGL context the frames are drawn with, its swap interval from the quality level.
void SetUpMainContext()
{
    ScopedDeviceOwnership ownership;
    SetCurrentGraphicsContext(GetMasterGraphicsContext());
    ActivateCurrentGraphicsContext();
    const QualitySettings* quality = GetQualitySettingsPtr();
    int vSyncCount = quality != nullptr ? quality->GetCurrent().vSyncCount : 0;
    if (vSyncCount > GetGraphicsCaps()->maxVSyncCount)
        vSyncCount = GetGraphicsCaps()->maxVSyncCount;
    LogPrintf("Default vsync count %d\n", vSyncCount);
    SetVSyncCount(GetCurrentGraphicsContext(), vSyncCount);
}

// The window's first mode, then the quality level the options asked for.
void ApplyInitialScreen(const PlayerStartupOptions& options, const ScreenSetup& screen)
{
    ScreenManagerLinux* manager = GetLinuxScreenManager();
    if (options.batchMode || options.noGraphics)
    {
        manager->InitializeWithoutWindow();
        return;
    }
    if (GetCurrentGfxDevice()->GetRenderer() == kGfxRendererOpenGLCore)
        SetUpMainContext();
    if (!manager->SetResolutionImmediate(screen.width, screen.height, screen.fullscreen, 0))
        manager->SetResolutionImmediate(1024, 768, false, 0);
    if (options.screenQuality >= 0)
        if (QualitySettings* quality = GetQualitySettingsPtr())
            quality->SetQualityLevel(options.screenQuality, true);
}

// Behind the splash screen the first scene loads in the background and is held back until the
// splash fades out; without it the scene loads at once and the game hears that it runs and has
// focus. False when the scene loaded at once from a level file that could not be read: the game
// would run without its first level.
bool StartFirstScene(bool batchMode, SplashScreen& splash, PlayerFrameLoop& loop)
{
    if (batchMode || !splash.IsEnabled())
    {
        bool levelUnreadable = false;
        BeginFirstSceneLoad(false, &levelUnreadable);
        if (levelUnreadable)
        {
            LogPrintf("The first scene's level file could not be read, quitting player!\n");
            return false;
        }
        SendInitialApplicationMessages();
        return true;
    }
    if (LoadSceneOperation* firstScene = BeginFirstSceneLoad(true))
    {
        firstScene->SetAllowSceneActivation(false);
        splash.Begin();
        loop.ShowSplashScreen(splash, firstScene);
    }
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetAllowCursorLock(true);
    return true;
}

// The scripting runtime the boot options chose, from the data folder: the game's assemblies and
// the class libraries in "Managed", the runtime's configuration in its folder's "etc". The script
// API's internal calls are registered while it starts.
bool StartScriptingRuntime(const core::string& dataFolder, int argc, char** argv)
{
    InstallScriptBindings();
    InstallScriptBindingPlayerServices();
    GetScriptingRuntimeVersion();
    const MonoInstallFolder install = GetMonoInstallFolder(dataFolder, IsLatestScriptingRuntime());
    MonoRuntimeFolders folders;
    folders.assemblyFolders.push_back(AppendPathName(dataFolder, core::string("Managed")));
    folders.configFolder = install.monoFolder + "/etc";
    folders.nativeLibraryFolder = GetMonoRuntimeFolder();
    return LoadMono(folders, install.libraryPath, argc, argv, nullptr);
}

// Once the engine is up, a failed start takes it down again before the runtime's clean-up.
int EndStartedEngine(int status)
{
    CleanupEngine();
    CleanupMono();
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
    if (!options.batchMode && !options.noGraphics)
        ShowScreenSelector(dataFolder);
    const ScreenSetup screen = ChooseInitialScreen(options, ScreenDefaultsOfPlayerSettings(), GetNumDisplays());
    if (!options.noGraphics)
    {
        if (!InitializeScreen(options, screen))
        {
            LogPrintf("Failed to initialize ScreenManager\n");
            return EndStartedEngine(kExitScreenFailure);
        }
        if (!ChoosePlayerRenderer(GetMainWindow()))
            return EndStartedEngine(kExitFailure);
    }
    if (!PlayerInitEngineGraphics(options.batchMode))
    {
        LogPrintf("Failed to initialize player\n");
        return EndStartedEngine(kExitFailure);
    }
    ApplyInitialScreen(options, screen);
    SplashScreen splash;
    PlayerFrameLoop loop(options.batchMode, &PlayerQuit);
    if (!StartFirstScene(options.batchMode, splash, loop))
        return EndStartedEngine(kExitFailure);
    if (SDL_Window* window = GetMainWindow())
        RaiseMainWindow(window);
    loop.Run();
    // A quit requested before an iteration ends the loop without the quit sequence, which would
    // have taken the engine down.
    if (!loop.HasShutDownEngine())
        return EndStartedEngine(kExitNormal);
    return kExitNormal;
}

int RunPlayer(int argc, char** argv)
{
    PlayerStartupOptions options;
    options.batchMode = IsBatchmode();
    ReadScreenOptions(options);
    ReadPlayerOptions(options);
    if (!StoreApplicationPath(argc > 0 ? argv[0] : nullptr))
        return kExitFailure;

    const core::string dataFolder = GetDataFolder();
    LoadBootConfig(dataFolder, argc, argv);
    // The renderer options may come from "boot.config" as well as from the command line.
    ParseGfxDeviceOptions();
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
    if (!StartScriptingRuntime(dataFolder, argc, argv))
    {
        LogPrintf("Failed to load mono\n");
        return kExitFailure;
    }
    return RunEngine(options, dataFolder);
}

void InstallWindowLayer()
{
    InstallGLPlatformServices();
    InstallGLDisplayServices();
    SetCreateMasterGLContextFunction(&CreateMasterContext);
    EnginePlatformHooks hooks;
    hooks.createScreenManager = &CreateScreenManager;
    hooks.disableGraphicsContexts = &SetGLContextsDisabled;
    hooks.destroyScreenManager = &DestroyScreenManager;
    hooks.destroyGraphicsContexts = &DestroyMasterGraphicsContext;
    SetEnginePlatformHooks(hooks);
}
} // namespace

int main(int argc, char** argv)
{
    ParseCommandLine(argc, argv);
    InitializeRuntime();
    // The first reading fixes the origin of the start-up clock.
    TimeSinceStartup();
    InitializeSDL(false);
    ResetMouseState();
    InstallWindowLayer();
    WindowEventSource events;
    SetPlayerEventSource(&events);
    const int status = RunPlayer(argc, argv);
    SetPlayerEventSource(nullptr);
    ShutdownSDL();
    if (status == kExitNormal)
        PlayerPrefs::Sync();
    CleanupRuntime();
    return status;
}
