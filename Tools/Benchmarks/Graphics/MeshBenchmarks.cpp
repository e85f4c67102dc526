// A mesh's way to the device, registered when the process starts:
// - its float to half conversion: FloatToHalf over an array, and ConvertVertexFormat of a vertex
//   stream (position, normal, one texture coordinate) from float into half channels, beside a loop
//   of F16C's _mm256_cvtps_ph over the same floats;
// - the device buffer upload a mesh makes on llvmpipe (SDL's offscreen driver over Mesa's EGL, the
//   driver really copying): a static mesh's new buffer (DeleteBuffer, then CreateBuffer with the
//   bytes) beside a bare glBufferData of the same bytes, and a dynamic mesh's UpdateBuffer of its
//   buffer beside a bare glBufferSubData. Every iteration of both sides ends with glFinish.
// Before anything is timed the engine's halves are compared with F16C's (they may differ in the
// last bit only where a value lies halfway between two halves: the engine rounds those away from
// zero, F16C to even) and the run aborts when they differ more.

#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/GfxDevice/opengles/GfxBufferGLES.h"
#include "Runtime/Graphics/Mesh/VertexFormatConversion.h"
#include "Runtime/Math/HalfFloat.h"
#include "Tools/Benchmarks/Graphics/LlvmpipeGLContext.h"

namespace
{
constexpr int kFloatCount = 1 << 16;
constexpr int kVertexCount = 16384;
// Position and normal Float x3 and one texture coordinate Float x2: eight floats a vertex.
constexpr int kFloatsPerVertex = 8;

void Fail(const char* what)
{
    std::fprintf(stderr, "MeshBenchmarks: %s\n", what);
    std::abort();
}

// Values a mesh holds: positions over a few hundred units, unit normals, texture coordinates in 0..1,
// with a sprinkling of exact halves' halfway points.
std::vector<float> MakeFloats(int count)
{
    std::mt19937 random(20261218);
    std::uniform_real_distribution<float> values(-300.0f, 300.0f);
    std::vector<float> floats(static_cast<std::size_t>(count));
    for (float& value : floats)
        value = values(random);
    for (int i = 0; i < count; i += 97)
        floats[static_cast<std::size_t>(i)] = 1.0f + 1.0f / 2048.0f; // halfway between two halves
    return floats;
}

__attribute__((target("avx,f16c"))) void ConvertF16C(const float* source, std::uint16_t* destination, int count)
{
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256 values = _mm256_loadu_ps(source + i);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i),
                         _mm256_cvtps_ph(values, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
    }
    for (; i < count; ++i)
        destination[i] = _cvtss_sh(source[i], _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
}

void ConvertEngine(const float* source, std::uint16_t* destination, int count)
{
    for (int i = 0; i < count; ++i)
        destination[i] = FloatToHalf(source[i]);
}

// The vertex stream's float and half layouts: one interleaved stream each.
struct VertexLayouts
{
    StreamInfo floatStreams[4] = {};
    ChannelInfoArray floatChannels = {};
    StreamInfo halfStreams[4] = {};
    ChannelInfoArray halfChannels = {};
    std::uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelTexCoord0);

    VertexLayouts()
    {
        const int dimensions[3] = {3, 3, 2};
        const int channels[3] = {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTexCoord0};
        int offset = 0;
        for (int i = 0; i < 3; ++i)
        {
            ChannelInfo& floats = floatChannels.channels[channels[i]];
            floats.stream = 0;
            floats.offset = static_cast<std::uint8_t>(offset * 4);
            floats.format = kChannelFormatFloat;
            floats.dimension = static_cast<std::uint8_t>(dimensions[i]);
            ChannelInfo& halves = halfChannels.channels[channels[i]];
            halves.stream = 0;
            halves.offset = static_cast<std::uint8_t>(offset * 2);
            halves.format = kChannelFormatFloat16;
            halves.dimension = static_cast<std::uint8_t>(dimensions[i]);
            offset += dimensions[i];
        }
        floatStreams[0] = StreamInfo{mask, 0, kFloatsPerVertex * 4};
        halfStreams[0] = StreamInfo{mask, 0, kFloatsPerVertex * 2};
    }
};

struct HalfData
{
    std::vector<float> floats = MakeFloats(kFloatCount);
    std::vector<float> vertices = MakeFloats(kVertexCount * kFloatsPerVertex);
    VertexLayouts layouts;
    std::vector<std::uint16_t> halves = std::vector<std::uint16_t>(kFloatCount);
};

void ConvertVertices(HalfData& data, std::uint16_t* destination)
{
    ConvertVertexFormat(kVertexCount, data.layouts.mask, data.layouts.floatStreams, data.layouts.floatChannels,
                        reinterpret_cast<const std::uint8_t*>(data.vertices.data()), data.layouts.halfStreams,
                        data.layouts.halfChannels, reinterpret_cast<std::uint8_t*>(destination));
}

