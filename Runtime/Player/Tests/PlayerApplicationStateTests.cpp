// Pause, focus, running in the background and the quit, as the window layer, the frame loop and
// scripts drive them: what each change does to the pause state, the cursor and the input, which
// callbacks fire and which messages every active game object hears.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Audio/AudioModuleInterface.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tests/ComponentLifecycleTestFixture.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/PlayableGraph.h"
#include "Runtime/Graphics/Textures/ScreenManager.h"
#include "Runtime/Input/PlatformInputHooks.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerApplicationState.h"
#include "Runtime/Player/PlayerLoopState.h"
#include "Runtime/Player/PlayerMessages.h"
#include "Runtime/Player/PlayerQuit.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/Tests/QuitFlagEventSource.h"
#include "Runtime/Player/Tests/TestVRDevice.h"
#include "Runtime/Video/VideoModuleInterface.h"

using namespace lifecycletest;

namespace
{
// What happened, in order: "<message>:<bool>" for every delivery, "list29:<bool>", "reset".
std::vector<std::string> s_Journal;
// Run by the "OnApplicationQuit" receiver: a script that cancels the quit.
bool s_CancelInQuitMessage = false;

void RecordBoolMessage(Object*, std::int32_t messageID, MessageData& data)
{
    const char* name = messageID == kOnApplicationPause.messageID ? "pause" : "focus";
    s_Journal.push_back(std::string(name) + (data.data != 0 ? ":true" : ":false"));
}

void RecordQuitMessage(Object*, std::int32_t, MessageData&)
{
    s_Journal.push_back("quit message");
    if (s_CancelInQuitMessage)
        CancelPlayerQuit();
}

void RecordPauseCallback(bool paused)
{
    s_Journal.push_back(paused ? "list29:true" : "list29:false");
}

void RecordInputReset()
{
    s_Journal.push_back("reset");
}

// The audio module as the player sees it: its pause and its quit step join the journal.
class RecordingAudio final : public AudioModuleInterface
{
public:
    void SetApplicationPause(bool paused) override
    {
        s_Journal.push_back(paused ? "audio:true" : "audio:false");
    }
    void StopVideoTextures() override { s_Journal.push_back("stop video"); }
};

class RecordingVideo final : public VideoModuleInterface
{
public:
    void SetPaused(bool paused) override { s_Journal.push_back(paused ? "video:true" : "video:false"); }
};

// A playable of a playing graph: hears the pause through the director manager.
class RecordingPlayable final : public Playable
{
public:
    void SetApplicationPaused(bool paused) override
    {
        s_Journal.push_back(paused ? "director:true" : "director:false");
    }
};

const PlatformInputHooks kRecordingInputHooks = {&RecordInputReset, nullptr, nullptr,
                                                 nullptr,           nullptr, nullptr, nullptr};

class RecordingScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return 640; }
    int GetHeight() const override { return 480; }
    bool GetShowCursor() const override { return m_Shown; }
    void SetShowCursor(bool show) override { m_Shown = show; }
    int GetLockCursor() const override { return m_Lock; }
    void SetLockCursor(int mode) override { m_Lock = mode; }

    bool m_Shown = false;
    int m_Lock = kCursorLocked;
};

