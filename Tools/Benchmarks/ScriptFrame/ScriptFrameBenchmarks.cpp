// A scripted frame beside Godot 3's, in the same run: N objects (0, 1,000 and 10,000), each with
// one script whose per-frame update adds the frame's delta to a float and sets its object's local
// position to (sin t, 0, cos t).
// - ScriptedFrame/engine/N: the headless player's frame (the window events pumped through SDL's
//   dummy driver, then the player loop) on the null device, with N game objects carrying the C#
//   Spinner (Spinner.cs) on Debian's Mono. The engine starts as the player does, over a copy of
//   the build's data folder whose script assembly is the sample's with Spinner added; the objects
//   are made in an empty scene before the timing, and a frame runs first so that every Start is
//   behind. The frame-rate wait of the time step is left out: frames run back to back.
// - ScriptedFrame/godot/N: godot3-server running SpinFrames.gd, which adds N Spatial nodes with
//   the same GDScript _process, lets one frame pass and times the frames itself (its start-up and
//   set-up are not counted).
// Each iteration is kFrames frames; the time reported is per iteration on both sides.

#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Linux/Screen/ScreenManagerLinux.h"
#include "Platform/Linux/Window/GraphicsContextRegistry.h"
#include "Platform/Linux/Window/SDLLifetime.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/PlayerEventSource.h"
#include "Runtime/Player/PlayerFrameLoop.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/RuntimeStartup.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"
#include "Runtime/Time/TimeManager.h"

namespace
{
constexpr int kFrames = 300;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "ScriptFrameBenchmarks: %s; nothing was timed\n", what);
    std::abort();
}

class PumpingEvents final : public PlayerEventSource
{
public:
    void PumpWindowEvents() override
    {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0)
        {
        }
    }
    bool IsQuitRequested() const override { return false; }
    void SetQuitRequested(bool) override {}
};

PumpingEvents s_Events;
MonoClass* s_Spinner = nullptr;

void UpdateTimeWithoutPacing()
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->Update();
}

bool NeverQuit(bool)
{
    return false;
}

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
void StartScriptedPlayer(const std::string& dataFolder)
{
    InstallScriptBindings();
    if (!LoadMonoFunctions(core::string(MOXEL_BENCH_MONO_LIBRARY)) ||
        mono_jit_init_version("ScriptFrameBenchmarks", "v4.0.30319") == nullptr)
        Fail("the scripting runtime did not start");
    RegisterAllInternalCalls();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!InitializeSDL(false))
        Fail("SDL could not start");
    EnginePlatformHooks hooks;
    hooks.createScreenManager = &CreateScreenManager;
    hooks.disableGraphicsContexts = &SetGLContextsDisabled;
    hooks.destroyScreenManager = &DestroyScreenManager;
    SetEnginePlatformHooks(hooks);
    SetForcedGfxRenderer(kGfxRendererNull);
    const core::string folder(dataFolder.c_str());
    if (!PlayerInitEngineNoGraphics(folder, folder) || !PlayerInitEngineGraphics(true))
        Fail("the engine could not start over the data folder");
    static_cast<ScreenManagerLinux&>(GetScreenManager()).InitializeWithoutWindow();
    GetSceneManager().CreateAndActivateEmptyScene();
    SetPlayerEventSource(&s_Events);
    GetPlayerLoopCallbacks().UpdateTime = &UpdateTimeWithoutPacing;
    MonoManager* scripting = GetMonoManagerPtr();
    s_Spinner = scripting != nullptr ? scripting->FindClassInAssembly(core::string("Spinner"), core::string("MoxelBench"),
                                                                      core::string("Assembly-CSharp.dll"))
                                     : nullptr;
    if (s_Spinner == nullptr)
        Fail("the Spinner script class was not loaded");
}

std::vector<GameObject*> MakeSpinners(int count)
{
    std::vector<GameObject*> objects;
    objects.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        GameObject* go = CreateGameObject(core::string("Spinner"), "Transform", nullptr);
        core::string error;
        Component* spinner = go != nullptr ? AddComponent(*go, TypeOf<MonoBehaviour>(), s_Spinner, &error) : nullptr;
        if (spinner == nullptr)
            Fail("a spinner could not be made");
        // Behaviours are made disabled; enabling one on an active game object starts it.
        spinner->SetEnabled(true);
        objects.push_back(go);
    }
    return objects;
}

void BM_ScriptedFrameEngine(benchmark::State& state)
{
    const std::vector<GameObject*> spinners = MakeSpinners(static_cast<int>(state.range(0)));
    PlayerFrameLoop loop(true, &NeverQuit);
    // The Start calls of the new scripts are due in the first frame.
    loop.RunIteration();
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i)
            loop.RunIteration();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    for (GameObject* go : spinners)
        DestroyObjectChecked(go, false);
    loop.RunIteration();
}

// Seconds Godot took for kFrames frames over count scripted nodes; negative when it could not run.
double RunGodotFrames(long long count)
{
    // Without a project Godot writes its logs beside the working directory: the temporary home.
    const std::string command = "cd \"$HOME\" && godot3-server --no-window -s '" + std::string(MOXEL_BENCH_GODOT_SCRIPT) +
                                "' --frames " + std::to_string(kFrames) + " --objects " + std::to_string(count) +
                                " 2>/dev/null";
    FILE* output = popen(command.c_str(), "r");
    if (output == nullptr)
        return -1.0;
    char line[256];
    double seconds = -1.0;
    while (std::fgets(line, sizeof(line), output) != nullptr)
    {
        long frames = 0;
        long long microseconds = 0;
        if (std::sscanf(line, "FRAMES %ld USEC %lld", &frames, &microseconds) == 2 && frames == kFrames)
            seconds = static_cast<double>(microseconds) / 1e6;
    }
    return pclose(output) == 0 ? seconds : -1.0;
}

void BM_ScriptedFrameGodot(benchmark::State& state)
{
    for (auto _ : state)
    {
        const double seconds = RunGodotFrames(state.range(0));
        if (seconds < 0.0)
        {
            state.SkipWithError("godot3-server did not run its frames");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
} // namespace

BENCHMARK(BM_ScriptedFrameEngine)
    ->Name("ScriptedFrame/engine")
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptedFrameGodot)
    ->Name("ScriptedFrame/godot")
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Per-user files of the run and the data folder's copy go to a home of the benchmark's own.
    char home[] = "/tmp/moxel-script-frame-bench-XXXXXX";
    if (mkdtemp(home) == nullptr)
        Fail("no temporary home");
    setenv("HOME", home, 1);
    unsetenv("XDG_CONFIG_HOME");
    InitializeRuntime();
    StartScriptedPlayer(MakeDataFolder(home));
    benchmark::AddCustomContext("engine.frame", "headless player on the null device with C# Update on Mono, "
                                                "no frame-rate wait");
    benchmark::AddCustomContext("frames.per.iteration", std::to_string(kFrames));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return 0;
}
