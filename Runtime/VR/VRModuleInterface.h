#pragma once
// VRModuleInterface: what a loaded VR device offers the rest of the engine through the module
// interface pointer (ModuleInterfaces.h), which the VR device loader sets while a device is loaded
// and clears when it is unloaded; null means no VR device. A loaded device that is not active
// (not started, or stopped) answers every question below as if it did nothing itself: false,
// and true for CanChangePause. Main thread.

class VRModuleInterface
{
public:
    virtual ~VRModuleInterface() = default;

    // Makes the device release and re-create its eye render textures at its next before-render
    // step (after the back buffer's antialiasing or synchronisation changed).
    virtual void InvalidateEyeTextures() = 0;
    // Whether the device draws the splash screen itself, so that the player's own is not drawn.
    virtual bool ShowsSplashScreen() const = 0;

    // Whether the device holds the frame rate itself, so that the player's first loop step does
    // not wait for a target rate.
    virtual bool PacesFrames() const = 0;
    // Whether the device shows the frames itself, so that the player never presents its back
    // buffer.
    virtual bool PresentsFrames() const = 0;
    // Whether the device asks to keep the game running while the window is not focused; the
    // player then runs in the background whatever its setting says.
    virtual bool KeepsRunningInBackground() const = 0;
    // Asked before the player's pause state becomes newState (0 running, 1 pause requested,
    // 2 paused); false keeps the state as it is (a pause the device holds is not lifted while it
    // still asks for it).
    virtual bool CanChangePause(int newState) = 0;
    // Told once the player is paused (true) or running again (false).
    virtual void SetPaused(bool paused) = 0;
    // Whether the device shows its own splash screen while the first scene loads; the player then
    // calls CreateSplashScreen instead of loading the scene, and the splash screen loads it.
    virtual bool ShouldShowVRSplashScreen() = 0;
    virtual void CreateSplashScreen() = 0;
};
