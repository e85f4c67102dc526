#include "Runtime/Player/PlayerFrameLoop.h"

#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Player/PlayerApplicationState.h"
#include "Runtime/Player/PlayerEventSource.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
bool IsQuitRequested()
{
    const PlayerEventSource* events = GetPlayerEventSource();
    return events != nullptr && events->IsQuitRequested();
}
} // namespace

PlayerFrameLoop::PlayerFrameLoop(bool batchMode, QuitFunction quit) : m_BatchMode(batchMode), m_Quit(quit) {}

void PlayerFrameLoop::RunFrame()
{
    PlayerEventSource* events = GetPlayerEventSource();
    if (events != nullptr)
        events->PumpWindowEvents();
    switch (GetPlayerPauseState())
    {
    case kPlayerPaused:
        GetGlobalCallbackLists().pausedFrame.Invoke();
        return;
    case kPlayerPauseRequested:
        SetPlayerPause(kPlayerPaused, true);
        if (events != nullptr)
            events->EnableScreenSaver(true);
        break;
    default:
        break;
    }
    SetIsBatchmode(m_BatchMode);
    PlayerLoop();
}

bool PlayerFrameLoop::RunIteration()
{
    if (m_QuitConfirmed)
        return false;
    if (IsQuitRequested())
    {
        // Raised before this iteration (while the first scene started, say): no quit sequence.
        m_QuitConfirmed = true;
        return false;
    }
    RunFrame();
    if (!IsQuitRequested())
        return true;
    if (m_Quit(false))
    {
        m_QuitConfirmed = true;
        m_ShutDownEngine = true;
        return false;
    }
    return true;
}

void PlayerFrameLoop::Run()
{
    while (RunIteration())
    {
    }
}
