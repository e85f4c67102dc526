#pragma once
// The two lists through which modules keep objects of the graphics device: the create callbacks
// run once the main device is made, current and its capabilities known; the destroy callbacks run
// before it is destroyed, while it is still current. Modules append in their class start-up and
// remove their entries at shutdown. Main thread.

#include "Runtime/Core/Callbacks/CallbackArray.h"

CallbackArray<>& GetGfxDeviceCreateCallbacks();
CallbackArray<>& GetGfxDeviceDestroyCallbacks();

// What the device asks of the layers above when its rendering context was recreated: the textures
// module uploads every texture again, the render textures release their surfaces. Installed at
// start-up; an entry left null does nothing.
struct GfxContextChangeHooks
{
    void (*reloadTextures)() = nullptr;
    void (*releaseRenderTextures)() = nullptr;
};
GfxContextChangeHooks& GetGfxContextChangeHooks();

// The screen manager's window size, which the device's record of the back buffer follows. The
// screen manager installs it with itself and removes it when it goes; false without one.
using GfxScreenSizeQuery = bool (*)(int& width, int& height);
void SetGfxScreenSizeQuery(GfxScreenSizeQuery query);
bool QueryGfxScreenSize(int& width, int& height);
