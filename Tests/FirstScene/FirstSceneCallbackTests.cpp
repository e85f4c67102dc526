// The callbacks of C# behaviours in the first scene the player loads, over the real scripting
// runtime: the engine starts as the player starts it on a data folder this test writes with the
// build's own writers (global managers, one level whose script assets are its shared assets, the
// engine assembly and a game assembly of probe behaviours compiled by mcs); the test loads the
// first scene, runs frames through the behaviour lists and the delayed calls in the player loop's
// order, and disables, re-enables, activates and destroys objects as scripts would. The probes
// record "<game object>:<callback>" into one line.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Player/SceneLoadCleanup.h"
#include "Runtime/Player/Tests/TestVRDevice.h"
#include "Runtime/SceneManager/RuntimeScene.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Tests/FirstScene/FirstSceneEngine.h"
#include "Tools/DataWriter/Writer/LevelWriter.h"

namespace
{
constexpr const char* kNamespace = "FirstSceneCallbacks";
constexpr const char* kGameAssembly = "Assembly-CSharp.dll";

struct ProbeObject
{
    const char* name;
    const char* script;
    bool active;
    bool enabled;
};

// The level's root game objects, each with a transform and one probe behaviour.
constexpr ProbeObject kProbes[] = {
    {"Probe", "SceneProbe", true, true},
    {"Disabled", "SceneProbe", true, false},
    {"Inactive", "SceneProbe", false, true},
    {"Thrower", "ThrowingAwakeProbe", true, true},
};

// The objects are made with their game objects inactive, so that no script runs here, and stored
// with their own active flags; the script assets go into the level's shared assets. Everything
// made is destroyed again.
bool WriteProbeLevel(const std::string& folder)
{
    MonoManager& scripting = *GetMonoManager();
    std::vector<MonoScript*> scripts;
    for (const char* name : {"SceneProbe", "ThrowingAwakeProbe"})
    {
        MonoClass* klass =
            scripting.FindClassInAssembly(core::string(name), core::string(kNamespace), core::string(kGameAssembly));
        MonoScript* script = klass != nullptr ? CreateMonoScriptForClass(klass) : nullptr;
        if (script == nullptr)
            return false;
        InsertScriptInstanceID(scripting.GetScripts(), *script);
        scripts.push_back(script);
    }
    std::vector<GameObject*> roots;
    bool made = true;
    for (const ProbeObject& probe : kProbes)
    {
        GameObject* go = CreateGameObjectWithHideFlags(core::string(probe.name), false, 0, "Transform", nullptr);
        MonoClass* klass = scripting.FindClassInAssembly(core::string(probe.script), core::string(kNamespace),
                                                         core::string(kGameAssembly));
        auto* behaviour =
            go != nullptr ? static_cast<MonoBehaviour*>(AddComponent(*go, TypeOf<MonoBehaviour>(), klass, nullptr))
                          : nullptr;
        made = made && behaviour != nullptr && !behaviour->GetScript().IsNull();
        if (go == nullptr)
            break;
        if (behaviour != nullptr)
            behaviour->SetEnabled(probe.enabled);
        go->SetIsActiveInSubtree(probe.active);
        roots.push_back(go);
    }
    bool written = false;
    if (made)
    {
        LevelWriter writer{core::string("level0"), core::string("sharedassets0.assets")};
        bool added = true;
        for (MonoScript* script : scripts)
            added = writer.AddSharedAsset(*script) && added;
        for (GameObject* go : roots)
            added = writer.AddGameObjectHierarchy(*go) && added;
        written = added && writer.Write(core::string((folder + "/level0").c_str()),
                                        core::string((folder + "/sharedassets0.assets").c_str()));
    }
    for (GameObject* go : roots)
    {
        go->SetIsActiveInSubtree(false);
        DestroyObjectChecked(go, false);
    }
    // The level loads its own copies of the scripts.
    scripting.GetScripts().clear();
    for (MonoScript* script : scripts)
        DeleteObject(script);
    return written;
}

// The build's one scene and the delayed calls; after the managers, the level of probes, which
// needs the game's script classes, and the world set playing.
class FirstSceneCallbackEngine : public FirstSceneEngine
{
public:
    FirstSceneCallbackEngine()
        : FirstSceneEngine("FirstSceneCallbackTests", "FirstSceneCallbacks", kDelayedCallManagerIndex)
    {
    }

private:
    bool WriteData(const std::string& folder) override
    {
        return WriteFirstSceneManagersWithDelayedCalls(folder, {"Assets/Scenes/Probes.moxel"});
    }

