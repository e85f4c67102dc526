// The methods the run-time initialise-on-load manager lists, run over the real scripting runtime
// around the player's first scene: the engine's and the game's "before" lists ahead of every awake
// of the scene's objects, the "after" lists once the scripts heard the scene loaded, and nothing
// for a scene loaded afterwards. The engine starts as the player starts it, on a data folder this
// test writes with the build's own writers (global managers, two levels, the engine assembly and a
// game assembly of listed methods); the game's methods and the engine's root attachments (made as
// the scene's root transforms awake) record into one line of events.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Player/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Player/SceneLoadCleanup.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneLoading.h"
#include "Tests/FirstScene/FirstSceneEngine.h"
#include "Tools/DataWriter/Writer/LevelWriter.h"

namespace
{
using Manager = RuntimeInitializeOnLoadManager;

std::vector<std::string> s_Events;

void Record(MonoString* text)
{
    core::string engineText;
    ScriptingStringToEngineString(engineText, text);
    s_Events.push_back(engineText.c_str());
}

const ScriptingInternalCall kProbeCalls[] = {
    SCRIPTING_INTERNAL_CALL("FirstSceneProbes.Recorder::Record", Record),
};

void RecordRootAttached(GameObject& go)
{
    s_Events.push_back("root " + std::string(go.GetName()));
}

// The listed methods: the engine's lists subscribe to the scene-loaded event, throw, and run after
// the scene; the game's lists name a class and a method the assembly lacks, a method declared only
// in the listed class's base, and one method twice.
void FillLists(Manager& m)
{
    m.m_AssemblyNames.push_back(core::string("Assembly-CSharp.dll"));
    m.m_NamespaceNames.push_back(core::string("FirstSceneProbes"));
    for (const char* name : {"EngineHooks", "GameHooks", "MissingHooks"})
    {
        Manager::ClassInfo info;
        info.m_ClassName = name;
        m.m_ClassInfos.push_back(info);
    }
    const struct
    {
        int classIndex;
        const char* method;
    } methods[] = {
        {0, "Subscribe"}, {0, "Throw"}, {0, "After"}, {1, "Before"}, {1, "After"}, {1, "Inherited"}, {1, "Missing"},
        {2, "Before"},
    };
    for (const auto& method : methods)
    {
        Manager::ClassMethodInfo info;
        info.m_ClassIndex = method.classIndex;
        info.m_MethodName = method.method;
        m.m_ClassMethodInfos.push_back(info);
    }
    for (const int index : {0, 1})
        m.m_BeforeMoxelMethodExecutionOrders.push_back(index);
    for (const int index : {7, 3, 6, 5, 3})
        m.m_BeforeMethodExecutionOrders.push_back(index);
    m.m_AfterMoxelMethodExecutionOrders.push_back(2);
    m.m_AfterMethodExecutionOrders.push_back(4);
}

bool WriteManagers(const std::string& folder)
{
    auto* lists = MakeObject<Manager>();
    if (lists == nullptr)
        return false;
    FillLists(*lists);
    const bool written =
        WriteFirstSceneManagers(folder, {"Assets/Scenes/First.moxel", "Assets/Scenes/Second.moxel"}, *lists,
                                kRuntimeInitializeOnLoadManagerIndex);
    DeleteObject(lists);
    return written;
}

// A level of root game objects (each with a child), made at run time, written and destroyed.
bool WriteLevel(const std::string& folder, int index, std::initializer_list<const char*> roots)
{
    const std::string level = "level" + std::to_string(index);
    const std::string shared = "sharedassets" + std::to_string(index) + ".assets";
    LevelWriter writer{core::string(level.c_str()), core::string(shared.c_str())};
    std::vector<GameObject*> made;
    bool added = true;
    for (const char* name : roots)
    {
        GameObject* root = CreateGameObject(core::string(name), "Transform", nullptr, nullptr);
        GameObject* child = CreateGameObject(core::string(name) + "Child", "Transform", nullptr, nullptr);
        if (root == nullptr || child == nullptr)
            return false;
        child->QueryComponent<Transform>()->SetParent(root->QueryComponent<Transform>());
        added = writer.AddGameObjectHierarchy(*root) && added;
        made.push_back(root);
    }
    const bool written = added && writer.Write(core::string((folder + "/" + level).c_str()),
                                               core::string((folder + "/" + shared).c_str()));
    for (GameObject* root : made)
        DestroyObjectChecked(root, false);
    return written;
}

// Two levels, and the run-time initialise-on-load manager with the lists.
class FirstSceneScriptEngine : public FirstSceneEngine
{
public:
    FirstSceneScriptEngine()
        : FirstSceneEngine("FirstSceneScriptTests", "FirstScene", kRuntimeInitializeOnLoadManagerIndex)
    {
    }

private:
    void RegisterTestCalls() override { RegisterScriptingInternalCalls(kProbeCalls); }

