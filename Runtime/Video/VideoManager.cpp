#include "Runtime/Video/VideoManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Time/TimeManager.h"

namespace
{
VideoManager* s_VideoManager = nullptr;

double RealTimeNow()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetRealtimeSinceStartup() : 0.0;
}

void VideoUpdateStep()
{
    if (s_VideoManager != nullptr)
        s_VideoManager->Update();
}
} // namespace

void VideoManager::Update()
{
    if (m_LastRealTime < 0.0)
        m_LastRealTime = RealTimeNow();
    const double now = RealTimeNow();
    m_SharedClock.Advance(now - m_LastRealTime);
    m_LastRealTime = now;
}

void VideoManager::SetPaused(bool paused)
{
    if (paused)
    {
        const TimeManager* time = GetTimeManagerPtr();
        if (time != nullptr)
            m_SharedClock.SetTime(m_SharedClock.GetTime() + time->GetDeltaTime());
        return;
    }
    m_SharedClock.SetRunning();
    m_LastRealTime = -1.0;
}

VideoManager* GetVideoManager()
{
    return s_VideoManager;
}

void CreateVideoManager()
{
    if (s_VideoManager != nullptr)
        return;
    s_VideoManager = MOXEL_NEW(VideoManager, kMemVideo);
    SetVideoModuleInterface(s_VideoManager);
    GetPlayerLoopCallbacks().VideoUpdate = &VideoUpdateStep;
}

void DestroyVideoManager()
{
    if (s_VideoManager == nullptr)
        return;
    GetPlayerLoopCallbacks().VideoUpdate = nullptr;
    SetVideoModuleInterface(nullptr);
    MOXEL_DELETE(s_VideoManager, kMemVideo);
    s_VideoManager = nullptr;
}
