#pragma once
// The optional start-up configuration dialog. It lives in a library the game ships in its data
// folder ("Plugins/x86_64/ScreenSelector.so"); the player opens it, hands its
// "SetupMoxelCallbacks" the eleven callbacks below (in that order) and calls its
// "LoadScreenSelectorWindow" (library handle, window title, icon path, banner path), which shows
// the dialog and returns when the user is done. What the user picks reaches the player only
// through the callbacks: screen size, mode, quality level and display go into the player prefs,
// input bindings into the input manager's axes and the prefs (InputConfiguration.h). A missing or
// broken library is logged and only skips the dialog. Main thread, before the graphics device.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"

// The list records handed to the library: begin, end and end of storage of an array the player
// owns and keeps until the runtime's clean-up; the library reads them and must not free them.
template <typename Element>
struct ScreenSelectorList
{
    Element* begin;
    Element* end;
    Element* storageEnd;
};

struct ScreenSelectorResolution
{
    std::int32_t width;
    std::int32_t height;
};

// The callbacks, plain C functions in the library's argument order.
struct ScreenSelectorCallbacks
{
    void (*getInputInfo)(int index, char* name, char* primary, char* secondary);
    bool (*captureInput)(int index, bool alternative);
    const ScreenSelectorList<ScreenSelectorResolution>* (*getResolutionList)(int displayIndex);
    void (*getScreenSettings)(int* width, int* height, bool* windowed);
    void (*setScreenSettings)(int width, int height, bool windowed);
    const ScreenSelectorList<char*>* (*getQualityNames)();
    int (*getQualityLevel)();
    void (*setQualityLevel)(int level);
    const ScreenSelectorList<char*>* (*getDisplayNames)();
    int (*getSelectedDisplay)();
    void (*setSelectedDisplay)(int display);
};

// Shows the dialog of the game in dataFolder when the player settings ask for it
// (displayResolutionDialog 1, or 2 with "show-screen-selector" on the command line), applying the
// stored input bindings first. Always true: the player starts with or without the dialog.
bool ShowScreenSelector(const core::string& dataFolder);
