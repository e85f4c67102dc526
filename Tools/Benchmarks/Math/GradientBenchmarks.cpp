// Gradient evaluation: Gradient::Evaluate one time at a time and Gradient::EvaluateFour four times
// at once, each beside a plain scalar form of the definition written here, over an eight-key blend
// gradient and times drawn at random over 0..1.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

#include "Tools/Benchmarks/Math/MathBenchmarks.h"

namespace
{
constexpr size_t kTimeCount = 8192;
constexpr double kMinTimeSeconds = 0.1;

// The definition: each part clamps the key-scale time into its keys' range, finds the first key at
// or after it and blends from the key before (fixed mode takes that key).
float EvaluatePartScalar(const float* values, const std::uint16_t* times, int count, bool fixed, float scaled)
{
    if (count < 2)
        return 1.0f;
    float t = scaled;
    if (t < static_cast<float>(times[0]))
        t = static_cast<float>(times[0]);
    if (t > static_cast<float>(times[count - 1]))
        t = static_cast<float>(times[count - 1]);
    int i = fixed ? 0 : 1;
    while (i < count - 1 && static_cast<float>(times[i]) < t)
        ++i;
    if (fixed)
        return values[i];
    const float span = std::fmax(static_cast<float>(times[i]) - static_cast<float>(times[i - 1]), 1e-6f);
    const float f = std::fmin((t - static_cast<float>(times[i - 1])) / span, 1.0f);
    return values[i - 1] + (values[i] - values[i - 1]) * f;
}

ColorRGBAf EvaluateScalar(const ScalarGradient& g, float time)
{
    const float clamped = time < 0.0f ? 0.0f : (time > 1.0f ? 1.0f : time);
    const float scaled = clamped * 65535.0f;
    return ColorRGBAf(EvaluatePartScalar(g.red, g.colorTimes, g.colorCount, g.fixed, scaled),
                      EvaluatePartScalar(g.green, g.colorTimes, g.colorCount, g.fixed, scaled),
                      EvaluatePartScalar(g.blue, g.colorTimes, g.colorCount, g.fixed, scaled),
                      EvaluatePartScalar(g.alpha, g.alphaTimes, g.alphaCount, g.fixed, scaled));
}

bool Near(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return std::fabs(a.r - b.r) <= 1e-6f && std::fabs(a.g - b.g) <= 1e-6f && std::fabs(a.b - b.b) <= 1e-6f &&
           std::fabs(a.a - b.a) <= 1e-6f;
}

float Sum(const ColorRGBAf& c)
{
    return c.r + c.g + c.b + c.a;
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

float EvaluateAll(const Gradient& gradient, const std::vector<float>& times)
{
    float sum = 0.0f;
    for (float time : times)
        sum += Sum(gradient.Evaluate(time));
    return sum;
}

float EvaluateAllFour(const Gradient& gradient, const std::vector<float>& times)
{
    float sum = 0.0f;
    ColorRGBAf colors[4];
    for (size_t i = 0; i < times.size(); i += 4)
    {
        gradient.EvaluateFour(times.data() + i, colors);
        sum += Sum(colors[0]) + Sum(colors[1]) + Sum(colors[2]) + Sum(colors[3]);
    }
    return sum;
}

float EvaluateAllScalar(const ScalarGradient& gradient, const std::vector<float>& times)
{
    float sum = 0.0f;
    for (float time : times)
        sum += Sum(EvaluateScalar(gradient, time));
    return sum;
}
} // namespace

bool BuildGradientBenchmarkData(GradientBenchmarkData& data)
{
    std::mt19937 random(20261215u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    GradientColorKey colors[Gradient::kMaxKeys];
    GradientAlphaKey alphas[Gradient::kMaxKeys];
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
    {
        colors[i] = {ColorRGBAf(unit(random), unit(random), unit(random), 1.0f), unit(random)};
        alphas[i] = {unit(random), unit(random)};
    }
    data.gradient.SetKeys(colors, Gradient::kMaxKeys, alphas, Gradient::kMaxKeys);

    ScalarGradient& s = data.scalar;
    s.colorCount = data.gradient.GetNumColorKeys();
    s.alphaCount = data.gradient.GetNumAlphaKeys();
    s.fixed = data.gradient.GetMode() != kGradientModeBlend;
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
    {
        const ColorRGBAf& key = data.gradient.GetKey(i);
        s.red[i] = key.r;
        s.green[i] = key.g;
        s.blue[i] = key.b;
        s.alpha[i] = key.a;
        s.colorTimes[i] = data.gradient.GetColorTime(i);
        s.alphaTimes[i] = data.gradient.GetAlphaTime(i);
    }

    data.times.resize(kTimeCount);
    for (float& t : data.times)
        t = unit(random);

    for (size_t i = 0; i < kTimeCount; i += 4)
    {
        ColorRGBAf four[4];
        data.gradient.EvaluateFour(data.times.data() + i, four);
        for (size_t lane = 0; lane < 4; ++lane)
        {
            const float time = data.times[i + lane];
            const ColorRGBAf single = data.gradient.Evaluate(time);
            const ColorRGBAf scalar = EvaluateScalar(s, time);
            if (!Near(single, scalar) || std::memcmp(&single, &four[lane], sizeof(ColorRGBAf)) != 0)
            {
                std::fprintf(
                    stderr,
                    "MathBenchmarks: at gradient time %.9g Evaluate gives (%.9g, %.9g, %.9g, %.9g), "
                    "EvaluateFour (%.9g, %.9g, %.9g, %.9g), the scalar form (%.9g, %.9g, %.9g, %.9g)\n",
                    time, single.r, single.g, single.b, single.a, four[lane].r, four[lane].g, four[lane].b,
                    four[lane].a, scalar.r, scalar.g, scalar.b, scalar.a);
                return false;
            }
        }
    }
    return true;
}

void RegisterGradientBenchmarks(GradientBenchmarkData& data)
{
    GradientBenchmarkData* d = &data;
    RegisterCase("GradientEvaluate/engine",
                 [d] { benchmark::DoNotOptimize(EvaluateAll(d->gradient, d->times)); });
    RegisterCase("GradientEvaluate/scalar",
                 [d] { benchmark::DoNotOptimize(EvaluateAllScalar(d->scalar, d->times)); });
    RegisterCase("GradientEvaluateFour/engine",
                 [d] { benchmark::DoNotOptimize(EvaluateAllFour(d->gradient, d->times)); });
    RegisterCase("GradientEvaluateFour/scalar",
                 [d] { benchmark::DoNotOptimize(EvaluateAllScalar(d->scalar, d->times)); });
}