class PlayerApplicationStateTest : public ComponentLifecycleTest
{
protected:
    void SetUp() override
    {
        ComponentLifecycleTest::SetUp();
        ASSERT_TRUE(BuildSettings::RegisterFactory());
        ASSERT_TRUE(PlayerSettings::RegisterFactory());
        InitializeManagerContextTypes();
        MessageHandler& handler = GetMessageHandler();
        for (const MessageIdentifier* message : {&kOnApplicationPause, &kOnApplicationFocus})
            ASSERT_TRUE(handler.RegisterMessageCallback(TypeOf<Component>(), *message, &RecordBoolMessage,
                                                        message->parameterType));
        ASSERT_TRUE(handler.RegisterMessageCallback(TypeOf<Component>(), kOnApplicationQuit,
                                                    &RecordQuitMessage, nullptr));
        handler.ResolveCallbacks();
        m_Build = static_cast<BuildSettings*>(
            ProduceObject(TypeOf<BuildSettings>(), 0, kMemManager, kCreateObjectDefault));
        m_Settings = static_cast<PlayerSettings*>(
            ProduceObject(TypeOf<PlayerSettings>(), 0, kMemManager, kCreateObjectDefault));
        ASSERT_NE(m_Build, nullptr);
        ASSERT_NE(m_Settings, nullptr);
        m_Settings->Reset();
        ASSERT_TRUE(SetManagerPtrInContext(kBuildSettingsIndex, m_Build));
        ASSERT_TRUE(SetManagerPtrInContext(kPlayerSettingsIndex, m_Settings));
        m_Receiver = MakeNode("receiver");
        SetScreenManager(&m_Screen);
        SetPlayerEventSource(&m_Quit);
        m_SavedHooks = SetPlatformInputHooks(&kRecordingInputHooks);
        GetGlobalCallbackLists().playerPauseChanged.Register(&RecordPauseCallback);
        SetPlayerPauseState(kPlayerRunning);
        m_SavedAudio = GetAudioModuleInterface();
        m_SavedVideo = GetVideoModuleInterface();
        SetAudioModuleInterface(nullptr);
        SetVideoModuleInterface(nullptr);
        s_Journal.clear();
        s_CancelInQuitMessage = false;
    }

    // From here on the audio and video modules hear the pauses and the quit, and so does the one
    // playable of a playing graph.
    void ListenAsTheMediaModules()
    {
        SetAudioModuleInterface(&m_Audio);
        SetVideoModuleInterface(&m_Video);
        m_OwnDirector = GetDirectorManager() == nullptr;
        CreateDirectorManager();
        m_Graph = GetDirectorManager()->CreateGraph();
        m_Graph->AddPlayable(*MOXEL_NEW(RecordingPlayable, kMemDirector));
        m_Graph->Play();
        GetDirectorManager()->ApplyGraphRequests();
    }

    void TearDown() override
    {
        if (m_Graph != nullptr)
        {
            GetDirectorManager()->PostDestroyRequest(*m_Graph);
            GetDirectorManager()->ApplyGraphRequests();
        }
        if (m_OwnDirector)
            DestroyDirectorManager();
        SetAudioModuleInterface(m_SavedAudio);
        SetVideoModuleInterface(m_SavedVideo);
        SetVRModuleInterface(nullptr);
        GetGlobalCallbackLists().playerPauseChanged.Unregister(&RecordPauseCallback);
        SetPlatformInputHooks(m_SavedHooks);
        SetPlayerEventSource(nullptr);
        SetScreenManager(nullptr);
        SetPlayerPauseState(kPlayerRunning);
        if (m_Receiver != nullptr)
            DeleteGameObjectHierarchyUnlocked(*m_Receiver);
        SetManagerPtrInContext(kBuildSettingsIndex, nullptr);
        SetManagerPtrInContext(kPlayerSettingsIndex, nullptr);
        DeleteObject(m_Build);
        DeleteObject(m_Settings);
        ComponentLifecycleTest::TearDown();
        AttachCoreClassFactory(141, nullptr, 0);
        AttachCoreClassFactory(129, nullptr, 0);
    }

    BuildSettings* m_Build = nullptr;
    PlayerSettings* m_Settings = nullptr;
    GameObject* m_Receiver = nullptr;
    RecordingScreen m_Screen;
    QuitFlagEventSource m_Quit;
    const PlatformInputHooks* m_SavedHooks = nullptr;
    RecordingAudio m_Audio;
    RecordingVideo m_Video;
    AudioModuleInterface* m_SavedAudio = nullptr;
    VideoModuleInterface* m_SavedVideo = nullptr;
    PlayableGraph* m_Graph = nullptr;
    bool m_OwnDirector = false;
};

using Journal = std::vector<std::string>;

