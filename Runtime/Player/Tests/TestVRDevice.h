#pragma once
// A VR device for the player's tests: each answer is a field the test sets, and every call the
// player makes of it is counted or recorded. Publish it with SetVRModuleInterface and take it
// back after.

#include <vector>

#include "Runtime/VR/VRModuleInterface.h"

class TestVRDevice : public VRModuleInterface
{
public:
    void InvalidateEyeTextures() override { ++invalidations; }
    bool ShowsSplashScreen() const override { return false; }
    bool PacesFrames() const override { return pacesFrames; }
    bool PresentsFrames() const override { return presentsFrames; }
    bool KeepsRunningInBackground() const override { return keepsRunningInBackground; }
    bool CanChangePause(int newState) override
    {
        askedPauseStates.push_back(newState);
        return allowsPauseChanges;
    }
    void SetPaused(bool paused) override { toldPaused.push_back(paused); }
    bool ShouldShowVRSplashScreen() override { return showsOwnSplash; }
    void CreateSplashScreen() override { ++splashScreensCreated; }

    bool pacesFrames = false;
    bool presentsFrames = false;
    bool keepsRunningInBackground = false;
    bool allowsPauseChanges = true;
    bool showsOwnSplash = false;

    int invalidations = 0;
    int splashScreensCreated = 0;
    std::vector<int> askedPauseStates;
    std::vector<bool> toldPaused;
};
