// Recording into a RenderingCommandBuffer: 10,000 mixed commands (global floats, vectors, matrices
// and a small vector array, viewports, keywords, clears, depth bias, temporary releases) beside
// appending the same bytes, command by command, to a std::vector<std::uint8_t>. Once into a buffer
// whose stream is kept from the last recording (Clear, then record: a script rebuilding its command
// buffer each frame), and once into a new buffer or vector (the stream grown from its first size).
// Before anything is timed the command buffer's stream must equal the vector's bytes.
// Registered when the process starts.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Graphics/RenderingCommandBufferCommands.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
constexpr int kCommandCount = 10000;
// The commands cycle through this many kinds.
constexpr int kKindCount = 10;

struct CommandValues
{
    Matrix4x4f matrix;
    float vector[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    float array[8][4] = {};
    float clearColor[4] = {0.1f, 0.2f, 0.3f, 1.0f};

    CommandValues()
    {
        matrix.SetIdentity();
        matrix.Get(0, 3) = 2.0f;
        for (int i = 0; i < 8; ++i)
            for (int c = 0; c < 4; ++c)
                array[i][c] = static_cast<float>(i * 4 + c);
    }
};

void Record(RenderingCommandBuffer& buffer, const CommandValues& values)
{
    for (int i = 0; i < kCommandCount; ++i)
    {
        const int name = 1000 + i % 64;
        switch (i % kKindCount)
        {
            case 0: buffer.AddSetGlobalFloat(name, static_cast<float>(i)); break;
            case 1: buffer.AddSetGlobalVector(name, values.vector); break;
            case 2: buffer.AddSetGlobalMatrix(name, values.matrix); break;
            case 3: buffer.AddSetViewport(0, 0, 640 + i % 7, 480); break;
            case 4: buffer.AddSetShaderKeyword(i % 32, (i & 1) != 0); break;
            case 5: buffer.AddClearRenderTarget(true, true, values.clearColor, 1.0f); break;
            case 6: buffer.AddSetGlobalDepthBias(0.5f, 1.0f); break;
            case 7: buffer.AddReleaseTemporaryRT(name); break;
            case 8: buffer.AddSetGlobalArray(name, 1, values.array, 8); break;
            default: buffer.AddSetGlobalFloat(name + 1, 0.5f); break;
        }
    }
}

// The anchor's form of a record: the command's id, then its payload, then any trailing values.
template <class Payload>
void Append(std::vector<std::uint8_t>& out, RenderCommandID id, const Payload& payload, const void* extra = nullptr,
            std::size_t extraBytes = 0)
{
    const std::int32_t storedID = id;
    const auto* idBytes = reinterpret_cast<const std::uint8_t*>(&storedID);
    out.insert(out.end(), idBytes, idBytes + sizeof(storedID));
    const auto* payloadBytes = reinterpret_cast<const std::uint8_t*>(&payload);
    out.insert(out.end(), payloadBytes, payloadBytes + sizeof(Payload));
    if (extraBytes != 0)
    {
        const auto* extraStart = static_cast<const std::uint8_t*>(extra);
        out.insert(out.end(), extraStart, extraStart + extraBytes);
    }
}

void Record(std::vector<std::uint8_t>& out, const CommandValues& values)
{
    using namespace rendercommand;
    for (int i = 0; i < kCommandCount; ++i)
    {
        const int name = 1000 + i % 64;
        const float* v = values.vector;
        const float* c = values.clearColor;
        switch (i % kKindCount)
        {
            case 0: Append(out, kRenderCommandSetGlobalFloat, SetGlobalFloat{name, static_cast<float>(i)}); break;
            case 1: Append(out, kRenderCommandSetGlobalVector, SetGlobalVector{name, {v[0], v[1], v[2], v[3]}}); break;
            case 2: Append(out, kRenderCommandSetGlobalMatrix, SetGlobalMatrix{name, values.matrix}); break;
            case 3: Append(out, kRenderCommandSetViewport, SetViewport{0, 0, 640 + i % 7, 480}); break;
            case 4:
                Append(out, kRenderCommandSetShaderKeyword,
                       SetShaderKeyword{i % 32, static_cast<std::uint8_t>(i & 1), {}});
                break;
            case 5:
                Append(out, kRenderCommandClearRenderTarget, ClearRenderTarget{{c[0], c[1], c[2], c[3]}, 7, 1.0f, 0});
                break;
            case 6: Append(out, kRenderCommandSetGlobalDepthBias, SetGlobalDepthBias{0.5f, 1.0f}); break;
            case 7: Append(out, kRenderCommandReleaseTemporaryRT, ReleaseTemporaryRT{name}); break;
            case 8:
                Append(out, kRenderCommandSetGlobalVectorArray, SetGlobalArray{name, 8},
                       values.array, sizeof(values.array));
                break;
            default: Append(out, kRenderCommandSetGlobalFloat, SetGlobalFloat{name + 1, 0.5f}); break;
        }
    }
}

const CommandValues& Values()
{
    static const CommandValues* values = []
    {
        auto* made = new CommandValues;
        RenderingCommandBuffer buffer(kMemRenderer);
        Record(buffer, *made);
        std::vector<std::uint8_t> bytes;
        Record(bytes, *made);
        if (buffer.GetSizeInBytes() != bytes.size() ||
            std::memcmp(buffer.GetStreamData(), bytes.data(), bytes.size()) != 0)
        {
            std::fprintf(stderr, "GraphicsBenchmarks: the command buffer's stream (%zu bytes) differs from the "
                                 "anchor's bytes (%zu)\n",
                         buffer.GetSizeInBytes(), bytes.size());
            std::abort();
        }
        return made;
    }();
    return *values;
}

void CommandBufferRecord10k_engine(benchmark::State& state)
{
    const CommandValues& values = Values();
    RenderingCommandBuffer buffer(kMemRenderer);
    Record(buffer, values);
    for (auto _ : state)
    {
        buffer.Clear();
        Record(buffer, values);
        benchmark::DoNotOptimize(buffer.GetStreamData());
    }
    state.SetItemsProcessed(state.iterations() * kCommandCount);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(buffer.GetSizeInBytes()));
}

void CommandBufferRecord10k_vector(benchmark::State& state)
{
    const CommandValues& values = Values();
    std::vector<std::uint8_t> bytes;
    Record(bytes, values);
    for (auto _ : state)
    {
        bytes.clear();
        Record(bytes, values);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kCommandCount);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void CommandBufferRecord10kFresh_engine(benchmark::State& state)
{
    const CommandValues& values = Values();
    for (auto _ : state)
    {
        RenderingCommandBuffer buffer(kMemRenderer);
        Record(buffer, values);
        benchmark::DoNotOptimize(buffer.GetStreamData());
    }
    state.SetItemsProcessed(state.iterations() * kCommandCount);
}

void CommandBufferRecord10kFresh_vector(benchmark::State& state)
{
    const CommandValues& values = Values();
    for (auto _ : state)
    {
        std::vector<std::uint8_t> bytes;
        Record(bytes, values);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kCommandCount);
}

[[maybe_unused]] const bool s_Registered = []
{
    benchmark::RegisterBenchmark("CommandBufferRecord10k/engine", CommandBufferRecord10k_engine);
    benchmark::RegisterBenchmark("CommandBufferRecord10k/vector", CommandBufferRecord10k_vector);
    benchmark::RegisterBenchmark("CommandBufferRecord10kFresh/engine", CommandBufferRecord10kFresh_engine);
    benchmark::RegisterBenchmark("CommandBufferRecord10kFresh/vector", CommandBufferRecord10kFresh_vector);
    return true;
}();
} // namespace
