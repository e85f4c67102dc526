#include "Runtime/Player/PlayerApplicationState.h"

#include "Runtime/Audio/AudioModuleInterface.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Graphics/Textures/ScreenManager.h"
#include "Runtime/Input/PlatformInputHooks.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/EngineManagedCalls.h"
#include "Runtime/Player/PlayerLoopState.h"
#include "Runtime/Player/PlayerMessages.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerSettingsAccess.h"
#include "Runtime/Time/TimeManager.h"
#include "Runtime/VR/VRModuleInterface.h"
#include "Runtime/Video/VideoModuleInterface.h"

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

// Sound, video and playable graphs stop while a pause is requested or applied and go on when it
// ends.
void PauseMedia(bool paused)
{
    if (AudioModuleInterface* audio = GetAudioModuleInterface())
        audio->SetApplicationPause(paused);
    if (VideoModuleInterface* video = GetVideoModuleInterface())
        video->SetPaused(paused);
    if (DirectorManager* director = GetDirectorManager())
        director->SetApplicationPaused(paused);
}

// A device that keeps the game running in the background runs it there whatever the
// setting says, and holds the setting as it is.
bool VRKeepsRunningInBackground()
{
    const VRModuleInterface* vr = GetVRModuleInterface();
    return vr != nullptr && vr->KeepsRunningInBackground();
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
    VRModuleInterface* vr = GetVRModuleInterface();
    if (vr != nullptr && !vr->CanChangePause(state))
        return;
    PauseMedia(state != kPlayerRunning);
    // The first frame after the change steps by a fixed amount instead of the time spent paused.
    if (TimeManager* time = GetTimeManagerPtr())
        time->NotifyPauseChanged();
    if (state == kPlayerPaused)
        ReleaseCursor();
    else if (state == kPlayerRunning)
        ResetPlatformInputAxes();
    SetPlayerPauseState(state);
    if (state == kPlayerPauseRequested)
        return;
    const bool paused = state == kPlayerPaused;
    // A request that is withdrawn before the frame loop applied it was never announced, so its
    // end is not announced either: scripts hear of a pause and its end in pairs.
    if (sendMessages && !(state == kPlayerRunning && current == kPlayerPauseRequested))
    {
        GetGlobalCallbackLists().playerPauseChanged.Invoke(paused);
        SendToEveryone(kOnApplicationPause, paused);
    }
    if (vr != nullptr)
        vr->SetPaused(paused);
}

bool GetRunInBackground()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->runInBackground;
}

void SetRunInBackground(bool value)
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr || settings->runInBackground == value || VRKeepsRunningInBackground())
        return;
    settings->runInBackground = value;
    if (value && GetPlayerPauseState() != kPlayerRunning)
        SetPlayerPause(kPlayerRunning, true);
}

bool ShouldRunInBackground()
{
    if (GetPlayerSettingsPtr() == nullptr)
        return false;
    return VRKeepsRunningInBackground() || GetRunInBackground();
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
