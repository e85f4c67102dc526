// Asynchronous scene loads beside Godot 3 loading the same tree of nodes, in the same run:
// - SceneLoad/<objects>: a level of that many game objects (groups of one root transform with nine
//   children), written by the build's level writer, loaded in single mode by build index while the
//   main thread runs frames of the preload manager back to back, from the queueing of the load to
//   its completion (the scene active, every object awake). The unused-asset pass that a single load
//   queues behind it is drained untimed, and the scene's objects are destroyed untimed before the
//   next load.
// - SceneLoadLongestFrame/<objects>: the longest main-thread frame of the same loads.
// The anchor is godot3-server running LoadSceneInteractive.gd on a .tscn of the same tree (one
// Spatial root over groups of one Spatial with nine Spatial children): ResourceLoader's interactive
// loader polled once per idle frame, then instance() of the packed scene and its addition to the
// running tree (as the engine's objects end awake in the active scene), timed by the script from
// the loader's creation to the tree in the scene, with the longest of those frames (Godot's
// start-up is not counted). The .tscn files are written by this benchmark.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/RuntimeStartup.h"
#include "Runtime/Player/SceneLoadCleanup.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneBuildList.h"
#include "Runtime/SceneManager/SceneLoading.h"
#include "Runtime/Utilities/Word.h"
#include "Tools/DataWriter/Writer/LevelWriter.h"
#include "Tools/Benchmarks/Common/BenchmarkRunner.h"

namespace
{
constexpr int kGroupSize = 10;
constexpr int kSizes[] = {1000, 10000, 100000};

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "SceneBenchmarks: %s; nothing was timed\n", what);
    std::abort();
}

std::string s_Folder;

// The build's scenes: one level per size, build index i for kSizes[i].
class BenchmarkSceneList final : public SceneBuildList
{
public:
    int GetSceneCount() const override { return static_cast<int>(std::size(kSizes)); }
    core::string GetScenePathAt(int index) const override
    {
        return FormatString("Assets/Scenes/Objects%d.moxel", kSizes[index]);
    }
    core::string GetLevelFileAt(int index) const override { return FormatString("level%d", index); }
    int GetSceneIndex(const core::string& nameOrPath) const override
    {
        for (int i = 0; i < GetSceneCount(); ++i)
            if (nameOrPath == GetScenePathAt(i))
                return i;
        return -1;
    }
    core::string ConvertSceneNameToPath(const core::string& name) const override
    {
        return core::string("Assets/Scenes/") + name + ".moxel";
    }
};

BenchmarkSceneList s_SceneList;

int BuildIndexOf(int objects)
{
    for (int i = 0; i < static_cast<int>(std::size(kSizes)); ++i)
        if (kSizes[i] == objects)
            return i;
    Fail("no level of that size");
}

void WriteLevel(int buildIndex, int objects)
{
    const core::string level = FormatString("level%d", buildIndex);
    const core::string shared = FormatString("sharedassets%d.assets", buildIndex);
    LevelWriter writer{level, shared};
    std::vector<GameObject*> roots;
    for (int group = 0; group < objects / kGroupSize; ++group)
    {
        GameObject* root = CreateGameObject(FormatString("Group%d", group), "Transform", nullptr, nullptr);
        if (root == nullptr)
            Fail("a game object could not be made");
        Transform* parent = root->QueryComponent<Transform>();
        for (int child = 1; child < kGroupSize; ++child)
        {
            GameObject* go = CreateGameObject(FormatString("Node%d_%d", group, child), "Transform", nullptr, nullptr);
            if (go == nullptr)
                Fail("a game object could not be made");
            go->QueryComponent<Transform>()->SetParent(parent);
        }
        if (!writer.AddGameObjectHierarchy(*root))
            Fail("the level writer refused a hierarchy");
        roots.push_back(root);
    }
    if (!writer.Write(core::string((s_Folder + "/" + level.c_str()).c_str()),
                      core::string((s_Folder + "/" + shared.c_str()).c_str())))
        Fail("a level could not be written");
    for (GameObject* root : roots)
        DestroyObjectChecked(root, false);
}

// The same tree as a Godot text scene: one root over the groups.
std::string WriteGodotScene(int objects)
{
    const std::string path = s_Folder + "/Objects" + std::to_string(objects) + ".tscn";
    std::ofstream out(path);
    out << "[gd_scene format=2]\n\n[node name=\"Root\" type=\"Spatial\"]\n";
    for (int group = 0; group < objects / kGroupSize; ++group)
    {
        const std::string groupName = "Group" + std::to_string(group);
        out << "\n[node name=\"" << groupName << "\" type=\"Spatial\" parent=\".\"]\n";
        for (int child = 1; child < kGroupSize; ++child)
            out << "\n[node name=\"Node" << group << "_" << child << "\" type=\"Spatial\" parent=\"" << groupName
                << "\"]\n";
    }
    if (!out)
        Fail("a Godot scene could not be written");
    return path;
}

std::map<int, std::string> s_GodotScenes;