TEST_F(PlayerApplicationStateTest, ALostFocusPausesUnlessTheGameRunsInTheBackground)
{
    struct Case
    {
        bool runInBackground;
        int stateAfterLoss;
    };
    for (const Case c : {Case{false, kPlayerPauseRequested}, Case{true, kPlayerRunning}})
    {
        m_Settings->runInBackground = c.runInBackground;
        s_Journal.clear();
        // What the window layer does when its window loses the focus.
        SetApplicationFocus(false);
        if (!ShouldRunInBackground())
            SetPlayerPause(kPlayerPauseRequested, true);
        EXPECT_FALSE(IsApplicationFocused());
        EXPECT_EQ(GetPlayerPauseState(), c.stateAfterLoss) << c.runInBackground;
        // The request itself announces nothing; only the focus is heard, after the input reset.
        EXPECT_EQ(s_Journal, (Journal{"reset", "focus:false"})) << c.runInBackground;
        SetPlayerPause(kPlayerRunning, true);
        SetApplicationFocus(true);
    }
}

TEST_F(PlayerApplicationStateTest, FocusRegainedBeforeTheLoopPausesSendsNoPauseMessageAtAll)
{
    SetApplicationFocus(false);
    SetPlayerPause(kPlayerPauseRequested, true);
    SetApplicationFocus(true);
    SetPlayerPause(kPlayerRunning, true);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunning);
    EXPECT_TRUE(IsApplicationFocused());
    // 0, 1, 0: the resume puts the input at rest again, but no pause was ever announced.
    EXPECT_EQ(s_Journal, (Journal{"reset", "focus:false", "focus:true", "reset"}));
}

TEST_F(PlayerApplicationStateTest, EnteringThePauseReleasesTheCursorAndResumingPutsTheInputAtRest)
{
    m_Screen.SetCursorInsideWindow(true);
    m_Screen.SetAllowCursorLock(true);
    SetPlayerPause(kPlayerPauseRequested, true);
    EXPECT_TRUE(m_Screen.GetCursorInsideWindow()) << "a request keeps the cursor";
    SetPlayerPause(kPlayerPaused, true);
    EXPECT_FALSE(m_Screen.GetCursorInsideWindow());
    EXPECT_FALSE(m_Screen.GetAllowCursorLock());
    EXPECT_EQ(s_Journal, (Journal{"list29:true", "pause:true"}));
    s_Journal.clear();
    SetPlayerPause(kPlayerRunning, false);
    EXPECT_EQ(s_Journal, (Journal{"reset"})) << "without messages only the input is reset";
}

TEST_F(PlayerApplicationStateTest, RunningInTheBackgroundSwitchedOnWhilePausedResumes)
{
    SetPlayerPause(kPlayerPaused, true);
    s_Journal.clear();
    SetRunInBackground(true);
    EXPECT_TRUE(GetRunInBackground());
    EXPECT_TRUE(m_Settings->runInBackground);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunning);
    EXPECT_EQ(s_Journal, (Journal{"reset", "list29:false", "pause:false"}));

    // Switched off while running it changes only the setting; so does an unchanged value.
    s_Journal.clear();
    SetRunInBackground(false);
    SetRunInBackground(false);
    EXPECT_FALSE(GetRunInBackground());
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunning);
    EXPECT_TRUE(s_Journal.empty());

    // Without player settings there is nothing to run in the background.
    SetManagerPtrInContext(kPlayerSettingsIndex, nullptr);
    SetRunInBackground(true);
    EXPECT_FALSE(GetRunInBackground());
    EXPECT_FALSE(ShouldRunInBackground());
}

TEST_F(PlayerApplicationStateTest, AQuitCancelledDuringOnApplicationQuitReturnsToRunning)
{
    for (const int before : {kPlayerRunning, kPlayerPaused})
    {
        SetPlayerPauseState(before);
        s_Journal.clear();
        s_CancelInQuitMessage = true;
        m_Screen.SetShowCursor(false);
        EXPECT_FALSE(PlayerQuit(false)) << before;
        EXPECT_EQ(GetPlayerPauseState(), kPlayerRunning) << "also when it was paused before";
        EXPECT_FALSE(IsPlayerQuitRequested());
        EXPECT_EQ(s_Journal, (Journal{"quit message"})) << "the quit is not announced as a pause";
        EXPECT_FALSE(m_Screen.GetShowCursor()) << "a cancelled quit keeps the game's cursor";
    }
}

