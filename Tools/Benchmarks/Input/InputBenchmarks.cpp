// Input and time beside plain forms of the same work:
// - PumpWindowEvents1000: the window event pump over 1,000 events pushed into SDL2's queue (dummy
//   video driver; motion, key presses with their text, releases and wheel steps) beside a bare
//   SDL_PollEvent loop over the same events. Pushing is not timed.
// - GetAxisByName: the input manager's named-axis query over its 18 default axes beside a
//   std::unordered_map<std::string, float> holding one value per distinct name, the same names
//   asked in the same order.
// - Pace600Frames: 600 frames paced at 60 frames per second by the time manager (its sleep, then
//   polling of the startup clock) beside a clock_nanosleep(TIMER_ABSTIME) loop on CLOCK_MONOTONIC
//   with a deadline advanced by one interval per frame. The time reported is the mean distance of
//   a frame's interval from 1/60 s (lower is steadier); the counters give the processor time the
//   loop used, the largest distance, the mean distance from the interval the loop aims for, and
//   how far the 600 frames drifted from 10 s.

#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/Linux/Input/WindowEventPump.h"
#include "Platform/Linux/Screen/ScreenManagerLinux.h"
#include "Platform/Linux/Window/SDLLifetime.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Input/InputEventQueue.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Threads/ThreadIdentity.h"
#include "Runtime/Time/TimeManager.h"
#include "Runtime/Time/TimeSource.h"
#include "Tools/Benchmarks/Common/BenchmarkRunner.h"

namespace
{
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "InputBenchmarks: %s; nothing was timed\n", what);
    std::abort();
}

InputManager* s_Input = nullptr;
TimeManager* s_Time = nullptr;

void StartManagers()
{
    if (!ObjectModuleInitialize() || !CreateEventManager() || !TimeManager::RegisterFactory() ||
        !InputManager::RegisterFactory())
        Fail("the object model could not start");
    RegisterAllClasses();
    if (!GetTypeRegistry()->AssignTypeIndices())
        Fail("the classes could not be numbered");
    InitializeManagerContextTypes();
    InputManager::InitializeClass();
    s_Input = static_cast<InputManager*>(
        ProduceObject(TypeOf<InputManager>(), 0, kMemManager, kCreateObjectDefault));
    s_Time =
        static_cast<TimeManager*>(ProduceObject(TypeOf<TimeManager>(), 0, kMemManager, kCreateObjectDefault));
    if (s_Input == nullptr || s_Time == nullptr)
        Fail("the managers could not be made");
    s_Input->Reset();
    s_Time->Reset();
    SetManagerPtrInContext(kInputManagerIndex, s_Input);
    SetManagerPtrInContext(kTimeManagerIndex, s_Time);
}

// The names asked, in order: default axes that appear once and twice, and one that is missing.
const char* const kAskedAxes[] = {"Horizontal", "Vertical", "Fire1", "Mouse X", "Mouse ScrollWheel",
                                  "Submit",     "Cancel",   "Jump",  "Fire3",   "Not An Axis"};
constexpr int kAskedCount = sizeof(kAskedAxes) / sizeof(kAskedAxes[0]);

void BM_GetAxisEngine(benchmark::State& state)
{
    std::vector<core::string> names;
    for (const char* name : kAskedAxes)
        names.emplace_back(name);
    float sum = 0.0f;
    for (auto _ : state)
    {
        for (const core::string& name : names)
            sum += s_Input->GetAxis(name);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAskedCount);
}

void BM_GetAxisUnorderedMap(benchmark::State& state)
{
    std::unordered_map<std::string, float> values;
    for (const InputAxis& axis : s_Input->GetAxes())
        values[std::string(axis.GetName().c_str())] = s_Input->GetAxis(axis.GetName());
    std::vector<std::string> names(std::begin(kAskedAxes), std::end(kAskedAxes));
    float sum = 0.0f;
    for (auto _ : state)
    {
        for (const std::string& name : names)
        {
            const auto found = values.find(name);
            sum += found != values.end() ? found->second : 0.0f;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAskedCount);
}

constexpr int kPacedFrames = 600;
constexpr double kFrameInterval = 1.0 / 60.0;

double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double ThreadCpuSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The work of a frame, the same in both loops: 2 ms spent waiting (as on the GPU), so no frame
// starts within a microsecond of its pacing base, which an interactive session's pacing takes as a
// call at the base and lets through without a wait.
void DoFrameWork()
{
    const timespec work = {0, 2000000};
    nanosleep(&work, nullptr);
}

// Reports the frame starts: manual time the mean distance of an interval from 1/60 s; own_grid_us
// the mean distance from the interval the loop itself aims for (the time manager's is 0.1 ms short
// of the frame period).
void ReportPacing(benchmark::State& state, const std::vector<double>& starts, double cpuSeconds,
                  double aimedInterval)
{
    double total = 0.0;
    double ownTotal = 0.0;
    double largest = 0.0;
    for (std::size_t i = 1; i < starts.size(); ++i)
    {
        const double interval = starts[i] - starts[i - 1];
        const double distance = std::fabs(interval - kFrameInterval);
        total += distance;
        ownTotal += std::fabs(interval - aimedInterval);
        largest = std::max(largest, distance);
    }
    const double frames = static_cast<double>(starts.size() - 1);
    state.SetIterationTime(total / frames);
    state.counters["own_grid_us"] = ownTotal / frames * 1e6;
    state.counters["cpu_ms"] = cpuSeconds * 1e3;
    state.counters["largest_us"] = largest * 1e6;
    state.counters["drift_ms"] = ((starts.back() - starts.front()) - frames * kFrameInterval) * 1e3;
}

void BM_PaceEngine(benchmark::State& state)
{
    std::vector<double> starts;
    starts.reserve(kPacedFrames + 1);
    for (auto _ : state)
    {
        starts.clear();
        s_Time->ResetTime(true);
        const double cpu = ThreadCpuSeconds();
        s_Time->WaitForTargetFrameRate(60.0f);
        starts.push_back(TimeSinceStartup());
        for (int frame = 0; frame < kPacedFrames; ++frame)
        {
            DoFrameWork();
            s_Time->WaitForTargetFrameRate(60.0f);
            starts.push_back(TimeSinceStartup());
            s_Time->Update();
        }
        ReportPacing(state, starts, ThreadCpuSeconds() - cpu, kFrameInterval - 0.0001);
    }
}

void BM_PaceNanosleep(benchmark::State& state)
{
    std::vector<double> starts;
    starts.reserve(kPacedFrames + 1);
    constexpr long kIntervalNanoseconds = 16666667;
    for (auto _ : state)
    {
        starts.clear();
        const double cpu = ThreadCpuSeconds();
        timespec deadline;
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        starts.push_back(MonotonicSeconds());
        for (int frame = 0; frame < kPacedFrames; ++frame)
        {
            DoFrameWork();
            deadline.tv_nsec += kIntervalNanoseconds;
            if (deadline.tv_nsec >= 1000000000L)
            {
                deadline.tv_nsec -= 1000000000L;
                ++deadline.tv_sec;
            }
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0)
            {
            }
            starts.push_back(MonotonicSeconds());
        }
        ReportPacing(state, starts, ThreadCpuSeconds() - cpu, kFrameInterval);
    }
}