    bool WriteData(const std::string& folder) override
    {
        return WriteManagers(folder) && WriteLevel(folder, 0, {"A", "B"}) && WriteLevel(folder, 1, {"C"});
    }

    void AfterManagersLoaded(const std::string&) override
    {
        ASSERT_NE(GetRuntimeInitializeOnLoadManagerPtr(), nullptr);
    }
};

[[maybe_unused]] testing::Environment* const s_Engine =
    testing::AddGlobalTestEnvironment(new FirstSceneScriptEngine);

std::vector<std::string> RootNamesOfActiveScene()
{
    dynamic_array<GameObject*> roots(kMemTempAlloc);
    GetSceneManager().GetActiveScene()->GetRootGameObjects(roots);
    std::vector<std::string> names;
    for (GameObject* go : roots)
        names.push_back(go->GetName());
    return names;
}

TEST(FirstSceneScripts, ListedMethodsRunBeforeTheFirstSceneAwakesAndAfterItLoadedAndNotForLaterScenes)
{
    ASSERT_TRUE(FirstSceneEngine::IsStarted());
    GetGlobalCallbackLists().rootAttachedToScene.Register(&RecordRootAttached);
    s_Events.clear();
    LogCapture capture;
    EXPECT_EQ(BeginFirstSceneLoad(false), nullptr) << "loaded at once";
    EXPECT_EQ(s_Events, (std::vector<std::string>{
                            // The engine's "before" list, then the game's: a missing class and a
                            // missing method are skipped, a base class's method is found, an index
                            // listed twice runs twice; after the throwing method the rest still run.
                            "engine before",
                            "game before",
                            "inherited",
                            "game before",
                            // The scene's root transforms awake.
                            "root A",
                            "root B",
                            // The scripts hear the scene become active and loaded (mode 2, the
                            // first scene).
                            "active from none",
                            "loaded 2",
                            "engine after",
                            "game after",
                        }));
    EXPECT_EQ(RootNamesOfActiveScene(), (std::vector<std::string>{"A", "B"}));
    int exceptions = 0;
    for (const LogCapture::Entry& entry : capture.Entries())
    {
        if (entry.message.find("listed method failed") != std::string::npos)
            ++exceptions;
        else
            EXPECT_EQ(entry.message.find("Unable to find"), std::string::npos) << entry.message;
    }
    EXPECT_EQ(exceptions, 1) << "the exception is logged once";

    // A scene loaded after the start, as scripts load them: no list runs; the scripts hear the
    // first scene go, then the new one become active and loaded.
    s_Events.clear();
    LoadSceneOperation* second =
        LoadSceneByNameOrIndex(GetSceneManager(), core::string(), 1, SceneLoadMode::Single, false);
    ASSERT_NE(second, nullptr);
    GetPreloadManager()->WaitForAllOperations();
    second->Release();
    EXPECT_EQ(s_Events, (std::vector<std::string>{"unloaded", "root C", "active from none", "loaded 0"}));
    GetGlobalCallbackLists().rootAttachedToScene.Unregister(&RecordRootAttached);
}
} // namespace