TEST_F(PlayerApplicationStateTest, AForcedQuitGoesAheadDespiteTheScriptAndReleasesTheCursor)
{
    s_CancelInQuitMessage = true;
    m_Screen.SetCursorInsideWindow(true);
    m_Screen.SetAllowCursorLock(true);
    EXPECT_TRUE(SendApplicationQuit(true));
    EXPECT_EQ(s_Journal, (Journal{"quit message"}));
    EXPECT_TRUE(m_Screen.GetShowCursor());
    EXPECT_EQ(m_Screen.GetLockCursor(), ScreenManager::kCursorUnlocked);
    EXPECT_FALSE(m_Screen.GetCursorInsideWindow());
    EXPECT_FALSE(m_Screen.GetAllowCursorLock());

    // Unforced and not cancelled, the quit goes ahead with the request still raised.
    s_CancelInQuitMessage = false;
    CancelPlayerQuit();
    EXPECT_TRUE(SendApplicationQuit(false));
    EXPECT_TRUE(IsPlayerQuitRequested());
}

TEST_F(PlayerApplicationStateTest, BeforeThePlayerSettingsAreLoadedTheQuitTellsNobody)
{
    SetManagerPtrInContext(kPlayerSettingsIndex, nullptr);
    s_CancelInQuitMessage = true;
    EXPECT_TRUE(SendApplicationQuit(false));
    EXPECT_TRUE(s_Journal.empty());
    EXPECT_FALSE(IsPlayerQuitRequested()) << "nothing was raised";
}

TEST_F(PlayerApplicationStateTest, ScriptsRaiseAndCancelTheQuitThroughTheEventSourceOrTheInputManager)
{
    RequestPlayerQuit();
    EXPECT_TRUE(m_Quit.m_Requested);
    EXPECT_TRUE(IsPlayerQuitRequested());
    CancelPlayerQuit();
    EXPECT_FALSE(m_Quit.m_Requested);
    EXPECT_FALSE(IsPlayerQuitRequested());
}

TEST_F(PlayerApplicationStateTest, TheLowMemoryNotificationFiresItsCallbacksWithoutAScriptingDomain)
{
    static int s_Calls = 0;
    s_Calls = 0;
    auto count = [] { ++s_Calls; };
    GetGlobalCallbackLists().lowMemory.Register(+count);
    SendLowMemoryNotification();
    GetGlobalCallbackLists().lowMemory.Unregister(+count);
    EXPECT_EQ(s_Calls, 1);
}
TEST_F(PlayerApplicationStateTest, SoundVideoAndPlayablesPauseFromTheRequestOnAndResumeWhenThePauseEnds)
{
    ListenAsTheMediaModules();
    // Focus lost, then regained before the loop applied the request: heard by the media alone.
    SetPlayerPause(kPlayerPauseRequested, true);
    SetPlayerPause(kPlayerRunning, true);
    EXPECT_EQ(s_Journal, (Journal{"audio:true", "video:true", "director:true", "audio:false", "video:false",
                                  "director:false", "reset"}));

    // Requested, applied, resumed: the sound is told at every step, before the scripts hear.
    s_Journal.clear();
    SetPlayerPause(kPlayerPauseRequested, true);
    SetPlayerPause(kPlayerPaused, true);
    SetPlayerPause(kPlayerRunning, true);
    EXPECT_EQ(s_Journal, (Journal{"audio:true", "video:true", "director:true", "audio:true", "video:true",
                                  "director:true", "list29:true", "pause:true", "audio:false", "video:false",
                                  "director:false", "reset", "list29:false", "pause:false"}));

    // Refused changes reach nobody: a request while paused, an unchanged state.
    SetPlayerPause(kPlayerPaused, false);
    s_Journal.clear();
    SetPlayerPause(kPlayerPauseRequested, true);
    SetPlayerPause(kPlayerPaused, true);
    EXPECT_TRUE(s_Journal.empty());

    // Running in the background switched on while paused resumes the sound too.
    SetRunInBackground(true);
    EXPECT_EQ(s_Journal, (Journal{"audio:false", "video:false", "director:false", "reset", "list29:false",
                                  "pause:false"}));
}

