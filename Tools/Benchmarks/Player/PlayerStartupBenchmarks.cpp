// The player's start-up and shutdown as a user meets them, beside Godot 3's headless server, in
// the same run and pinned to the same processor:
// - StartupFirstFrame/engine: from exec of the built player (headless: "-batchmode -nographics")
//   to its log's line that the first scene is in, just before the first frame; the scripting
//   runtime's start and the engine assembly's load are inside.
// - Startup/engine: from exec to the exit after the quit the benchmark raises at that line
//   (SIGTERM, which the player turns into its ordered quit).
// - StartupFirstFrame/godot: from exec of godot3-server on an empty project with
//   QuitAfterFrames.gd as its main loop ("--frames 1") to the line the script prints in its first
//   idle frame, read from its standard output; so both sides stop the clock at their first frame.
// - Startup/godot: from exec of "godot3-server --quit" on an empty project (one frame, then the
//   quit) to its exit.
// Each iteration is one process start; every run gets a home of its own, so no run finds the
// files of the one before.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Tools/Benchmarks/Common/BenchmarkRunner.h"

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

// The line the player logs once its first scene is loaded, right before the frame loop.
constexpr char kFirstSceneLine[] = "UnloadTime: ";

std::string s_Root;
int s_Runs = 0;

// Reads what is appended to a file that may not exist yet, a little at a time: the benchmark shares
// its one processor with the player, so each look must cost next to nothing.
class GrowingFile
{
public:
    explicit GrowingFile(std::string path) : m_Path(std::move(path)) {}
    GrowingFile(const GrowingFile&) = delete;
    GrowingFile& operator=(const GrowingFile&) = delete;
    ~GrowingFile()
    {
        if (m_Fd >= 0)
            close(m_Fd);
    }

    bool Contains(const char* text)
    {
        if (m_Fd < 0)
            m_Fd = open(m_Path.c_str(), O_RDONLY | O_CLOEXEC);
        char buffer[4096];
        ssize_t got = 0;
        while (m_Fd >= 0 && (got = read(m_Fd, buffer, sizeof(buffer))) > 0)
            m_Text.append(buffer, static_cast<std::size_t>(got));
        return m_Text.find(text) != std::string::npos;
    }

private:
    std::string m_Path;
    std::string m_Text;
    int m_Fd = -1;
};

// A fresh home for the next process.
std::string NewHome()
{
    const std::string home = s_Root + "/home-" + std::to_string(s_Runs++);
    std::filesystem::create_directories(home);
    return home;
}

