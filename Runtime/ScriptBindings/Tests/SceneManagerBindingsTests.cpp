#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneBuildList.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Two scenes in the build; names are looked up by their file name, ignoring case.
class TwoSceneBuild : public SceneBuildList
{
public:
    int GetSceneCount() const override { return 2; }
    core::string GetScenePathAt(int index) const override
    {
        return index == 0 ? core::string("Assets/Scenes/Level1.moxel") : core::string("Assets/Menu.moxel");
    }
    core::string GetLevelFileAt(int index) const override { return FormatString("level%d", index); }
    int GetSceneIndex(const core::string& nameOrPath) const override
    {
        if (StrIEquals(nameOrPath, "level1") || nameOrPath == "Assets/Scenes/Level1.moxel")
            return 0;
        if (StrIEquals(nameOrPath, "menu"))
            return 1;
        return -1;
    }
    core::string ConvertSceneNameToPath(const core::string& name) const override
    {
        return core::string("Assets/") + name + ".moxel";
    }

private:
    static bool StrIEquals(const core::string& a, const char* b)
    {
        return a.size() == std::char_traits<char>::length(b) && strncasecmp(a.c_str(), b, a.size()) == 0;
    }
};

class SceneManagerBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetScriptBindingsTestRuntime().started);
        m_Created = GetSceneManagerPtr() == nullptr;
        CreateSceneManager();
        ASSERT_NE(GetSceneManagerPtr(), nullptr);
        m_PreviousBuild = SetSceneBuildList(&m_Build);
    }

    void TearDown() override
    {
        SetSceneBuildList(m_PreviousBuild);
        if (m_Created)
            DestroySceneManager();
    }

    static std::string Call(const char* method, std::initializer_list<void*> arguments)
    {
        return CallTestsMethod("SceneProbe", method, arguments);
    }
    static MonoString* Text(const char* text) { return text != nullptr ? mono_string_new_wrapper(text) : nullptr; }
    static std::string Create(const char* name) { return Call("Create", {Text(name)}); }
    static std::string Describe(int handle) { return Call("Describe", {&handle}); }
    static int Handle(const std::string& text) { return std::stoi(text); }

    TwoSceneBuild m_Build;
    const SceneBuildList* m_PreviousBuild = nullptr;
    bool m_Created = false;
};

const char kZeroGUID[] = "00000000000000000000000000000000";

TEST_F(SceneManagerBindings, CreatedScenesAreListedLoadedNamedAndNotActive)
{
    const int countBefore = GetSceneManager().GetSceneCount();
    const std::string made = Create("Extra");
    ASSERT_NE(made.find_first_not_of("-0123456789"), 0u) << made;
    const int handle = Handle(made);
    EXPECT_NE(handle, 0);
    EXPECT_EQ(Call("Count", {}), std::to_string(countBefore + 1) + " 2");
    EXPECT_EQ(Describe(handle), std::string("True 'Extra' '' -1 2 True 0 False ") + kZeroGUID);
    int last = countBefore;
    EXPECT_EQ(Call("At", {&last}), made);
    EXPECT_EQ(Call("ByName", {Text("eXTRA")}), made) << "names ignore case";
    EXPECT_EQ(Call("ByPath", {Text("Extra")}), "0") << "a created scene has no path";
    EXPECT_NE(Call("Active", {}), made);

    EXPECT_EQ(Create(nullptr), "System.ArgumentNullException|Value cannot be null.\nParameter name: The input scene "
                               "name cannot be null|The input scene name cannot be null");
    EXPECT_EQ(Create(""), "System.ArgumentException|The input scene name cannot be empty|");
    EXPECT_EQ(Create("EXTRA"), "System.ArgumentException|Scene with name \"EXTRA\" already exists|");
    EXPECT_EQ(Call("Count", {}), std::to_string(countBefore + 1) + " 2") << "a refused creation adds nothing";

    // Run-time scenes take any name, also one another scene has; null gives the empty name.
    int other = Handle(Create("Other"));
    EXPECT_EQ(Call("SetName", {&other, Text("Extra")}), "returned");
    EXPECT_EQ(Describe(other).substr(0, 13), "True 'Extra' ");
    EXPECT_EQ(Call("SetName", {&other, nullptr}), "returned");
    EXPECT_EQ(Describe(other).substr(0, 8), "True '' ");
}

