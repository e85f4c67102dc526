#pragma once
// The small process-wide player state that loop steps and the scripting API read: whether the loop
// is running, the world-playing flag captured when the current frame began, whether rendering is
// enabled, the two present flags, the target frame rate and the pause state. Plain globals of the
// main thread; each setter stores its value and does nothing else.
//
// Like PlayerLoopCallbacks.h this header stands alone (inline variables, constant-initialised), so
// that modules of every layer can read the state without linking the player.

enum PlayerPauseState : int
{
    kPlayerRunning = 0,
    // The frame loop applies the pause at its next iteration.
    kPlayerPauseRequested = 1,
    kPlayerPaused = 2,
};

namespace PlayerLoopStateDetail
{
inline constinit bool gInsidePlayerLoop = false;
inline constinit bool gWorldPlayingThisFrame = false;
inline constinit bool gRenderingEnabled = true;
inline constinit bool gPresentImmediately = true;
inline constinit bool gFramePendingPresent = true;
inline constinit int gTargetFrameRate = -1;
inline constinit int gPauseState = kPlayerRunning;
} // namespace PlayerLoopStateDetail

// True while PlayerLoop runs; its guard against being entered again.
inline bool IsInsidePlayerLoop()
{
    return PlayerLoopStateDetail::gInsidePlayerLoop;
}

// The world-playing flag as it was when the current frame's PlayerLoop began; steps that act only
// while playing test this.
inline bool IsWorldPlayingThisFrame()
{
    return PlayerLoopStateDetail::gWorldPlayingThisFrame;
}

// Steps that act only when rendering return at once while this is false.
inline bool IsPlayerRenderingEnabled()
{
    return PlayerLoopStateDetail::gRenderingEnabled;
}
inline void SetPlayerRenderingEnabled(bool enabled)
{
    PlayerLoopStateDetail::gRenderingEnabled = enabled;
}

// The present step presents this frame even when the device has no present override.
inline bool ShouldPresentImmediately()
{
    return PlayerLoopStateDetail::gPresentImmediately;
}
inline void SetPresentImmediately(bool immediately)
{
    PlayerLoopStateDetail::gPresentImmediately = immediately;
}

// A rendered frame has not been presented yet.
inline bool IsFramePendingPresent()
{
    return PlayerLoopStateDetail::gFramePendingPresent;
}
inline void SetFramePendingPresent(bool pending)
{
    PlayerLoopStateDetail::gFramePendingPresent = pending;
}

// Frames per second the time step waits for; -1 for no limit.
inline int GetTargetFrameRate()
{
    return PlayerLoopStateDetail::gTargetFrameRate;
}
inline void SetTargetFrameRate(int framesPerSecond)
{
    PlayerLoopStateDetail::gTargetFrameRate = framesPerSecond;
}

inline int GetPlayerPauseState()
{
    return PlayerLoopStateDetail::gPauseState;
}
inline void SetPlayerPauseState(int state)
{
    PlayerLoopStateDetail::gPauseState = state;
}
