#include "Runtime/Player/PlayerApplicationState.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Graphics/Textures/ScreenManager.h"
#include "Runtime/Input/PlatformInputHooks.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/EngineManagedCalls.h"
#include "Runtime/Player/PlayerLoopState.h"
#include "Runtime/Player/PlayerMessages.h"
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

// A paused player lets go of the cursor: it is no longer inside the window and may not be locked
// (which also unlocks it).
void ReleaseCursor()
{
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        screen->SetCursorInsideWindow(false);
        screen->SetAllowCursorLock(false);
    }
}
} // namespace

void SetApplicationFocus(bool focused)
{
    if (GetBuildSettingsPtr() == nullptr)
        return;
    s_ApplicationFocused = focused;
    if (!focused)
        ResetPlatformInputAxes();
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
    if (state == kPlayerPaused)
        ReleaseCursor();
    else if (state == kPlayerRunning)
        ResetPlatformInputAxes();
    SetPlayerPauseState(state);
    // A request that is withdrawn before the frame loop applied it was never announced, so its
    // end is not announced either: scripts hear of a pause and its end in pairs.
    if (!sendMessages || state == kPlayerPauseRequested ||
        (state == kPlayerRunning && current == kPlayerPauseRequested))
        return;
    const bool paused = state == kPlayerPaused;
    GetGlobalCallbackLists().playerPauseChanged.Invoke(paused);
    SendToEveryone(kOnApplicationPause, paused);
}

bool GetRunInBackground()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->runInBackground;
}

void SetRunInBackground(bool value)
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr || settings->runInBackground == value)
        return;
    settings->runInBackground = value;
    if (value && GetPlayerPauseState() != kPlayerRunning)
        SetPlayerPause(kPlayerRunning, true);
}

bool ShouldRunInBackground()
{
    return GetRunInBackground();
}

void SendInitialApplicationMessages()
{
    SendToEveryone(kOnApplicationPause, GetPlayerPauseState() == kPlayerPaused);
    SetApplicationFocus(IsWindowFocused());
}

void SendLowMemoryNotification()
{
    GetGlobalCallbackLists().lowMemory.Invoke();
    CallEngineHelper(&CommonScriptingClasses::applicationCallLowMemory);
}
