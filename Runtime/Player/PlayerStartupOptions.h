#pragma once
// The options that the player's entry point applies itself, and the window size it asks for. The
// screen options give a size only when it is usable (a width above 299, a height above 199), a
// quality level by name or number, a monitor counted from 1 on the command line; the first window
// then comes from the player settings, the player prefs and those options, and is written back to
// the prefs. Main thread, during start-up.

#include "Runtime/Core/Containers/String.h"

struct PlayerStartupOptions
{
    bool batchMode = false;
    bool noGraphics = false;
    bool singleInstance = false;
    bool noLog = false;
    bool logFileGiven = false;
    bool popupWindow = false;
    // -1 where the option was not given or not usable.
    int screenFullscreen = -1;
    int screenWidth = -1;
    int screenHeight = -1;
    int screenMonitor = -1;
    int screenQuality = -1;
};

// The leading decimal number of the text like strtol, 0 when there is none; values beyond the int
// range are held at its ends.
int ReadOptionInteger(const core::string& text);
// "fastest" 0 ... "fantastic" 5 (ASCII case ignored), else the number; -1 for a negative one.
int ParseScreenQualityOption(const core::string& text);

// "screen-fullscreen" (also written to the fullscreen pref at once), "screen-width",
// "screen-height", "screen-quality" and "monitor", in that order.
void ReadScreenOptions(PlayerStartupOptions& options);
// "nographics", "single-instance", "nolog" and "popupwindow"; "logfile" and "cleanedLogFile" are
// acted on at once (the log redirected, the cleaned log opened).
void ReadPlayerOptions(PlayerStartupOptions& options);

// What the player settings say about the first window.
struct ScreenDefaults
{
    int width = 1024;
    int height = 768;
    bool fullscreen = true;
    bool nativeResolution = true;
};

// The first window's size and mode from the player settings, or the defaults above without them.
ScreenDefaults ScreenDefaultsOfPlayerSettings();

struct ScreenSetup
{
    int width;
    int height;
    bool fullscreen;
    int monitor;
};

// The prefs with the settings' defaults, then the options over them; with the native resolution,
// a fullscreen window and no stored or asked size, -1 x -1 (the desktop's size). A monitor beyond
// the machine's displayCount displays (stored or asked) becomes -1, the primary display, so that
// a monitor unplugged since is not kept. The four values are written back to the prefs.
ScreenSetup ChooseInitialScreen(const PlayerStartupOptions& options, const ScreenDefaults& defaults,
                                int displayCount);

// Whether the player can render into the window: the forced renderer alone ("Forced renderer %d is
// not supported, exiting" when it cannot), else the first of the build settings' graphics
// interfaces that can ("No supported renderers found, exiting" when none); without build settings
// nothing is tried and the answer is yes.
bool ChoosePlayerRenderer(void* window);
