#pragma once
// VRModuleInterface: what a loaded VR device offers the rest of the engine through the module
// interface pointer (ModuleInterfaces.h), which the VR device loader sets while a device is loaded
// and clears when it is unloaded; null means no VR device. Main thread.

class VRModuleInterface
{
public:
    virtual ~VRModuleInterface() = default;

    // Makes the device release and re-create its eye render textures at its next before-render
    // step (after the back buffer's antialiasing or synchronisation changed).
    virtual void InvalidateEyeTextures() = 0;
    // Whether the device draws the splash screen itself, so that the player's own is not drawn.
    virtual bool ShowsSplashScreen() const = 0;
};