// Where the engine and F16C differ by more than the rounding of halfway values.
bool HalvesAgree(const std::vector<std::uint16_t>& engine, const std::vector<std::uint16_t>& f16c)
{
    if (engine.size() != f16c.size())
        return false;
    for (std::size_t i = 0; i < engine.size(); ++i)
        if (engine[i] != f16c[i] && (engine[i] - f16c[i] != 1 && f16c[i] - engine[i] != 1))
            return false;
    return true;
}

HalfData& Halves()
{
    static HalfData* data = []
    {
        auto* made = new HalfData;
        InitializeFloatToHalfTable();
        std::vector<std::uint16_t> engine(kFloatCount), f16c(kFloatCount);
        ConvertEngine(made->floats.data(), engine.data(), kFloatCount);
        ConvertF16C(made->floats.data(), f16c.data(), kFloatCount);
        if (!HalvesAgree(engine, f16c))
            Fail("FloatToHalf differs from F16C");
        const std::size_t vertexHalves = static_cast<std::size_t>(kVertexCount) * kFloatsPerVertex;
        std::vector<std::uint16_t> engineVertices(vertexHalves), f16cVertices(vertexHalves);
        ConvertVertices(*made, engineVertices.data());
        ConvertF16C(made->vertices.data(), f16cVertices.data(), static_cast<int>(vertexHalves));
        if (!HalvesAgree(engineVertices, f16cVertices))
            Fail("ConvertVertexFormat's halves differ from F16C");
        return made;
    }();
    return *data;
}

void FloatToHalf_engine(benchmark::State& state)
{
    HalfData& data = Halves();
    for (auto _ : state)
    {
        ConvertEngine(data.floats.data(), data.halves.data(), kFloatCount);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFloatCount);
}

void FloatToHalf_f16c(benchmark::State& state)
{
    HalfData& data = Halves();
    for (auto _ : state)
    {
        ConvertF16C(data.floats.data(), data.halves.data(), kFloatCount);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFloatCount);
}

