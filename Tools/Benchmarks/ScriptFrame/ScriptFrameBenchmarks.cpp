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

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Tools/Benchmarks/ScriptFrame/ScriptedPlayer.h"
#include "Tools/Benchmarks/Common/BenchmarkRunner.h"

namespace
{
constexpr int kFrames = 300;

void BM_ScriptedFrameEngine(benchmark::State& state)
{
    const std::vector<GameObject*> spinners =
        scriptedplayer::MakeScriptedObjects(scriptedplayer::FindScriptClass("Spinner"), static_cast<int>(state.range(0)));
    // The Start calls of the new scripts are due in the first frame.
    scriptedplayer::RunFrame();
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i)
            scriptedplayer::RunFrame();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    scriptedplayer::DestroyAll(spinners);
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
// Each Godot iteration is a process start of its own; at N = 0 its 300 frames take half a
// millisecond, so a time-bound run would start a thousand processes per repetition.
BENCHMARK(BM_ScriptedFrameGodot)
    ->Name("ScriptedFrame/godot")
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    const std::string home = scriptedplayer::Start();
    benchmark::AddCustomContext("engine.frame", "headless player on the null device with C# Update on Mono, "
                                                "no frame-rate wait");
    benchmark::AddCustomContext("frames.per.iteration", std::to_string(kFrames));
    const int status = RunRegisteredBenchmarks(argc, argv);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return status;
}
