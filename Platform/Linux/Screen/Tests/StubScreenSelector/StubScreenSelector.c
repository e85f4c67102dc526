/* A stand-in for a game's configuration dialog library: it keeps what the player hands it, so a
 * test can call the player's callbacks through the pointers the library received, in the order
 * the library received them. Built without "LoadScreenSelectorWindow" when
 * STUB_WITHOUT_WINDOW_ENTRY is defined. */

#include <stdbool.h>
#include <stddef.h>
#include <string.h>

#include "StubScreenSelectorRecord.h"


StubScreenSelectorRecord g_StubScreenSelector;

void SetupMoxelCallbacks(void* getInputInfo, void* captureInput, void* getResolutionList, void* getScreenSettings,
                         void* setScreenSettings, void* getQualityNames, void* getQualityLevel,
                         void* setQualityLevel, void* getDisplayNames, void* getSelectedDisplay,
                         void* setSelectedDisplay)
{
    void* received[11] = {getInputInfo,    captureInput,    getResolutionList, getScreenSettings,
                          setScreenSettings, getQualityNames, getQualityLevel,   setQualityLevel,
                          getDisplayNames, getSelectedDisplay, setSelectedDisplay};
    memcpy(g_StubScreenSelector.callbacks, received, sizeof(received));
    ++g_StubScreenSelector.setupCalls;
}

#ifndef STUB_WITHOUT_WINDOW_ENTRY
static void CopyText(char* destination, size_t capacity, const char* text)
{
    strncpy(destination, text != NULL ? text : "", capacity - 1);
    destination[capacity - 1] = '\0';
}

void LoadScreenSelectorWindow(void* library, const char* title, const char* iconPath, const char* bannerPath)
{
    g_StubScreenSelector.library = library;
    CopyText(g_StubScreenSelector.title, sizeof(g_StubScreenSelector.title), title);
    CopyText(g_StubScreenSelector.iconPath, sizeof(g_StubScreenSelector.iconPath), iconPath);
    CopyText(g_StubScreenSelector.bannerPath, sizeof(g_StubScreenSelector.bannerPath), bannerPath);
    ++g_StubScreenSelector.windowCalls;
}
#endif
