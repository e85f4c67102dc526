#include "Runtime/Player/PlayerStartupOptions.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "Runtime/GfxDevice/GfxDeviceCreation.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogFile.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerSettingsAccess.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr const char kFullscreenPref[] = "Screenmanager Is Fullscreen mode";
constexpr const char kWidthPref[] = "Screenmanager Resolution Width";
constexpr const char kHeightPref[] = "Screenmanager Resolution Height";
constexpr const char kMonitorPref[] = "MoxelSelectMonitor";

constexpr const char* kQualityNames[] = {"fastest", "fast", "simple", "good", "beautiful", "fantastic"};

// Sizes under these are ignored.
constexpr int kSmallestScreenWidth = 300;
constexpr int kSmallestScreenHeight = 200;

core::string LowerAscii(const core::string& text)
{
    core::string lower(text);
    for (size_t i = 0; i < lower.size(); ++i)
        if (lower[i] >= 'A' && lower[i] <= 'Z')
            lower[i] = static_cast<char>(lower[i] - 'A' + 'a');
    return lower;
}

void OpenCleanedLog()
{
    const core::string path = GetCommandLineOptionValue("cleanedLogFile");
    if (FILE* cleanedLog = std::fopen(path.c_str(), "w"))
        AddCleanedLogFile(cleanedLog);
}
} // namespace

int ReadOptionInteger(const core::string& text)
{
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

int ParseScreenQualityOption(const core::string& text)
{
    const core::string lower = LowerAscii(text);
    for (int level = 0; level < static_cast<int>(sizeof(kQualityNames) / sizeof(kQualityNames[0])); ++level)
        if (lower == kQualityNames[level])
            return level;
    const int number = ReadOptionInteger(text);
    return number >= 0 ? number : -1;
}

void ReadScreenOptions(PlayerStartupOptions& options)
{
    const core::string fullscreen = GetCommandLineOptionValue("screen-fullscreen");
    const core::string width = GetCommandLineOptionValue("screen-width");
    const core::string height = GetCommandLineOptionValue("screen-height");
    const core::string quality = GetCommandLineOptionValue("screen-quality");
    const core::string monitor = GetCommandLineOptionValue("monitor");
    if (!fullscreen.empty())
    {
        options.screenFullscreen = ReadOptionInteger(fullscreen);
        PlayerPrefs::SetInt(core::string(kFullscreenPref), options.screenFullscreen);
    }
    if (!width.empty() && ReadOptionInteger(width) >= kSmallestScreenWidth)
        options.screenWidth = ReadOptionInteger(width);
    if (!height.empty() && ReadOptionInteger(height) >= kSmallestScreenHeight)
        options.screenHeight = ReadOptionInteger(height);
    if (!quality.empty())
        options.screenQuality = ParseScreenQualityOption(quality);
    // Counted from 1 on the command line; the screen manager checks it against the displays.
    if (!monitor.empty())
    {
        const int number = ReadOptionInteger(monitor);
        options.screenMonitor = number >= 1 ? number - 1 : -1;
    }
}

void ReadPlayerOptions(PlayerStartupOptions& options)
{
    if (HasCommandLineArgument("nographics"))
    {
        options.noGraphics = true;
        options.batchMode = true;
    }
    options.singleInstance = HasCommandLineArgument("single-instance");
    options.noLog = HasCommandLineArgument("nolog");
    if (HasCommandLineArgument("logfile"))
    {
        options.logFileGiven = true;
        RedirectLogOutput(GetCommandLineOptionValue("logfile").c_str());
    }
    if (HasCommandLineArgument("cleanedLogFile"))
        OpenCleanedLog();
    options.popupWindow = HasCommandLineArgument("popupwindow");
}

ScreenSetup ChooseInitialScreen(const PlayerStartupOptions& options, const ScreenDefaults& defaults,
                                int displayCount)
{
    ScreenSetup screen;
    screen.fullscreen = PlayerPrefs::GetInt(core::string(kFullscreenPref), defaults.fullscreen ? 1 : 0) != 0;
    const bool native = screen.fullscreen && defaults.nativeResolution;
    screen.width = PlayerPrefs::GetInt(core::string(kWidthPref), defaults.width);
    screen.height = PlayerPrefs::GetInt(core::string(kHeightPref), defaults.height);
    screen.monitor = PlayerPrefs::GetInt(core::string(kMonitorPref), -1);
    if (options.screenFullscreen >= 0)
        screen.fullscreen = options.screenFullscreen != 0;
    if (options.screenWidth > 0)
        screen.width = options.screenWidth;
    if (options.screenHeight > 0)
        screen.height = options.screenHeight;
    if (options.screenMonitor >= 0)
        screen.monitor = options.screenMonitor;
    if (screen.monitor >= displayCount || screen.monitor < -1)
        screen.monitor = -1;
    const bool sizeStored =
        PlayerPrefs::HasKey(core::string(kWidthPref)) && PlayerPrefs::HasKey(core::string(kHeightPref));
    if (native && !sizeStored && options.screenWidth < 0 && options.screenHeight < 0)
    {
        screen.width = -1;
        screen.height = -1;
        screen.fullscreen = true;
    }
    PlayerPrefs::SetInt(core::string(kWidthPref), screen.width);
    PlayerPrefs::SetInt(core::string(kHeightPref), screen.height);
    PlayerPrefs::SetInt(core::string(kFullscreenPref), screen.fullscreen ? 1 : 0);
    PlayerPrefs::SetInt(core::string(kMonitorPref), screen.monitor);
    return screen;
}

bool ChoosePlayerRenderer(void* window)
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
