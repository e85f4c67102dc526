// The shutdown of a confirmed quit, run in a child process since it tears the engine down: the
// game's objects hear "OnApplicationQuit" first, then the quit-accepted callbacks run while
// everything is still up and the prefs are unsaved, then the prefs are saved and the preload
// manager, the objects, the managers and the persistent manager go.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Platform/Linux/Services/PreferencesFolder.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Player/PlayerLoopState.h"
#include "Runtime/Player/PlayerMessages.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Player/PlayerQuit.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/Tests/QuitFlagEventSource.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Local/LocalFileSystemPosix.h"

namespace
{
// What the shutdown had done at each point the test looks.
struct Observation
{
    std::string prefsPath;
    InstanceID listener = 0;
    int quitMessages = 0;
    bool heardBeforeCallbacks = false;
    bool everythingUpAtCallbacks = false;
    bool prefsSavedAtCallbacks = true;
};
Observation s_Seen;

bool PrefsFileHolds(const char* text)
{
    std::ifstream in(s_Seen.prefsPath);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str().find(text) != std::string::npos;
}

void HearQuit(Object*, std::int32_t, MessageData&)
{
    ++s_Seen.quitMessages;
}

void ObserveQuitAccepted()
{
    s_Seen.heardBeforeCallbacks = s_Seen.quitMessages == 1;
    s_Seen.everythingUpAtCallbacks = GetPreloadManagerIfExists() != nullptr &&
                                     GetPersistentObjectManager() != nullptr &&
                                     InstanceIDToObject(s_Seen.listener, false) != nullptr;
    s_Seen.prefsSavedAtCallbacks = PrefsFileHolds("Quit order");
}

// The exit code names the first step found out of order; 0 when all were in order.
[[noreturn]] void QuitAndCheckTheOrder()
{
    char folder[] = "/tmp/moxel-quit-order-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        _exit(10);
    setenv("XDG_CONFIG_HOME", folder, 1);
    setenv("HOME", folder, 1);
    // The prefs folder is found through the file system, as in the player; made afresh, it reads
    // the folders above.
    if (GetFileSystem() != nullptr)
        DestroyFileSystem();
    if (CreateFileSystem(MOXEL_NEW(LocalFileSystemPosix, kMemFile), nullptr) == nullptr)
        _exit(9);

    if (!ObjectModuleInitialize() || !CreateEventManager() || !Transform::RegisterFactory() ||
        !PlayerSettings::RegisterFactory())
        _exit(11);
    RegisterAllClasses();
    if (!GetTypeRegistry()->AssignTypeIndices())
        _exit(12);
    InitializeManagerContextTypes();
    MessageHandler& handler = GetMessageHandler();
    handler.Initialize(GetTypeRegistry(), TypeOf<Object>());
    if (!handler.RegisterMessageCallback(TypeOf<Transform>(), kOnApplicationQuit, &HearQuit, nullptr))
        _exit(13);
    handler.ResolveCallbacks();
    auto* settings = static_cast<PlayerSettings*>(
        ProduceObject(TypeOf<PlayerSettings>(), 0, kMemManager, kCreateObjectDefault));
    if (settings == nullptr || !SetManagerPtrInContext(kPlayerSettingsIndex, settings))
        _exit(14);
    // The folder of the game the settings name, where the quit saves the prefs.
    s_Seen.prefsPath = std::string(GetPreferencesFolder().c_str()) + "/prefs";
    if (s_Seen.prefsPath.rfind(folder, 0) != 0)
        _exit(8); // never the user's own folders
    GameObject* listener = CreateGameObject(core::string("Listener"), "Transform", nullptr);
    if (listener == nullptr)
        _exit(15);
    s_Seen.listener = listener->GetInstanceID();
    CreatePlayerPrefsStore();
    PlayerPrefs::SetInt(core::string("Quit order"), 7);
    CreatePersistentObjectManager();
    GetPreloadManager();
    GetGlobalCallbackLists().beforeShutdown.Register(&ObserveQuitAccepted);
    static QuitFlagEventSource s_Events;
    SetPlayerEventSource(&s_Events);

    const bool ended = PlayerQuit(false);
    const bool prefsSaved = PrefsFileHolds("Quit order");
    const bool torndown = GetPreloadManagerIfExists() == nullptr && GetPersistentObjectManager() == nullptr &&
                          InstanceIDToObject(s_Seen.listener, false) == nullptr &&
                          GetManagerPtrFromContext(kPlayerSettingsIndex) == nullptr;
    std::filesystem::remove_all(folder);
    std::fflush(nullptr);
    if (!ended)
        _exit(1);
    if (!s_Seen.heardBeforeCallbacks)
        _exit(2);
    if (!s_Seen.everythingUpAtCallbacks)
        _exit(3);
    if (s_Seen.prefsSavedAtCallbacks)
        _exit(4);
    if (!prefsSaved)
        _exit(5);
    if (!torndown)
        _exit(6);
    if (GetPlayerPauseState() != kPlayerPaused)
        _exit(7); // a confirmed quit stays paused to the end
    _exit(0);
}

TEST(PlayerQuitDeathTest, AConfirmedQuitTellsTheScriptsThenTheCallbacksThenSavesAndTearsDown)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(QuitAndCheckTheOrder(), testing::ExitedWithCode(0), "");
}
} // namespace
