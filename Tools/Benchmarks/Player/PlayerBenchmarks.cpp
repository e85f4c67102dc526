// The player's frame beside Godot 3's headless idle frame, in the same run:
// - HeadlessFrame: one iteration of the player's frame loop (the pending SDL events pumped through
//   the dummy video driver, then the player loop with every step the engine registers) on the null
//   device, the engine started over the build's data folder as a headless player starts, with its
//   first scene loaded. The frame-rate wait of the time step is left out: the frames run back to
//   back, as Godot's do below.
// - PlayerLoop: the player loop alone, without the event pump.
// The anchor of both is godot3-server running QuitAfterFrames.gd, a SceneTree that counts idle
// frames and quits after as many as the engine runs, timing them itself (so Godot's start-up is
// not counted) with its low-processor sleep turned off. Each iteration is kFrames frames; the
// reported time is per iteration on both sides.

#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Tools/Benchmarks/Common/HeadlessPlayer.h"
#include "Runtime/Player/PlayerFrameLoop.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/RuntimeStartup.h"
#include "Runtime/Player/SceneLoadCleanup.h"
#include "Tools/Benchmarks/Common/BenchmarkRunner.h"

namespace
{
constexpr int kFrames = 20000;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "PlayerBenchmarks: %s; nothing was timed\n", what);
    std::abort();
}

void StartHeadlessPlayer()
{
    if (const char* failure = headlessplayer::StartEngine(core::string(MOXEL_BENCH_PLAYER_DATA_FOLDER)))
        Fail(failure);
    BeginFirstSceneLoad(false);
    headlessplayer::RunFramesBackToBack();
}

template <class Frame>
void TimeEngineFrames(benchmark::State& state, Frame frame)
{
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i)
            frame();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_HeadlessFrameEngine(benchmark::State& state)
{
    PlayerFrameLoop loop(true, &headlessplayer::NeverQuit);
    TimeEngineFrames(state, [&] { loop.RunIteration(); });
}

void BM_PlayerLoopEngine(benchmark::State& state)
{
    TimeEngineFrames(state, [] { PlayerLoop(); });
}

// Seconds Godot took for kFrames idle frames, or a negative value when it could not run.
double RunGodotFrames()
{
    // Without a project Godot writes its logs beside the working directory: the temporary home.
    const std::string command = "cd \"$HOME\" && godot3-server --no-window -s '" +
                                std::string(MOXEL_BENCH_GODOT_SCRIPT) + "' --frames " +
                                std::to_string(kFrames) + " 2>/dev/null";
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

void BM_GodotIdleFrame(benchmark::State& state)
{
    for (auto _ : state)
    {
        const double seconds = RunGodotFrames();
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

BENCHMARK(BM_HeadlessFrameEngine)
    ->Name("HeadlessFrame/engine")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GodotIdleFrame)->Name("HeadlessFrame/godot")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayerLoopEngine)->Name("PlayerLoop/engine")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GodotIdleFrame)->Name("PlayerLoop/godot")->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Per-user files of the run (the player prefs' folder) go to a home of the benchmark's own.
    char home[] = "/tmp/moxel-player-bench-XXXXXX";
    if (mkdtemp(home) == nullptr)
        Fail("no temporary home");
    setenv("HOME", home, 1);
    unsetenv("XDG_CONFIG_HOME");
    InitializeRuntime();
    StartHeadlessPlayer();
    benchmark::AddCustomContext("engine.frame", "headless player on the null device, no frame-rate wait");
    benchmark::AddCustomContext("frames.per.iteration", std::to_string(kFrames));
    const int status = RunRegisteredBenchmarks(argc, argv);
    // The process ends here; the engine's shutdown is what the player's quit does, not timed.
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return status;
}
