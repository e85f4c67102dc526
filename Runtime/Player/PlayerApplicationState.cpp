#include "Runtime/Player/PlayerApplicationState.h"

#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Mono/MonoRuntimeInitialization.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/PlayerEventSource.h"
#include "Runtime/Player/PlayerLoopState.h"
#include "Runtime/Player/PlayerMessages.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerSettingsAccess.h"
#include "Runtime/Time/TimeManager.h"

namespace
{
bool s_ApplicationFocused = false;

void SendToEveryone(const MessageIdentifier& message, bool value)
{
    MessageData data{message.parameterType, value ? 1u : 0u, nullptr};
    SendMessageToEveryone(message, data);
}

// The window's focus: the Linux screen is always focused when asked.
bool IsWindowFocused()
{
    return true;
}
} // namespace

void SetApplicationFocus(bool focused)
{
    if (GetBuildSettingsPtr() == nullptr)
        return;
    s_ApplicationFocused = focused;
    SendToEveryone(kOnApplicationFocus, focused);
}

bool IsApplicationFocused()
{
    return s_ApplicationFocused;
}

void SetPlayerPause(int state, bool sendMessages)
{
    const int current = GetPlayerPauseState();
    if (state == current || (current == kPlayerPaused && state == kPlayerPauseRequested))
        return;
    if (GetBuildSettingsPtr() == nullptr)
        return;
    // The first frame after the change steps by a fixed amount instead of the time spent paused.
    if (TimeManager* time = GetTimeManagerPtr())
        time->NotifyPauseChanged();
    SetPlayerPauseState(state);
    if (!sendMessages || state == kPlayerPauseRequested)
        return;
    const bool paused = state == kPlayerPaused;
    GetGlobalCallbackLists().playerPauseChanged.Invoke(paused);
    SendToEveryone(kOnApplicationPause, paused);
}

void SendInitialApplicationMessages()
{
    SendToEveryone(kOnApplicationPause, GetPlayerPauseState() == kPlayerPaused);
    SetApplicationFocus(IsWindowFocused());
}

bool SendApplicationQuit(bool force)
{
    if (GetPlayerSettingsPtr() == nullptr)
        return true;
    PlayerEventSource* events = GetPlayerEventSource();
    if (events != nullptr)
        events->SetQuitRequested(true);
    SendMessageToEveryone(kOnApplicationQuit, MessageData{nullptr, 0, nullptr});
    // A script cancels by clearing the request while it hears the message.
    if (!force && events != nullptr && !events->IsQuitRequested())
        return false;
    if (PreloadManager* preload = GetPreloadManagerIfExists())
        preload->Stop();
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
