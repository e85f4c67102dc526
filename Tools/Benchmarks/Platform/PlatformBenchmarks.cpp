// Platform frame paths beside outside forms of the same work:
// - YUYVToARGB/<implementation>/<width>/<height>: a camera frame's YUYV to ARGB conversion with the
//   vertical flip, beside libyuv's YUY2ToARGB (its SIMD rows, asked to flip by a negative height)
//   on the same random frame, at 640 x 480 and 1280 x 720.
// - OpaqueAlpha/<implementation>/1280/720: the remote screen's pass that sets every alpha byte of a
//   read-back 1280 x 720 frame, beside memcpy of the same 3,686,400 bytes into another buffer.

#include <benchmark/benchmark.h>

#include <libyuv/convert_argb.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/Linux/RemoteScreen/OpaqueAlpha.h"
#include "Runtime/Video/Movie/YUYVConversion.h"
#include "Tests/Support/RandomBytes.h"

namespace
{
struct Frame
{
    explicit Frame(const benchmark::State& state)
        : width(static_cast<int>(state.range(0))), height(static_cast<int>(state.range(1))),
          yuyv(RandomBytes(static_cast<std::size_t>(width) * height * 2, 99)),
          argb(static_cast<std::size_t>(width) * height * 4)
    {
    }
    void Count(benchmark::State& state) const
    {
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(yuyv.size()));
    }
    int width;
    int height;
    std::vector<std::uint8_t> yuyv;
    std::vector<std::uint8_t> argb;
};

void YUYVToARGBEngine(benchmark::State& state)
{
    Frame frame(state);
    for (auto _ : state)
    {
        ConvertYUYVToARGB32(frame.yuyv.data(), frame.width, frame.height, frame.argb.data());
        benchmark::DoNotOptimize(frame.argb.data());
        benchmark::ClobberMemory();
    }
    frame.Count(state);
}

void YUYVToARGBLibyuv(benchmark::State& state)
{
    Frame frame(state);
    for (auto _ : state)
    {
        libyuv::YUY2ToARGB(frame.yuyv.data(), frame.width * 2, frame.argb.data(), frame.width * 4, frame.width,
                           -frame.height);
        benchmark::DoNotOptimize(frame.argb.data());
        benchmark::ClobberMemory();
    }
    frame.Count(state);
}

constexpr std::size_t kScreenPixels = 1280 * 720;

void OpaqueAlphaEngine(benchmark::State& state)
{
    std::vector<std::uint8_t> pixels = RandomBytes(kScreenPixels * 4, 99);
    for (auto _ : state)
    {
        SetAlphaOpaque(pixels.data(), kScreenPixels);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(pixels.size()));
}

void OpaqueAlphaMemcpy(benchmark::State& state)
{
    const std::vector<std::uint8_t> source = RandomBytes(kScreenPixels * 4, 99);
    std::vector<std::uint8_t> destination(source.size());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(source.size()));
}
} // namespace

BENCHMARK(YUYVToARGBEngine)->Name("YUYVToARGB/engine")->Args({640, 480})->Args({1280, 720});
BENCHMARK(YUYVToARGBLibyuv)->Name("YUYVToARGB/libyuv")->Args({640, 480})->Args({1280, 720});
BENCHMARK(OpaqueAlphaEngine)->Name("OpaqueAlpha/engine/1280/720");
BENCHMARK(OpaqueAlphaMemcpy)->Name("OpaqueAlpha/memcpy/1280/720");

BENCHMARK_MAIN();
