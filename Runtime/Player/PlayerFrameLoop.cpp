#include "Runtime/Player/PlayerFrameLoop.h"

#include "Runtime/Assets/AsyncOperation.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Player/PlayerApplicationState.h"
#include "Runtime/Player/PlayerEventSource.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerQuit.h"
#include "Runtime/Player/SplashScreen.h"
#include "Runtime/Utilities/CommandLine.h"

PlayerFrameLoop::PlayerFrameLoop(bool batchMode, QuitFunction quit) : m_BatchMode(batchMode), m_Quit(quit) {}

PlayerFrameLoop::~PlayerFrameLoop()
{
    ReleaseFirstScene();
}

void PlayerFrameLoop::ShowSplashScreen(SplashScreen& splash, AsyncOperation* firstScene)
{
    ReleaseFirstScene();
    m_Splash = &splash;
    m_FirstScene = firstScene;
}

void PlayerFrameLoop::ReleaseFirstScene()
{
    if (m_FirstScene == nullptr)
        return;
    m_FirstScene->Release();
    m_FirstScene = nullptr;
}

void PlayerFrameLoop::RunSplashFrame()
{
    PreloadManager* preload = GetPreloadManagerIfExists();
    if (preload != nullptr)
        preload->UpdatePreloading();
    m_Splash->Draw(!m_Splash->IsFadingOut());
    if (m_Splash->IsFadingOut() && m_FirstScene != nullptr)
    {
        m_FirstScene->SetAllowSceneActivation(true);
        if (preload != nullptr)
            preload->WaitForAllOperations();
        ReleaseFirstScene();
        SendInitialApplicationMessages();
        m_Splash->BeginFadeOut();
    }
    if (m_Splash->IsFinished())
        m_Splash = nullptr;
}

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
    if (IsPlayerQuitRequested())
    {
        // Raised before this iteration (while the first scene started, say): no quit sequence.
        m_QuitConfirmed = true;
        ReleaseFirstScene();
        return false;
    }
    if (m_Splash != nullptr)
        RunSplashFrame();
    else
        RunFrame();
    if (!IsPlayerQuitRequested())
        return true;
    if (m_Quit(false))
    {
        m_QuitConfirmed = true;
        m_ShutDownEngine = true;
        // A scene the splash still held back was never activated; the counted scene outlives the
        // engine's shutdown.
        ReleaseFirstScene();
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