    void AfterManagersLoaded(const std::string& folder) override
    {
        ASSERT_TRUE(WriteProbeLevel(folder));
        SetWorldPlaying(true);
    }
};

[[maybe_unused]] testing::Environment* const s_Engine =
    testing::AddGlobalTestEnvironment(new FirstSceneCallbackEngine);

// The probes' callbacks since the last take.
std::string TakeLog()
{
    return TakeScriptLog("ProbeLog", kNamespace);
}

// The entries of one game object's probe, in order, without its name.
std::vector<std::string> CallbacksOf(const std::string& log, const std::string& name)
{
    std::vector<std::string> calls;
    std::istringstream words(log);
    std::string word;
    while (words >> word)
        if (word.rfind(name + ":", 0) == 0)
            calls.push_back(word.substr(name.size() + 1));
    return calls;
}

using Calls = std::vector<std::string>;

GameObject* FindRoot(const char* name)
{
    dynamic_array<GameObject*> roots(kMemTempAlloc);
    GetSceneManager().GetActiveScene()->GetRootGameObjects(roots);
    for (GameObject* go : roots)
        if (std::string(go->GetName()) == name)
            return go;
    return nullptr;
}

MonoBehaviour* ProbeOf(GameObject& go)
{
    return go.QueryComponent<MonoBehaviour>();
}

// One frame in the player loop's order: start-up calls, one fixed step, updates, frame calls, late
// updates, frame calls again, end-of-frame calls.
void RunFrame()
{
    DelayedCallManager& calls = *GetDelayedCallManager();
    calls.Update(DelayedCallManager::kRunAtStartup);
    GetFixedBehaviourManager()->Update();
    calls.Update(DelayedCallManager::kRunInFixedStep);
    GetBehaviourManager()->Update();
    calls.Update(DelayedCallManager::kRunInFrame);
    GetLateBehaviourManager()->Update();
    calls.Update(DelayedCallManager::kRunInFrame);
    calls.Update(DelayedCallManager::kRunAtEndOfFrame);
}

// Runs first: a VR device with a splash screen of its own takes the first load over.
TEST(FirstSceneCallbacks, AVRDeviceShowingItsOwnSplashScreenLoadsTheFirstSceneItself)
{
    ASSERT_TRUE(FirstSceneEngine::IsStarted());
    static int s_BeforeFirstScene = 0;
    s_BeforeFirstScene = 0;
    auto count = [] { ++s_BeforeFirstScene; };
    GetGlobalCallbackLists().beforeFirstSceneLoad.Register(+count);
    TestVRDevice vr;
    vr.showsOwnSplash = true;
    SetVRModuleInterface(&vr);
    EXPECT_EQ(BeginFirstSceneLoad(true), nullptr);
    SetVRModuleInterface(nullptr);
    GetGlobalCallbackLists().beforeFirstSceneLoad.Unregister(+count);
    EXPECT_EQ(s_BeforeFirstScene, 1) << "the device is set up before it is asked";
    EXPECT_EQ(vr.splashScreensCreated, 1);
    EXPECT_EQ(FindRoot("Probe"), nullptr) << "the player loaded nothing itself";
    EXPECT_EQ(TakeLog(), "") << "no script ran";
}

TEST(FirstSceneCallbacks, ProbeBehavioursOfTheFirstSceneGetTheirCallbacksInOrder)
{
    ASSERT_TRUE(FirstSceneEngine::IsStarted());
    LogCapture capture;
    EXPECT_EQ(BeginFirstSceneLoad(false), nullptr) << "loaded at once";
    GameObject* probe = FindRoot("Probe");
    GameObject* disabled = FindRoot("Disabled");
    GameObject* inactive = FindRoot("Inactive");
    GameObject* thrower = FindRoot("Thrower");
    ASSERT_TRUE(probe != nullptr && disabled != nullptr && inactive != nullptr && thrower != nullptr);
    ASSERT_TRUE(ProbeOf(*probe) != nullptr && ProbeOf(*thrower) != nullptr);

    // Loading wakes the active objects' behaviours: an enabled one is enabled too, a disabled one
    // only wakes, an inactive game object's waits; a throwing Awake is logged once with its
    // behaviour, which is then disabled.
    std::string log = TakeLog();
    EXPECT_EQ(CallbacksOf(log, "Probe"), (Calls{"Awake", "OnEnable"})) << log;
    EXPECT_EQ(CallbacksOf(log, "Disabled"), (Calls{"Awake"})) << log;
    EXPECT_EQ(CallbacksOf(log, "Inactive"), Calls{}) << log;
    EXPECT_EQ(CallbacksOf(log, "Thrower"), (Calls{"Awake"})) << log;
    int exceptions = 0;
    for (const LogCapture::Entry& entry : capture.Entries())
    {
        if (entry.mode != 0x20104)
            continue;
        ++exceptions;
        EXPECT_NE(entry.message.find("probe awake refused"), std::string::npos) << entry.message;
        EXPECT_EQ(entry.instanceID, ProbeOf(*thrower)->GetInstanceID());
    }
    EXPECT_EQ(exceptions, 1);
    EXPECT_FALSE(ProbeOf(*thrower)->GetEnabled());

    // Start once, in the first frame's first delayed-call pass; then the updates of every frame.
    RunFrame();
    RunFrame();
    log = TakeLog();
    EXPECT_EQ(CallbacksOf(log, "Probe"), (Calls{"Start", "FixedUpdate", "Update", "LateUpdate", "FixedUpdate",
                                                "Update", "LateUpdate"}))
        << log;
    EXPECT_EQ(CallbacksOf(log, "Disabled"), Calls{});
    EXPECT_EQ(CallbacksOf(log, "Thrower"), Calls{});

    // Disabled and enabled again: OnDisable, then OnEnable without a second Awake or Start.
    ProbeOf(*probe)->SetEnabled(false);
    RunFrame();
    ProbeOf(*probe)->SetEnabled(true);
    RunFrame();
    log = TakeLog();
    EXPECT_EQ(CallbacksOf(log, "Probe"), (Calls{"OnDisable", "OnEnable", "FixedUpdate", "Update", "LateUpdate"}))
        << log;

    // The inactive game object activated: Awake and OnEnable now, Start in the next frame.
    inactive->SetActive(true);
    EXPECT_EQ(CallbacksOf(TakeLog(), "Inactive"), (Calls{"Awake", "OnEnable"}));
    RunFrame();
    EXPECT_EQ(CallbacksOf(TakeLog(), "Inactive"), (Calls{"Start", "FixedUpdate", "Update", "LateUpdate"}));

    // Destroyed: OnDisable and OnDestroy, and no call after.
    DestroyObjectChecked(probe, false);
    log = TakeLog();
    EXPECT_EQ(CallbacksOf(log, "Probe"), (Calls{"OnDisable", "OnDestroy"})) << log;
    RunFrame();
    EXPECT_EQ(CallbacksOf(TakeLog(), "Probe"), Calls{});

    // A disabled behaviour's game object destroyed: it woke, so it hears OnDestroy, never OnDisable.
    DestroyObjectChecked(disabled, false);
    EXPECT_EQ(CallbacksOf(TakeLog(), "Disabled"), (Calls{"OnDestroy"}));
}
} // namespace
