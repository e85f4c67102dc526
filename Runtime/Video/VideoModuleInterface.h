#pragma once
// VideoModuleInterface: what the video module publishes (ModuleInterfaces.h) for code that must not
// link to it; the video manager (VideoManager.h) is the object behind it. Null while the module is
// not initialised; callers test it before every use. Main thread.

class VideoModuleInterface
{
public:
    virtual ~VideoModuleInterface() = default;

    // The application pause: true while the player is paused or a pause is requested, false when
    // it runs again.
    virtual void SetPaused(bool paused) = 0;
};
