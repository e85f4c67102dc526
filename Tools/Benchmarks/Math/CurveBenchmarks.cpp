// Animation curve evaluation: the cached Evaluate beside EvaluateWithoutCache on the same curve and
// the same times, once with times rising in small steps (most calls stay in the segment the cache
// holds) and once with times drawn at random over the key span (most calls change segment).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>

#include "Tools/Benchmarks/Math/MathBenchmarks.h"

namespace
{
constexpr int kKeyCount = 64;
constexpr size_t kTimeCount = 8192;
constexpr double kMinTimeSeconds = 0.1;

void AddKeys(const std::vector<Keyframe>& keys, AnimationCurve& curve)
{
    for (const Keyframe& key : keys)
        curve.AddKey(key);
}

// The cached cubic and the direct Hermite form round differently; both stay well inside this.
bool Agrees(float cached, float uncached)
{
    return std::fabs(cached - uncached) <= 1e-4f * std::fmax(1.0f, std::fabs(uncached));
}

bool CheckTimes(const char* what, CurveBenchmarkData& data, const std::vector<float>& times)
{
    data.engineCurve.InvalidateCache();
    for (size_t i = 0; i < times.size(); ++i)
    {
        const float cached = data.engineCurve.Evaluate(times[i]);
        const float uncached = data.uncachedCurve.EvaluateWithoutCache(times[i]);
        if (!Agrees(cached, uncached))
        {
            std::fprintf(stderr,
                         "MathBenchmarks: %s times: at time %.9g (call %zu) Evaluate gives %.9g, "
                         "EvaluateWithoutCache %.9g\n",
                         what, times[i], i, cached, uncached);
            return false;
        }
    }
    return true;
}

template <typename Body>
void RegisterCase(const char* name, Body body)
{
    benchmark::RegisterBenchmark(name,
                                 [body](benchmark::State& state)
                                 {
                                     for (auto _ : state)
                                         body();
                                     state.SetItemsProcessed(state.iterations() *
                                                             static_cast<int64_t>(kTimeCount));
                                 })
        ->MinTime(kMinTimeSeconds);
}

// Sums the values so that no evaluation can be dropped; each pass starts from an empty cache.
float EvaluateAll(AnimationCurve& curve, const std::vector<float>& times)
{
    curve.InvalidateCache();
    float sum = 0.0f;
    for (float time : times)
        sum += curve.Evaluate(time);
    return sum;
}

float EvaluateAllWithoutCache(const AnimationCurve& curve, const std::vector<float>& times)
{
    float sum = 0.0f;
    for (float time : times)
        sum += curve.EvaluateWithoutCache(time);
    return sum;
}
} // namespace

bool BuildCurveBenchmarkData(CurveBenchmarkData& data)
{
    std::mt19937 random(20240612u);
    std::uniform_real_distribution<float> spacing(0.5f, 1.5f);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::uniform_real_distribution<float> slope(-2.0f, 2.0f);
    std::vector<Keyframe> keys;
    float time = 0.0f;
    for (int i = 0; i < kKeyCount; ++i)
    {
        Keyframe key(time, value(random));
        key.inSlope = slope(random);
        key.outSlope = slope(random);
        keys.push_back(key);
        time += spacing(random);
    }
    AddKeys(keys, data.engineCurve);
    AddKeys(keys, data.uncachedCurve);
    if (data.engineCurve.GetKeyCount() != kKeyCount || data.uncachedCurve.GetKeyCount() != kKeyCount)
    {
        std::fprintf(stderr, "MathBenchmarks: the benchmark curves did not take all %d keys\n", kKeyCount);
        return false;
    }

    const float first = keys.front().time;
    const float span = keys.back().time - first;
    data.sequentialTimes.resize(kTimeCount);
    for (size_t i = 0; i < kTimeCount; ++i)
        data.sequentialTimes[i] = first + span * static_cast<float>(i) / static_cast<float>(kTimeCount);
    std::uniform_real_distribution<float> anyTime(first, keys.back().time);
    data.randomTimes.resize(kTimeCount);
    for (float& t : data.randomTimes)
        t = anyTime(random);

    // Both forms could agree and still be wrong together: at its own time every key gives its value.
    data.engineCurve.InvalidateCache();
    for (const Keyframe& key : keys)
    {
        const float cached = data.engineCurve.Evaluate(key.time);
        const float uncached = data.uncachedCurve.EvaluateWithoutCache(key.time);
        if (!Agrees(cached, key.value) || !Agrees(uncached, key.value))
        {
            std::fprintf(
                stderr,
                "MathBenchmarks: at the key time %.9g the curve gives %.9g cached and %.9g uncached, "
                "the key holds %.9g\n",
                key.time, cached, uncached, key.value);
            return false;
        }
    }

    const bool agrees =
        CheckTimes("sequential", data, data.sequentialTimes) && CheckTimes("random", data, data.randomTimes);
    data.engineCurve.InvalidateCache();
    return agrees;
}

void RegisterCurveBenchmarks(CurveBenchmarkData& data)
{
    CurveBenchmarkData* d = &data;
    RegisterCase("CurveEvaluateSequential/engine",
                 [d] { benchmark::DoNotOptimize(EvaluateAll(d->engineCurve, d->sequentialTimes)); });
    RegisterCase(
        "CurveEvaluateSequential/uncached",
        [d] { benchmark::DoNotOptimize(EvaluateAllWithoutCache(d->uncachedCurve, d->sequentialTimes)); });
    RegisterCase("CurveEvaluateRandom/engine",
                 [d] { benchmark::DoNotOptimize(EvaluateAll(d->engineCurve, d->randomTimes)); });
    RegisterCase("CurveEvaluateRandom/uncached", [d]
                 { benchmark::DoNotOptimize(EvaluateAllWithoutCache(d->uncachedCurve, d->randomTimes)); });
}