void StartEngine()
{
    InitializeRuntime();
    char folder[] = "/tmp/moxel-scene-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        Fail("no temporary folder");
    s_Folder = folder;
    if (!InitializeEngineForDataFolder(core::string(s_Folder.c_str()), core::string(MOXEL_BENCH_PLAYER_DATA_FOLDER)))
        Fail("the engine could not start");
    SetForcedGfxRenderer(kGfxRendererNull);
    if (!InitializeEngineGraphics(true))
        Fail("the null device could not start");
    SetSceneBuildList(&s_SceneList);
    for (int i = 0; i < static_cast<int>(std::size(kSizes)); ++i)
    {
        WriteLevel(i, kSizes[i]);
        s_GodotScenes[kSizes[i]] = WriteGodotScene(kSizes[i]);
    }
    GetSceneManager().CreateAndActivateEmptyScene();
}

struct LoadTimes
{
    double totalSeconds;
    double longestFrameSeconds;
};

LoadTimes LoadOnce(int objects)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    LoadSceneOperation* operation =
        LoadSceneByNameOrIndex(GetSceneManager(), core::string(), BuildIndexOf(objects), SceneLoadMode::Single, false);
    if (operation == nullptr)
        Fail("the load could not be queued");
    double longest = 0.0;
    while (!operation->IsDone())
    {
        const auto frameStart = Clock::now();
        GetPreloadManager()->UpdatePreloading();
        longest = std::max(longest, std::chrono::duration<double>(Clock::now() - frameStart).count());
    }
    const double total = std::chrono::duration<double>(Clock::now() - start).count();
    operation->Release();
    return {total, longest};
}

// Untimed: the queued unused-asset pass, then the scene's objects and the scene itself.
void ClearLoadedScene()
{
    GetPreloadManager()->WaitForAllOperations();
    UnloadGameScene();
    GetSceneManager().CreateAndActivateEmptyScene();
}

template <bool kLongestFrame>
void BM_SceneLoadEngine(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        const LoadTimes times = LoadOnce(objects);
        state.SetIterationTime(kLongestFrame ? times.longestFrameSeconds : times.totalSeconds);
        state.PauseTiming();
        ClearLoadedScene();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * objects);
}

// Godot's times for one load, or false when it could not run.
bool RunGodotLoad(int objects, LoadTimes& times)
{
    // Without a project Godot writes its logs beside the working directory: the temporary home.
    const std::string command = "cd \"$HOME\" && godot3-server --no-window -s '" +
                                std::string(MOXEL_BENCH_GODOT_SCENE_SCRIPT) + "' --scene '" +
                                s_GodotScenes[objects] + "' 2>/dev/null";
    FILE* output = popen(command.c_str(), "r");
    if (output == nullptr)
        return false;
    char line[256];
    long long nodes = -1;
    long long totalMicroseconds = -1;
    long long longestMicroseconds = -1;
    while (std::fgets(line, sizeof(line), output) != nullptr)
        std::sscanf(line, "NODES %lld USEC %lld LONGEST %lld", &nodes, &totalMicroseconds, &longestMicroseconds);
    if (pclose(output) != 0 || nodes != objects + 1 || totalMicroseconds < 0)
        return false;
    times = {static_cast<double>(totalMicroseconds) / 1e6, static_cast<double>(longestMicroseconds) / 1e6};
    return true;
}

template <bool kLongestFrame>
void BM_SceneLoadGodot(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        LoadTimes times{};
        if (!RunGodotLoad(objects, times))
        {
            state.SkipWithError("godot3-server did not load the scene");
            return;
        }
        state.SetIterationTime(kLongestFrame ? times.longestFrameSeconds : times.totalSeconds);
    }
    state.SetItemsProcessed(state.iterations() * objects);
}

// Fewer iterations for the larger levels: each Godot iteration is a process of its own.
void Sizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->UseManualTime()->Unit(benchmark::kMillisecond);
    for (const int objects : kSizes)
        benchmark->Arg(objects);
}
} // namespace

BENCHMARK(BM_SceneLoadEngine<false>)->Name("SceneLoad/engine")->Apply(Sizes)->Iterations(2);
BENCHMARK(BM_SceneLoadGodot<false>)->Name("SceneLoad/godot")->Apply(Sizes)->Iterations(2);
BENCHMARK(BM_SceneLoadEngine<true>)->Name("SceneLoadLongestFrame/engine")->Apply(Sizes)->Iterations(2);
BENCHMARK(BM_SceneLoadGodot<true>)->Name("SceneLoadLongestFrame/godot")->Apply(Sizes)->Iterations(2);

int main(int argc, char** argv)
{
    // Per-user files of the run go to a home of the benchmark's own.
    char home[] = "/tmp/moxel-scene-bench-home-XXXXXX";
    if (mkdtemp(home) == nullptr)
        Fail("no temporary home");
    setenv("HOME", home, 1);
    unsetenv("XDG_CONFIG_HOME");
    StartEngine();
    benchmark::AddCustomContext("engine.frame", "preload-manager steps back to back, null device");
    benchmark::AddCustomContext("objects.per.group", std::to_string(kGroupSize));
    const int status = RunRegisteredBenchmarks(argc, argv);
    // The engine's shutdown is not timed; the files go with the process.
    std::error_code ignored;
    std::filesystem::remove_all(s_Folder, ignored);
    std::filesystem::remove_all(home, ignored);
    return status;
}
