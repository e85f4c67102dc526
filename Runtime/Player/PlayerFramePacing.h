#pragma once
// The player's first loop step: it paces the frame, then runs the time manager's frame update.
// Pacing follows the active quality level's vSync count: with none, the target frame rate (at
// most 1000 frames per second, also without a target); with one that the graphics device can
// sync to itself, no waiting at all; with one it cannot, the screen's refresh rate (60 Hz when
// the screen reports none) divided by the count in whole frames. With a VR device loaded: none
// when the device paces the frames itself; else the refresh rate by the vSync count, or the
// target rate, never waiting without either. A cluster slave that follows its master neither
// paces nor steps time (its time comes with the master's sync message). Main thread.

struct PlayerFramePacingInputs
{
    int vSyncCount = 0;
    // The largest vSync count the graphics device honours itself.
    int deviceMaxVSyncCount = 0;
    // The screen's refresh rate in Hz, 0 or less when unknown.
    int refreshRate = 0;
    int targetFrameRate = -1;
    bool vrDevicePresent = false;
    bool vrPacesFrames = false;
};

// The rate the time manager waits for, in frames per second; 0 means no waiting.
float ChoosePlayerFramePacingRate(const PlayerFramePacingInputs& inputs);

// The step: pacing from the quality settings, the graphics capabilities, the screen manager, the
// target frame rate and the VR device; when a camera asks for motion vectors, the renderers'
// motion-vector frame counter advances and every camera's recorded view-projection becomes its
// previous one; then TimeManager::Update. Nothing without a time manager.
void PlayerUpdateTime();
