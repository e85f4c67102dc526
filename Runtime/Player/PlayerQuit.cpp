#include "Runtime/Player/PlayerQuit.h"

#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Audio/AudioModuleInterface.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Graphics/Textures/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/MonoRuntimeInitialization.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/PlayerEventSource.h"
#include "Runtime/Player/PlayerLoopState.h"
#include "Runtime/Player/PlayerMessages.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Player/PlayerSettingsAccess.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"

namespace
{
void SetQuitRequested(bool requested)
{
    if (PlayerEventSource* events = GetPlayerEventSource())
        events->SetQuitRequested(requested);
    else if (InputManager* input = GetInputManagerPtr())
        input->SetQuitRequested(requested);
}

// The networking managers hear of the quit where the data has them.
void TellNetworkManagers()
{
    for (const int index : {kNetworkManagerIndex, kMasterServerInterfaceIndex})
    {
        if (GameManager* manager = GetManagerOfTypeFromContext<GameManager>(index))
            manager->NetworkOnApplicationQuit();
    }
}

// The cursor is given back to the desktop, visible. It is unlocked first: leaving the window
// while still locked would hide it again.
void ReleaseCursorForQuit()
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return;
    screen->SetLockCursor(ScreenManager::kCursorUnlocked);
    screen->SetShowCursor(true);
    screen->SetCursorInsideWindow(false);
    screen->SetAllowCursorLock(false);
}
} // namespace

void RequestPlayerQuit()
{
    SetQuitRequested(true);
}

void CancelPlayerQuit()
{
    SetQuitRequested(false);
}

bool IsPlayerQuitRequested()
{
    if (const PlayerEventSource* events = GetPlayerEventSource())
        return events->IsQuitRequested();
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->IsQuitRequested();
}

bool SendApplicationQuit(bool force)
{
    if (GetPlayerSettingsPtr() == nullptr)
        return true;
    RequestPlayerQuit();
    SendMessageToEveryone(kOnApplicationQuit, MessageData{nullptr, 0, nullptr});
    // A script cancels by clearing the request while it hears the message.
    if (!force && !IsPlayerQuitRequested())
        return false;
    if (AudioModuleInterface* audio = GetAudioModuleInterface())
        audio->StopVideoTextures();
    TellNetworkManagers();
    ReleaseCursorForQuit();
    if (PreloadManager* preload = GetPreloadManagerIfExists())
        preload->Stop();
    if (RuntimeSceneManager* scenes = GetSceneManagerPtr())
        scenes->AbortPendingLoads();
    return true;
}

bool PlayerQuit(bool force)
{
    SetPlayerPauseState(kPlayerPaused);
    if (!SendApplicationQuit(force))
    {
        SetPlayerPauseState(kPlayerRunning);
        return false;
    }
    GetGlobalCallbackLists().beforeShutdown.Invoke();
    DestroyPreloadManager();
    PlayerPrefs::Sync();
    CleanupEngine();
    CleanupMono();
    ShutdownEngineServices();
    return true;
}