// outputFd, when not -1, becomes the child's standard output; otherwise it goes to /dev/null.
pid_t Spawn(const std::vector<std::string>& words, const std::string& home, const std::string& directory,
            int outputFd = -1)
{
    std::vector<std::string> argumentText = words;
    std::vector<char*> argv;
    for (std::string& word : argumentText)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = {"HOME=" + home, "PATH=/usr/bin:/bin", "SDL_VIDEODRIVER=dummy",
                                          "SDL_AUDIODRIVER=dummy"};
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool ExitedCleanly(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct PlayerTimes
{
    double firstFrame = -1.0;
    double exit = -1.0;
};

// One headless run of the player; negative times when it failed.
PlayerTimes RunPlayerOnce()
{
    PlayerTimes times;
    const std::string home = NewHome();
    const std::string log = home + "/.config/moxel3d/Moxel/MoxelPlayer/Player.log";
    const auto start = Clock::now();
    const pid_t pid = Spawn({MOXEL_BENCH_PLAYER_PATH, "-batchmode", "-nographics"}, home, "");
    if (pid < 0)
        return times;
    // Polled: the player offers no other sign of its first frame.
    const auto deadline = start + std::chrono::seconds(60);
    GrowingFile output(log);
    while (!output.Contains(kFirstSceneLine))
    {
        if (Clock::now() > deadline || waitpid(pid, nullptr, WNOHANG) == pid)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return times;
        }
        // Every look costs the player time on the shared processor; a millisecond is under 0.2 %
        // of a start.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    times.firstFrame = std::chrono::duration<double>(Clock::now() - start).count();
    kill(pid, SIGTERM);
    if (ExitedCleanly(pid))
        times.exit = std::chrono::duration<double>(Clock::now() - start).count();
    return times;
}

// An empty Godot project in a fresh home; returns the project's folder.
std::string NewGodotProject(std::string& home)
{
    home = NewHome();
    const std::string project = home + "/project";
    std::filesystem::create_directories(project);
    std::ofstream(project + "/project.godot") << "config_version=4\n";
    return project;
}

double RunGodotOnce()
{
    std::string home;
    const std::string project = NewGodotProject(home);
    const auto start = Clock::now();
    const pid_t pid = Spawn({"/usr/bin/godot3-server", "--no-window", "--path", project, "--quit"}, home, home);
    if (pid < 0 || !ExitedCleanly(pid))
        return -1.0;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds from exec to Godot's first idle frame; negative when it failed.
double RunGodotToFirstFrame()
{
    std::string home;
    const std::string project = NewGodotProject(home);
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0)
        return -1.0;
    const auto start = Clock::now();
    const pid_t pid = Spawn({"/usr/bin/godot3-server", "--no-window", "--path", project, "-s", MOXEL_BENCH_GODOT_SCRIPT,
                             "--frames", "1"},
                            home, home, output[1]);
    close(output[1]);
    if (pid < 0)
    {
        close(output[0]);
        return -1.0;
    }
    double seconds = -1.0;
    std::string text;
    char buffer[512];
    ssize_t got = 0;
    // Read to the end, so that nothing Godot prints after the line meets a closed pipe.
    while ((got = read(output[0], buffer, sizeof(buffer))) > 0)
    {
        if (seconds >= 0.0)
            continue;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.find("FRAMES 1 ") != std::string::npos)
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    close(output[0]);
    return ExitedCleanly(pid) ? seconds : -1.0;
}

void BM_EngineFirstFrame(benchmark::State& state)
{
    for (auto _ : state)
    {
        const PlayerTimes times = RunPlayerOnce();
        if (times.firstFrame < 0.0)
        {
            state.SkipWithError("the player did not reach its first frame");
            return;
        }
        state.SetIterationTime(times.firstFrame);
    }
}

void BM_EngineExit(benchmark::State& state)
{
    for (auto _ : state)
    {
        const PlayerTimes times = RunPlayerOnce();
        if (times.exit < 0.0)
        {
            state.SkipWithError("the player did not quit with status 0");
            return;
        }
        state.SetIterationTime(times.exit);
    }
}

void BM_GodotFirstFrame(benchmark::State& state)
{
    for (auto _ : state)
    {
        const double seconds = RunGodotToFirstFrame();
        if (seconds < 0.0)
        {
            state.SkipWithError("godot3-server did not reach its first frame");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_GodotExit(benchmark::State& state)
{
    for (auto _ : state)
    {
        const double seconds = RunGodotOnce();
        if (seconds < 0.0)
        {
            state.SkipWithError("godot3-server --quit did not run");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
} // namespace

BENCHMARK(BM_EngineFirstFrame)
    ->Name("StartupFirstFrame/engine")
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GodotFirstFrame)
    ->Name("StartupFirstFrame/godot")
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineExit)->Name("Startup/engine")->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GodotExit)->Name("Startup/godot")->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Both sides run on the processor the benchmark starts on (children inherit the mask).
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    if (sched_setaffinity(0, sizeof(one), &one) != 0)
        std::fprintf(stderr, "PlayerStartupBenchmarks: could not pin to one processor\n");
    char root[] = "/tmp/moxel-startup-bench-XXXXXX";
    if (mkdtemp(root) == nullptr)
    {
        std::fprintf(stderr, "PlayerStartupBenchmarks: no temporary folder; nothing was timed\n");
        return 1;
    }
    s_Root = root;
    benchmark::AddCustomContext("engine.start", "built player, -batchmode -nographics, scripting runtime included");
    benchmark::AddCustomContext("godot.start", "godot3-server --quit on an empty project");
    const int status = RunRegisteredBenchmarks(argc, argv);
    std::error_code ignored;
    std::filesystem::remove_all(s_Root, ignored);
    return status;
}