void VertexFloatToHalf_engine(benchmark::State& state)
{
    HalfData& data = Halves();
    std::vector<std::uint16_t> out(static_cast<std::size_t>(kVertexCount) * kFloatsPerVertex);
    for (auto _ : state)
    {
        ConvertVertices(data, out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}

void VertexFloatToHalf_f16c(benchmark::State& state)
{
    HalfData& data = Halves();
    std::vector<std::uint16_t> out(static_cast<std::size_t>(kVertexCount) * kFloatsPerVertex);
    for (auto _ : state)
    {
        ConvertF16C(data.vertices.data(), out.data(), kVertexCount * kFloatsPerVertex);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}

// The GL calls of the bare side; made once the context exists.
struct BareGL
{
    PFNGLBINDBUFFERPROC bindBuffer = GetGLEntryPoint<PFNGLBINDBUFFERPROC>("glBindBuffer");
    PFNGLBUFFERDATAPROC bufferData = GetGLEntryPoint<PFNGLBUFFERDATAPROC>("glBufferData");
    PFNGLBUFFERSUBDATAPROC bufferSubData = GetGLEntryPoint<PFNGLBUFFERSUBDATAPROC>("glBufferSubData");
    PFNGLGETBUFFERSUBDATAPROC getBufferSubData = GetGLEntryPoint<PFNGLGETBUFFERSUBDATAPROC>("glGetBufferSubData");
    PFNGLFINISHPROC finish = GetGLEntryPoint<PFNGLFINISHPROC>("glFinish");
};

struct UploadSetup
{
    GfxDeviceGLES* device = nullptr;
    BareGL* gl = nullptr;
    GLuint bareBuffer = 0;
};

UploadSetup& Uploads()
{
    static UploadSetup* setup = []
    {
        auto* made = new UploadSetup;
        made->device = &LlvmpipeGLDevice();
        made->gl = new BareGL;
        GetGLEntryPoint<PFNGLGENBUFFERSPROC>("glGenBuffers")(1, &made->bareBuffer);
        return made;
    }();
    return *setup;
}

std::vector<std::uint8_t> MeshBytes(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return bytes;
}

GfxBufferDesc VertexBufferDesc(std::size_t size, int usage)
{
    return GfxBufferDesc{static_cast<std::uint32_t>(size), kGfxBufferTargetVertex, usage, 32};
}

// What the buffer holds, read back through GL.
void CheckHolds(UploadSetup& setup, GLuint name, const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint8_t> held(bytes.size());
    setup.gl->bindBuffer(GL_ARRAY_BUFFER, name);
    setup.gl->getBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(held.size()), held.data());
    setup.gl->bindBuffer(GL_ARRAY_BUFFER, 0);
    if (held != bytes)
        Fail("an uploaded buffer does not hold the mesh's bytes");
}

void MeshUploadStatic_engine(benchmark::State& state)
{
    UploadSetup& setup = Uploads();
    const std::vector<std::uint8_t> bytes = MeshBytes(static_cast<std::size_t>(state.range(0)));
    const GfxBufferDesc desc = VertexBufferDesc(bytes.size(), kGfxBufferUsageStatic);
    GfxBuffer* buffer = setup.device->CreateBuffer(desc, bytes.data(), 0);
    CheckHolds(setup, GetGLBufferName(buffer), bytes);
    for (auto _ : state)
    {
        // A static mesh's re-upload: its old buffer goes, a new one is made with the bytes.
        setup.device->DeleteBuffer(buffer);
        buffer = setup.device->CreateBuffer(desc, bytes.data(), 0);
        setup.gl->finish();
    }
    setup.device->DeleteBuffer(buffer);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void MeshUploadStatic_glBufferData(benchmark::State& state)
{
    UploadSetup& setup = Uploads();
    const std::vector<std::uint8_t> bytes = MeshBytes(static_cast<std::size_t>(state.range(0)));
    const GLsizeiptr size = static_cast<GLsizeiptr>(bytes.size());
    // The driver's first store of this size takes fresh pages; the engine's buffer was made before
    // its loop as well.
    setup.gl->bindBuffer(GL_ARRAY_BUFFER, setup.bareBuffer);
    setup.gl->bufferData(GL_ARRAY_BUFFER, size, bytes.data(), GL_STATIC_DRAW);
    setup.gl->finish();
    for (auto _ : state)
    {
        setup.gl->bindBuffer(GL_ARRAY_BUFFER, setup.bareBuffer);
        setup.gl->bufferData(GL_ARRAY_BUFFER, size, bytes.data(), GL_STATIC_DRAW);
        setup.gl->finish();
    }
    CheckHolds(setup, setup.bareBuffer, bytes);
    setup.device->InvalidateState();
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void MeshUploadDynamic_engine(benchmark::State& state)
{
    UploadSetup& setup = Uploads();
    const std::vector<std::uint8_t> bytes = MeshBytes(static_cast<std::size_t>(state.range(0)));
    GfxBuffer* buffer = setup.device->CreateBuffer(VertexBufferDesc(bytes.size(), kGfxBufferUsageDynamic), nullptr, 0);
    setup.device->UpdateBuffer(buffer, bytes.data(), 0);
    CheckHolds(setup, GetGLBufferName(buffer), bytes);
    for (auto _ : state)
    {
        setup.device->UpdateBuffer(buffer, bytes.data(), 0);
        setup.gl->finish();
    }
    setup.device->DeleteBuffer(buffer);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void MeshUploadDynamic_glBufferSubData(benchmark::State& state)
{
    UploadSetup& setup = Uploads();
    const std::vector<std::uint8_t> bytes = MeshBytes(static_cast<std::size_t>(state.range(0)));
    const GLsizeiptr size = static_cast<GLsizeiptr>(bytes.size());
    setup.gl->bindBuffer(GL_ARRAY_BUFFER, setup.bareBuffer);
    setup.gl->bufferData(GL_ARRAY_BUFFER, size, nullptr, GL_DYNAMIC_DRAW);
    for (auto _ : state)
    {
        setup.gl->bindBuffer(GL_ARRAY_BUFFER, setup.bareBuffer);
        setup.gl->bufferSubData(GL_ARRAY_BUFFER, 0, size, bytes.data());
        setup.gl->finish();
    }
    CheckHolds(setup, setup.bareBuffer, bytes);
    setup.device->InvalidateState();
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

[[maybe_unused]] const bool s_Registered = []
{
    benchmark::RegisterBenchmark("FloatToHalf/engine", FloatToHalf_engine);
    benchmark::RegisterBenchmark("FloatToHalf/f16c", FloatToHalf_f16c);
    benchmark::RegisterBenchmark("VertexFloatToHalf/engine", VertexFloatToHalf_engine);
    benchmark::RegisterBenchmark("VertexFloatToHalf/f16c", VertexFloatToHalf_f16c);
    // A small mesh (2,048 vertices of 32 bytes) and a large one (131,072).
    for (const std::int64_t bytes : {std::int64_t{64} << 10, std::int64_t{4} << 20})
    {
        benchmark::RegisterBenchmark("MeshUploadStatic/engine", MeshUploadStatic_engine)->Arg(bytes);
        benchmark::RegisterBenchmark("MeshUploadStatic/glBufferData", MeshUploadStatic_glBufferData)->Arg(bytes);
        benchmark::RegisterBenchmark("MeshUploadDynamic/engine", MeshUploadDynamic_engine)->Arg(bytes);
        benchmark::RegisterBenchmark("MeshUploadDynamic/glBufferSubData", MeshUploadDynamic_glBufferSubData)
            ->Arg(bytes);
    }
    return true;
}();
} // namespace
