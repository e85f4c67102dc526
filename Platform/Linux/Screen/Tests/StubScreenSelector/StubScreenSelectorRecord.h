#pragma once
/* What the stand-in configuration dialog library keeps of what the player handed it; the library
 * exports one as "g_StubScreenSelector". Plain C, shared by the library and its tests. */

typedef struct StubScreenSelectorRecord
{
    void* callbacks[11];
    int setupCalls;
    int windowCalls;
    void* library;
    char title[256];
    char iconPath[1024];
    char bannerPath[1024];
} StubScreenSelectorRecord;