// 1,000 events as a frame of busy input brings them: per round a pointer motion, a key press with
// its text, the key's release and a wheel step.
constexpr int kPumpRounds = 200;

void PushPumpEvents()
{
    for (int round = 0; round < kPumpRounds; ++round)
    {
        const SDL_Keycode key = 'a' + round % 26;
        SDL_Event events[5];
        for (SDL_Event& event : events)
            SDL_zero(event);
        events[0].type = SDL_MOUSEMOTION;
        events[0].motion.x = 100 + round % 50;
        events[0].motion.y = 80;
        events[0].motion.xrel = 3;
        events[1].type = SDL_KEYDOWN;
        events[1].key.keysym.sym = key;
        events[2].type = SDL_TEXTINPUT;
        events[2].text.text[0] = static_cast<char>(key);
        events[3].type = SDL_KEYUP;
        events[3].key.keysym.sym = key;
        events[4].type = SDL_MOUSEWHEEL;
        events[4].wheel.y = 1;
        for (SDL_Event& event : events)
            SDL_PushEvent(&event);
    }
}

void StartWindowLayer()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!InitializeSDL(false))
        Fail("SDL could not start");
    CreateInputEventQueue();
    CreatePlayerPrefsStore();
    CreateScreenManager();
    static_cast<ScreenManagerLinux*>(GetScreenManagerPtr())->InitializeWithoutWindow();
    PumpWindowEvents();
}

void BM_PumpEngine(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        GetInputEventQueue()->Clear();
        s_Input->ClearFrameState();
        PushPumpEvents();
        state.ResumeTiming();
        PumpWindowEvents();
    }
    state.counters["queued"] = static_cast<double>(GetInputEventQueue()->GetCount());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPumpRounds * 5);
}

void BM_PumpPollEvent(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        PushPumpEvents();
        state.ResumeTiming();
        SDL_Event event;
        while (SDL_PollEvent(&event) == 1)
            benchmark::DoNotOptimize(event.type);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPumpRounds * 5);
}
} // namespace

int main(int argc, char** argv)
{
    SetMainThreadIdentity(GetCurrentThreadIdentity());
    GetMemoryManager().InitializeMainThreadAllocators();
    StartManagers();
    if (s_Input->GetAxes().size() != 18 || !s_Input->HasAxis(core::string("Horizontal")))
        Fail("the input manager does not have its default axes");

    StartWindowLayer();
    // Every round's press reaches the event queue with its text: the pump is doing the whole work.
    PushPumpEvents();
    PumpWindowEvents();
    if (GetInputEventQueue()->GetCount() != static_cast<std::size_t>(kPumpRounds * 4) ||
        s_Input->GetInputString().size() != static_cast<std::size_t>(kPumpRounds))
        Fail("the pump did not queue an event for every motion, key and wheel step and take every text");
    benchmark::RegisterBenchmark("PumpWindowEvents1000/engine", &BM_PumpEngine);
    benchmark::RegisterBenchmark("PumpWindowEvents1000/SDL_PollEvent", &BM_PumpPollEvent);
    benchmark::RegisterBenchmark("GetAxisByName/engine", &BM_GetAxisEngine);
    benchmark::RegisterBenchmark("GetAxisByName/unordered_map", &BM_GetAxisUnorderedMap);
    // Ten seconds a run: one iteration, three repetitions whatever the command line asks.
    const std::pair<const char*, void (*)(benchmark::State&)> pacing[] = {
        {"Pace600Frames/engine", &BM_PaceEngine}, {"Pace600Frames/clock_nanosleep", &BM_PaceNanosleep}};
    for (const auto& [name, function] : pacing)
        benchmark::RegisterBenchmark(name, function)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(3)
            ->Unit(benchmark::kMicrosecond);

    return RunRegisteredBenchmarks(argc, argv);
}
