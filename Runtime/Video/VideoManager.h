#pragma once
// VideoManager: the video module's one object, published as its VideoModuleInterface from the
// module's initialisation to its clean-up. It owns the shared reference clock that playbacks on
// the engine's own time follow: the clock follows real time (not game time) through the per-frame
// step, and skips what passed while the game was paused. Main thread.

#include "Runtime/Video/VideoModuleInterface.h"
#include "Runtime/Video/VideoReferenceClock.h"

class VideoManager final : public VideoModuleInterface
{
public:
    // The per-frame step: the shared clock advances by the real time since the previous step (by 0
    // at the first step and at the first after a resume).
    void Update();
    // Pausing adds the current frame's delta time to the shared clock; resuming sets it running
    // and starts the real-time delta afresh.
    void SetPaused(bool paused) override;

    VideoReferenceClock& GetReferenceClock() { return m_SharedClock; }

private:
    // The real time of the previous step; negative until there was one.
    double m_LastRealTime = -1.0;
    VideoReferenceClock m_SharedClock;
};

// The published manager, or null outside the module's initialisation and clean-up.
VideoManager* GetVideoManager();

// The module's initialise and clean-up: make and publish the manager and install the per-frame
// step (player-loop step VideoUpdate); remove both again.
void CreateVideoManager();
void DestroyVideoManager();