TEST_F(PlayerApplicationStateTest, BeforeTheBuildSettingsAreLoadedNoPauseReachesTheMedia)
{
    ListenAsTheMediaModules();
    SetManagerPtrInContext(kBuildSettingsIndex, nullptr);
    SetPlayerPause(kPlayerPaused, true);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunning);
    EXPECT_TRUE(s_Journal.empty());
    SetManagerPtrInContext(kBuildSettingsIndex, m_Build);
}

TEST_F(PlayerApplicationStateTest, TheVideoTexturesStopOnlyOnceTheQuitGoesAhead)
{
    ListenAsTheMediaModules();
    s_CancelInQuitMessage = true;
    EXPECT_FALSE(SendApplicationQuit(false));
    EXPECT_EQ(s_Journal, (Journal{"quit message"}));
    s_Journal.clear();
    EXPECT_TRUE(SendApplicationQuit(true));
    EXPECT_EQ(s_Journal, (Journal{"quit message", "stop video"}));
    // The quit's own pause (state 2, set directly) pauses no media and announces nothing.
    s_Journal.clear();
    s_CancelInQuitMessage = true;
    EXPECT_FALSE(PlayerQuit(false));
    EXPECT_EQ(s_Journal, (Journal{"quit message"}));
}

TEST_F(PlayerApplicationStateTest, AVRDeviceMayRefuseAPauseChangeAndHearsEveryAppliedOne)
{
    ListenAsTheMediaModules();
    TestVRDevice vr;
    SetVRModuleInterface(&vr);
    vr.allowsPauseChanges = false;
    SetPlayerPause(kPlayerPauseRequested, true);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunning) << "refused: everything stays as it was";
    EXPECT_TRUE(s_Journal.empty());
    EXPECT_TRUE(vr.toldPaused.empty());

    vr.allowsPauseChanges = true;
    SetPlayerPause(kPlayerPauseRequested, true);
    SetPlayerPause(kPlayerPaused, false);
    SetPlayerPause(kPlayerRunning, false);
    EXPECT_EQ(vr.askedPauseStates, (std::vector<int>{1, 1, 2, 0}));
    // Told of the paused and running states only, also without messages.
    EXPECT_EQ(vr.toldPaused, (std::vector<bool>{true, false}));
    EXPECT_EQ(s_Journal, (Journal{"audio:true", "video:true", "director:true", "audio:true", "video:true",
                                  "director:true", "audio:false", "video:false", "director:false", "reset"}));
}

TEST_F(PlayerApplicationStateTest, AVRDeviceThatKeepsTheGameRunningHoldsTheBackgroundSetting)
{
    TestVRDevice vr;
    vr.keepsRunningInBackground = true;
    SetVRModuleInterface(&vr);
    m_Settings->runInBackground = false;
    EXPECT_TRUE(ShouldRunInBackground());
    EXPECT_FALSE(GetRunInBackground()) << "the setting itself is unchanged";
    SetRunInBackground(true);
    EXPECT_FALSE(m_Settings->runInBackground) << "the device holds the setting as it is";

    // Without player settings nothing runs in the background, device or not.
    SetManagerPtrInContext(kPlayerSettingsIndex, nullptr);
    EXPECT_FALSE(ShouldRunInBackground());
    SetManagerPtrInContext(kPlayerSettingsIndex, m_Settings);

    vr.keepsRunningInBackground = false;
    EXPECT_FALSE(ShouldRunInBackground());
    SetRunInBackground(true);
    EXPECT_TRUE(m_Settings->runInBackground);
}
} // namespace