TEST_F(SceneManagerBindings, IndicesOutsideTheListsRaiseWithTheirNumbers)
{
    const int count = GetSceneManager().GetSceneCount();
    int index = count;
    EXPECT_EQ(Call("At", {&index}), "System.IndexOutOfRangeException|Scene index \"" + std::to_string(count) +
                                        "\" is out of range.");
    index = -1;
    EXPECT_EQ(Call("At", {&index}), "System.IndexOutOfRangeException|Scene index \"-1\" is out of range.");
    index = 2;
    EXPECT_EQ(Call("ByBuildIndex", {&index}),
              "System.ArgumentException|GetSceneByBuildIndex: Invalid build index: 2\nTo add a scene to the build "
              "settings use the menu File->Build Settings...|");
    index = 1;
    EXPECT_EQ(Call("ByBuildIndex", {&index}), "0") << "a build scene that is not loaded";
}

TEST_F(SceneManagerBindings, HandlesThatResolveToNothingReadAsInvalid)
{
    for (int handle : {0, 123457})
    {
        EXPECT_EQ(Describe(handle), std::string("False null null -1 0 False 0 False ") + kZeroGUID) << handle;
        EXPECT_EQ(Call("SetName", {&handle, Text("x")}), "returned");
        EXPECT_EQ(Call("SetActive", {&handle}),
                  "System.ArgumentException|SceneManager.SetActiveScene failed; invalid scene|");
        EXPECT_EQ(Call("Unload", {&handle}), "System.ArgumentException|Scene to unload is invalid|");
    }
    const int keep = GetSceneManager().GetDontDestroyOnLoadScene().GetHandle();
    EXPECT_EQ(Describe(keep),
              std::string("True 'DontDestroyOnLoad' 'DontDestroyOnLoad' -1 2 True 0 False ") + kZeroGUID);
    EXPECT_EQ(Call("SetName", {const_cast<int*>(&keep), Text("renamed")}),
              "System.InvalidOperationException|Setting a name on a saved scene is not allowed (the filename is "
              "used as name). Scene: 'DontDestroyOnLoad'");
    EXPECT_EQ(Call("ByName", {Text("DontDestroyOnLoad")}), "0") << "lookups do not find the built-in scene";
}

TEST_F(SceneManagerBindings, ActivationUnloadAndTheirRefusals)
{
    const int first = Handle(Create("First"));
    const int second = Handle(Create("Second"));
    EXPECT_EQ(Call("SetActive", {const_cast<int*>(&first)}), "True");
    EXPECT_EQ(Call("Active", {}), std::to_string(first));
    EXPECT_EQ(Call("SetActive", {const_cast<int*>(&first)}), "False") << "already active";

    // Unloading the active scene hands activation to the next loaded scene; the handle dies.
    EXPECT_EQ(Call("Unload", {const_cast<int*>(&first)}), "True");
    EXPECT_EQ(Call("Active", {}), std::to_string(second));
    EXPECT_EQ(Describe(first).substr(0, 6), "False ");
    EXPECT_EQ(Call("SetActive", {const_cast<int*>(&first)}),
              "System.ArgumentException|SceneManager.SetActiveScene failed; invalid scene|");

    // The built-in scene is never unloaded, and nothing unloads at once inside physics callbacks.
    const int keep = GetSceneManager().GetDontDestroyOnLoadScene().GetHandle();
    EXPECT_EQ(Call("Unload", {const_cast<int*>(&keep)}), "False");
    const std::uint32_t flags = SetDisallowFlags(GetDisallowFlags() | kDisallowImmediateDestruction);
    const std::string forbidden =
        "System.InvalidOperationException|Scene cannot be unloaded synchronous during physics callbacks, use "
        "UnloadSceneAsync(...)";
    EXPECT_EQ(Call("Unload", {const_cast<int*>(&second)}), forbidden);
    EXPECT_EQ(Call("UnloadByName", {Text("no such scene")}), forbidden) << "tested before the lookup";
    SetDisallowFlags(flags);
    EXPECT_EQ(Call("UnloadByName", {Text("no such scene")}), "System.ArgumentException|Scene to unload is invalid|");
    EXPECT_EQ(Describe(second).substr(0, 5), "True ");
}

