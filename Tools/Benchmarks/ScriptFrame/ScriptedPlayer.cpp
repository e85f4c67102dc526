#include "Tools/Benchmarks/ScriptFrame/ScriptedPlayer.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Player/PlayerFrameLoop.h"
#include "Runtime/Player/RuntimeStartup.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"
#include "Tools/Benchmarks/Common/HeadlessPlayer.h"

namespace scriptedplayer
{
namespace
{
std::unique_ptr<PlayerFrameLoop> s_Loop;

// The build's data folder copied into the home, its script assembly replaced by the benchmark's.
std::string MakeDataFolder(const std::string& home)
{
    namespace fs = std::filesystem;
    const fs::path data = fs::path(home) / "Bench_Data";
    std::error_code error;
    fs::copy(MOXEL_BENCH_PLAYER_DATA_FOLDER, data, fs::copy_options::recursive, error);
    if (!error)
        fs::copy_file(MOXEL_BENCH_SPINNER_ASSEMBLY, data / "Managed" / "Assembly-CSharp.dll",
                      fs::copy_options::overwrite_existing, error);
    // The sample's symbol file does not describe the replaced assembly.
    fs::remove(data / "Managed" / "Assembly-CSharp.dll.mdb", error);
    if (error)
        Fail("the data folder could not be copied");
    return data.string();
}

// The scripting runtime as the player starts it (every internal call and the script bindings),
// then the engine over the data folder without its first scene: an empty scene is active.
void StartOver(const std::string& dataFolder)
{
    InstallScriptBindings();
    if (!LoadMonoFunctions(core::string(MOXEL_BENCH_MONO_LIBRARY)) ||
        mono_jit_init_version("ScriptFrameBenchmarks", "v4.0.30319") == nullptr)
        Fail("the scripting runtime did not start");
    RegisterAllInternalCalls();
    if (const char* failure = headlessplayer::StartEngine(core::string(dataFolder.c_str())))
        Fail(failure);
    GetSceneManager().CreateAndActivateEmptyScene();
    headlessplayer::RunFramesBackToBack();
    s_Loop = std::make_unique<PlayerFrameLoop>(true, &headlessplayer::NeverQuit);
}
} // namespace

void Fail(const char* what)
{
    std::fprintf(stderr, "ScriptFrameBenchmarks: %s; nothing was timed\n", what);
    std::abort();
}

std::string Start()
{
    // Per-user files of the run and the data folder's copy go to a home of the benchmark's own.
    char home[] = "/tmp/moxel-script-frame-bench-XXXXXX";
    if (mkdtemp(home) == nullptr)
        Fail("no temporary home");
    setenv("HOME", home, 1);
    unsetenv("XDG_CONFIG_HOME");
    InitializeRuntime();
    StartOver(MakeDataFolder(home));
    return home;
}

MonoClass* FindScriptClass(const char* name)
{
    MonoManager* scripting = GetMonoManagerPtr();
    MonoClass* klass = scripting != nullptr ? scripting->FindClassInAssembly(core::string(name), core::string("MoxelBench"),
                                                                             core::string("Assembly-CSharp.dll"))
                                            : nullptr;
    if (klass == nullptr)
        Fail("a script class of the benchmarks was not loaded");
    return klass;
}

std::vector<GameObject*> MakeScriptedObjects(MonoClass* script, int count)
{
    std::vector<GameObject*> objects;
    objects.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        GameObject* go = CreateGameObject(core::string("Scripted"), "Transform", nullptr);
        core::string error;
        Component* behaviour = go != nullptr ? AddComponent(*go, TypeOf<MonoBehaviour>(), script, &error) : nullptr;
        if (behaviour == nullptr)
            Fail("a scripted object could not be made");
        // Behaviours are made disabled; enabling one on an active game object starts it.
        behaviour->SetEnabled(true);
        objects.push_back(go);
    }
    return objects;
}

MonoBehaviour& ScriptOf(GameObject& go)
{
    // The transform comes first, the script behaviour after it.
    return *static_cast<MonoBehaviour*>(go.GetComponentPtrAtIndex(1));
}

void DestroyAll(const std::vector<GameObject*>& objects)
{
    for (GameObject* go : objects)
        DestroyObjectChecked(go, false);
    RunFrame();
}

void RunFrame()
{
    s_Loop->RunIteration();
}
} // namespace scriptedplayer
