#pragma once
// The list of displays as the player sees them: at most kMaxDisplays records filled once from
// SDL2 at engine initialisation (display 0 is the primary and always active; others become active
// once activated), read by the screen manager, the renderer and the script Display class. Plain
// globals of the main thread.

#include <cstdint>

constexpr int kMaxDisplays = 8;

struct DisplayInfo
{
    std::int32_t index = 0;
    std::int32_t deviceIndex = 0; // the index passed to the graphics device for this display
    std::int32_t systemWidth = 0;
    std::int32_t systemHeight = 0;
    std::int32_t renderingWidth = 0;
    std::int32_t renderingHeight = 0;
    std::int32_t systemX = 0;
    std::int32_t systemY = 0;
    std::int32_t renderingX = 0;
    std::int32_t renderingY = 0;
    char name[32] = {}; // at most 31 characters and the terminating NUL
    bool connected = false;
    bool active = false;
    bool primary = false;
};

// Fills the list from SDL's displays (at most 8); false, list empty, when the renderer options
// selected the null device.
bool BuildDisplayList();
int GetDisplayCount();
// The record, or null when index is not below the count.
const DisplayInfo* GetDisplayInfo(int index);
int GetMainDisplayIndex();
// True for display 0; for other listed displays their active flag; false otherwise.
bool IsDisplayActive(int index);
// The system size of a listed display; outputs untouched otherwise.
void GetDisplaySystemSize(int index, int& width, int& height);
// Display 0: the screen's size; other listed displays: their rendering size; outputs untouched
// otherwise.
void GetDisplayRenderingSize(int index, int& width, int& height);
// Switches the main window into multi-display mode and, for a display other than 0, asks the real
// graphics device to open it. False for an index that is not listed and connected.
bool ActivateDisplay(int index);
// Changing a display's parameters is not possible here: false.
bool SetDisplayParams(int index, bool fullscreen, int width, int height, int x, int y);
// No relative mouse positions on this platform: (0, 0) and false.
bool GetDisplayRelativeMousePosition(float inX, float inY, float& x, float& y);
// Empties the list (engine clean-up, tests).
void ClearDisplayList();