TEST_F(SceneManagerBindings, RootsKeepTheirOrderAcrossMovesAndMerges)
{
    const int source = Handle(Create("Source"));
    const int destination = Handle(Create("Destination"));
    RuntimeScene* sourceScene = GetSceneManager().GetSceneByHandle(source);
    ASSERT_NE(sourceScene, nullptr);
    GameObject* objects[3];
    MonoObject* wrappers[3];
    for (int i = 0; i < 3; ++i)
    {
        objects[i] = CreateGameObject(FormatString("root %d", i), "Transform", nullptr);
        ASSERT_NE(objects[i], nullptr);
        Transform* transform = objects[i]->QueryComponent<Transform>();
        SceneRootList::RemoveRootTransform(*transform);
        sourceScene->AddRootTransform(*transform);
        wrappers[i] = ScriptingWrapperForObject(objects[i]);
    }
    EXPECT_EQ(Call("RootOrder", {const_cast<int*>(&source), wrappers[0], wrappers[1], wrappers[2]}), "a b c");
    EXPECT_EQ(Call("FillListInPlace", {const_cast<int*>(&source), wrappers[0]}), "3 1 True");

    // Moving a root appends it to the destination.
    EXPECT_EQ(Call("Move", {wrappers[1], const_cast<int*>(&destination)}), "returned");
    EXPECT_EQ(Call("RootOrder", {const_cast<int*>(&destination), wrappers[0], wrappers[1], wrappers[2]}), "b");
    EXPECT_EQ(Call("Move", {nullptr, const_cast<int*>(&destination)}), "System.NullReferenceException|");
    int none = 0;
    EXPECT_EQ(Call("Move", {wrappers[0], &none}), "System.ArgumentException|Destination scene is not valid|");
    objects[2]->QueryComponent<Transform>()->SetParent(objects[0]->QueryComponent<Transform>());
    EXPECT_EQ(Call("Move", {wrappers[2], const_cast<int*>(&destination)}),
              "System.ArgumentException|Gameobject is not a root in a scene|");

    // A merge puts the source's roots after the destination's and unloads the source.
    EXPECT_EQ(Call("Merge", {const_cast<int*>(&source), const_cast<int*>(&source)}), "returned");
    EXPECT_EQ(Call("Merge", {&none, const_cast<int*>(&destination)}), "System.ArgumentException|Source scene is invalid|");
    EXPECT_EQ(Call("Merge", {const_cast<int*>(&source), &none}), "System.ArgumentException|DestinationScene is invalid|");
    EXPECT_EQ(Call("Merge", {const_cast<int*>(&source), const_cast<int*>(&destination)}), "returned");
    EXPECT_EQ(Call("RootOrder", {const_cast<int*>(&destination), wrappers[0], wrappers[1], wrappers[2]}), "b a");
    EXPECT_EQ(Describe(source).substr(0, 6), "False ");
    for (GameObject* go : {objects[0], objects[1]})
        DestroyObjectChecked(go, false);
}

TEST_F(SceneManagerBindings, LoadsThatFindNoSceneLogTheReasonAndGiveNoOperation)
{
    const struct
    {
        const char* name;
        int buildIndex;
        const char* error;
    } cases[] = {
        {nullptr, 2,
         "Scene with build index: 2 couldn't be loaded because it has not been added to the build settings.\nTo add "
         "a scene to the build settings use the menu File->Build Settings..."},
        {"", -1, "Cannot load scene: Invalid scene name (empty string) and invalid build index -1"},
        {"Nowhere", -1,
         "Scene 'Nowhere' couldn't be loaded because it has not been added to the build settings or the AssetBundle "
         "has not been loaded.\nTo add a scene to the build settings use the menu File->Build Settings..."},
    };
    for (const auto& c : cases)
    {
        const int before = GetSceneManager().GetSceneCount();
        LogCapture capture;
        EXPECT_EQ(Call("LoadAsync", {Text(c.name), const_cast<int*>(&c.buildIndex)}), "null");
        int errors = 0;
        for (const LogCapture::Entry& entry : capture.Entries())
            if (entry.message == c.error && entry.logType == 0)
                ++errors;
        EXPECT_EQ(errors, 1) << c.error;
        EXPECT_EQ(GetSceneManager().GetSceneCount(), before);
    }
}

TEST_F(SceneManagerBindings, SceneUtilityConvertsBetweenBuildIndicesAndPaths)
{
    for (int index : {0, 1, 2, -1, -5})
    {
        const char* expected = index == 0 ? "'Assets/Scenes/Level1.moxel'" : index == 1 ? "'Assets/Menu.moxel'" : "''";
        EXPECT_EQ(Call("PathOfBuildIndex", {&index}), expected) << index;
    }
    EXPECT_EQ(Call("BuildIndexOfPath", {Text("LEVEL1")}), "0");
    EXPECT_EQ(Call("BuildIndexOfPath", {Text("menu")}), "1");
    EXPECT_EQ(Call("BuildIndexOfPath", {Text("")}), "-1");
    EXPECT_EQ(Call("BuildIndexOfPath", {nullptr}), "-1");
}
} // namespace
