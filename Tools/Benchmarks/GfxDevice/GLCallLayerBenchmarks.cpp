// One recorded frame of 10,000 GL state calls, as a renderer issues them for 400 draws that share
// materials and meshes (so most calls repeat the state already set), replayed through the OpenGL
// device's call layer beside the same calls made straight through the driver's entry points. The
// layer's cache drops the repeated calls; the question is whether what it drops pays for its checks.
//
// Two drivers: Mesa's llvmpipe under GALLIUM_NOOP=1 (the whole GL state machine runs, nothing is
// rasterised), and every entry point the frame uses replaced by a function that does nothing (the
// cheapest driver there can be, so only the layer's own cost is left). Before timing, both replays
// of the frame are checked to leave GL with the same bindings.

#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/Threads/ThreadIdentity.h"
#include "Tools/Benchmarks/Common/BenchmarkRunner.h"
#include "Tools/Benchmarks/Common/NoopGLContext.h"

namespace
{
constexpr int kDraws = 400;
constexpr int kMaterials = 6;
constexpr int kMeshes = 20;
constexpr int kTextures = 8;
constexpr int kTextureUnits = 4;
constexpr double kMinTimeSeconds = 0.2;
// The engine's graphics format 8, RGBA with 8-bit normalised channels.
constexpr int kFormatRGBA8 = 8;

enum class OpKind : std::uint8_t
{
    EnableDepthTest,
    DisableStencilTest,
    SetBlend,
    SetDepthWrite,
    CullBack,
    UseProgram,
    BindVertexArray,
    BindVertexBuffer,
    BindIndexBuffer,
    ActiveTexture,
    BindTexture2D,
    BindSampler,
    BindDrawFramebuffer,
    BindUniformBuffer,
};

struct Op
{
    OpKind kind;
    GLuint a;
    GLuint b;
};

struct FrameObjects
{
    std::array<GLuint, kMaterials> programs{};
    std::array<GLuint, kMaterials + 1> uniformBuffers{};
    std::array<GLuint, kMeshes> vertexBuffers{};
    std::array<GLuint, kMeshes> indexBuffers{};
    std::array<GLuint, kTextures> textures{};
    std::array<GLuint, kTextureUnits> samplers{};
    GLuint renderbuffer = 0;
    ContextBoundHandle framebuffer;
    ContextBoundHandle vertexArray;
};

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "GLCallLayerBenchmarks: %s\n", what);
    std::exit(1);
}

// 25 calls a draw: consecutive draws share a material for eight draws and a mesh for two.
std::vector<Op> RecordFrame(const FrameObjects& objects)
{
    std::vector<Op> frame;
    frame.reserve(kDraws * 25);
    for (int draw = 0; draw < kDraws; ++draw)
    {
        const int material = (draw / 8) % kMaterials;
        const int mesh = (draw / 2) % kMeshes;
        frame.push_back({OpKind::BindDrawFramebuffer, objects.framebuffer.name, 0});
        frame.push_back({OpKind::EnableDepthTest, 0, 0});
        frame.push_back({OpKind::DisableStencilTest, 0, 0});
        frame.push_back({OpKind::SetBlend, static_cast<GLuint>(material % 2), 0});
        frame.push_back({OpKind::SetDepthWrite, static_cast<GLuint>(material != kMaterials - 1), 0});
        frame.push_back({OpKind::CullBack, 0, 0});
        frame.push_back({OpKind::UseProgram, objects.programs[material], 0});
        frame.push_back({OpKind::BindUniformBuffer, 0, objects.uniformBuffers[kMaterials]});
        frame.push_back({OpKind::BindUniformBuffer, 1, objects.uniformBuffers[material]});
        frame.push_back({OpKind::BindVertexArray, objects.vertexArray.name, 0});
        frame.push_back({OpKind::BindVertexBuffer, objects.vertexBuffers[mesh], 0});
        frame.push_back({OpKind::BindIndexBuffer, objects.indexBuffers[mesh], 0});
        for (int unit = 0; unit < kTextureUnits; ++unit)
        {
            frame.push_back({OpKind::ActiveTexture, static_cast<GLuint>(unit), 0});
            frame.push_back({OpKind::BindTexture2D, objects.textures[(material + unit) % kTextures], 0});
            frame.push_back({OpKind::BindSampler, static_cast<GLuint>(unit), objects.samplers[unit]});
        }
        frame.push_back({OpKind::BindSampler, 0, objects.samplers[0]});
    }
    return frame;
}

void ReplayThroughLayer(CallLayerGLES& layer, const std::vector<Op>& frame, const FrameObjects& objects)
{
    for (const Op& op : frame)
    {
        switch (op.kind)
        {
        case OpKind::EnableDepthTest: layer.Enable(kGLCapDepthTest); break;
        case OpKind::DisableStencilTest: layer.Disable(kGLCapStencilTest); break;
        case OpKind::SetBlend: op.a != 0 ? layer.Enable(kGLCapBlend) : layer.Disable(kGLCapBlend); break;
        case OpKind::SetDepthWrite: layer.SetDepthMask(op.a != 0); break;
        case OpKind::CullBack: layer.SetCullMode(2); break;
        case OpKind::UseProgram: layer.UseProgram(op.a, false); break;
        case OpKind::BindVertexArray: layer.BindVertexArray(objects.vertexArray); break;
        case OpKind::BindVertexBuffer: layer.BindBuffer(kGLBufferArray, op.a); break;
        case OpKind::BindIndexBuffer: layer.BindElementArrayBuffer(op.a); break;
        case OpKind::ActiveTexture: layer.ActiveTexture(op.a); break;
        case OpKind::BindTexture2D: layer.BindTexture(op.a, GL_TEXTURE_2D); break;
        case OpKind::BindSampler: layer.BindSampler(op.a, op.b); break;
        case OpKind::BindDrawFramebuffer: layer.BindFramebuffer(kGLFramebufferDraw, objects.framebuffer); break;
        case OpKind::BindUniformBuffer: layer.BindUniformBuffer(op.a, op.b); break;
        }
    }
}

// What a device without a state cache sends for the same requests.
void ReplayStraight(const GLEntryPointTable& gl, const std::vector<Op>& frame)
{
    for (const Op& op : frame)
    {
        switch (op.kind)
        {
        case OpKind::EnableDepthTest: gl.glEnable(GL_DEPTH_TEST); break;
        case OpKind::DisableStencilTest: gl.glDisable(GL_STENCIL_TEST); break;
        case OpKind::SetBlend: op.a != 0 ? gl.glEnable(GL_BLEND) : gl.glDisable(GL_BLEND); break;
        case OpKind::SetDepthWrite: gl.glDepthMask(op.a != 0 ? GL_TRUE : GL_FALSE); break;
        case OpKind::CullBack:
            gl.glEnable(GL_CULL_FACE);
            gl.glCullFace(GL_BACK);
            break;
        case OpKind::UseProgram: gl.glUseProgram(op.a); break;
        case OpKind::BindVertexArray: gl.glBindVertexArray(op.a); break;
        case OpKind::BindVertexBuffer: gl.glBindBuffer(GL_ARRAY_BUFFER, op.a); break;
        case OpKind::BindIndexBuffer: gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, op.a); break;
        case OpKind::ActiveTexture: gl.glActiveTexture(GL_TEXTURE0 + op.a); break;
        case OpKind::BindTexture2D: gl.glBindTexture(GL_TEXTURE_2D, op.a); break;
        case OpKind::BindSampler: gl.glBindSampler(op.a, op.b); break;
        case OpKind::BindDrawFramebuffer: gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, op.a); break;
        case OpKind::BindUniformBuffer: gl.glBindBufferBase(GL_UNIFORM_BUFFER, op.a, op.b); break;
        }
    }
}

// The entry points of the frame that do nothing; the rest of the table stays the driver's.
GLEntryPointTable WithNoopFrameEntryPoints(GLEntryPointTable table)
{
    table.glEnable = [](GLenum) {};
    table.glDisable = [](GLenum) {};
    table.glDepthMask = [](GLboolean) {};
    table.glCullFace = [](GLenum) {};
    table.glUseProgram = [](GLuint) {};
    table.glBindVertexArray = [](GLuint) {};
    table.glBindBuffer = [](GLenum, GLuint) {};
    table.glActiveTexture = [](GLenum) {};
    table.glBindTexture = [](GLenum, GLuint) {};
    table.glBindSampler = [](GLuint, GLuint) {};
    table.glBindFramebuffer = [](GLenum, GLuint) {};
    table.glBindBufferBase = [](GLenum, GLuint, GLuint) {};
    return table;
}

struct Bench
{
    SDLGLPlatform platform;
    GraphicsCaps caps;
    CallLayerGLES layer;
    ContextRecordGLES context;
    FrameObjects objects;
    std::vector<Op> frame;
    GLEntryPointTable driverTable;
};

Bench* s_Bench = nullptr;

GLuint LinkProgram(CallLayerGLES& layer, float shade)
{
    char fragment[160];
    std::snprintf(fragment, sizeof(fragment),
                  "#version 450\nlayout(location = 0) out vec4 c;\nvoid main() { c = vec4(%f); }\n", shade);
    GLuint vs = layer.CompileShader(kGLShaderVertex, "#version 450\nvoid main() { gl_Position = vec4(0.0); }\n");
    GLuint fs = layer.CompileShader(kGLShaderFragment, fragment);
    if (!layer.CheckShader(vs) || !layer.CheckShader(fs))
        Fail("a shader of the frame did not compile");
    GLuint program = layer.CreateProgram(vs, 0, 0, 0, fs);
    layer.LinkProgram(program);
    if (!layer.CheckProgram(program))
        Fail("a program of the frame did not link");
    layer.DeleteShader(vs);
    layer.DeleteShader(fs);
    return program;
}

void MakeObjects(Bench& bench)
{
    CallLayerGLES& layer = bench.layer;
    FrameObjects& objects = bench.objects;
    for (int i = 0; i < kMaterials; ++i)
        objects.programs[i] = LinkProgram(layer, static_cast<float>(i) / kMaterials);
    for (GLuint& buffer : objects.uniformBuffers)
        buffer = layer.CreateBuffer(kGLBufferUniform, 256, nullptr, GL_DYNAMIC_DRAW);
    for (int i = 0; i < kMeshes; ++i)
    {
        objects.vertexBuffers[i] = layer.CreateBuffer(kGLBufferArray, 4096, nullptr, GL_STATIC_DRAW);
        objects.indexBuffers[i] = layer.CreateBuffer(kGLBufferElementArray, 1024, nullptr, GL_STATIC_DRAW);
    }
    for (GLuint& texture : objects.textures)
        texture = layer.CreateTexture(GL_TEXTURE_2D, kFormatRGBA8, 1, 4, 4, 1);
    for (GLuint& sampler : objects.samplers)
        sampler = layer.CreateSampler(1, 0, 0, 0, 1);
    objects.framebuffer = layer.CreateFramebuffer(
        objects.renderbuffer = layer.CreateRenderbuffer(GL_RGBA8, 16, 16), 0, false);
    objects.vertexArray = layer.GenVertexArray();
    if (objects.framebuffer.name == 0 || objects.vertexArray.name == 0)
        Fail("the frame's framebuffer or vertex array could not be made");
}

// Reads what the frame leaves bound, for comparing the two replays.
std::vector<GLint> BoundState(const CallLayerGLES& layer)
{
    const GLenum names[] = {GL_CURRENT_PROGRAM, GL_VERTEX_ARRAY_BINDING, GL_ARRAY_BUFFER_BINDING,
                            GL_ELEMENT_ARRAY_BUFFER_BINDING, GL_ACTIVE_TEXTURE, GL_TEXTURE_BINDING_2D,
                            GL_SAMPLER_BINDING, GL_DRAW_FRAMEBUFFER_BINDING, GL_DEPTH_WRITEMASK,
                            GL_CULL_FACE_MODE, GL_UNIFORM_BUFFER_BINDING};
    std::vector<GLint> state;
    for (GLenum name : names)
        state.push_back(layer.GetInteger(name));
    for (GLenum capability : {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_BLEND, GL_CULL_FACE})
        state.push_back(layer.gl.glIsEnabled(capability));
    return state;
}

void CheckReplaysAgree(Bench& bench)
{
    bench.layer.ApplyDefaultState(bench.context);
    ReplayThroughLayer(bench.layer, bench.frame, bench.objects);
    const std::vector<GLint> throughLayer = BoundState(bench.layer);
    bench.layer.ApplyDefaultState(bench.context);
    ReplayStraight(bench.layer.gl, bench.frame);
    if (BoundState(bench.layer) != throughLayer)
        Fail("the frame replayed through the layer leaves other GL state than the straight calls");
}

void StartGL()
{
    s_Bench = new Bench();
    if (!StartNoopGLContext(s_Bench->platform, 16, 16))
        Fail(SDL_GetError());
    int level = kGLContextLevelCore45;
    if (!s_Bench->layer.Init(level, s_Bench->caps))
        Fail("the call layer did not start on the context");
    s_Bench->layer.ApplyDefaultState(s_Bench->context);
    MakeObjects(*s_Bench);
    s_Bench->frame = RecordFrame(s_Bench->objects);
    s_Bench->driverTable = s_Bench->layer.gl;
    CheckReplaysAgree(*s_Bench);
}

// Frame after frame on one context, as a game renders: the cache goes on from where the last frame
// left it (a context switch, which would reset it, happens once before the frames).
void BM_FrameThroughLayer(benchmark::State& state, bool noopStubs)
{
    Bench& bench = *s_Bench;
    bench.layer.gl = noopStubs ? WithNoopFrameEntryPoints(bench.driverTable) : bench.driverTable;
    bench.layer.ApplyDefaultState(bench.context);
    for (auto _ : state)
        ReplayThroughLayer(bench.layer, bench.frame, bench.objects);
    bench.layer.gl = bench.driverTable;
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(bench.frame.size()));
}

void BM_FrameStraight(benchmark::State& state, bool noopStubs)
{
    Bench& bench = *s_Bench;
    const GLEntryPointTable table = noopStubs ? WithNoopFrameEntryPoints(bench.driverTable) : bench.driverTable;
    for (auto _ : state)
        ReplayStraight(table, bench.frame);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(bench.frame.size()));
}
} // namespace

int main(int argc, char** argv)
{
    SetMainThreadIdentity(GetCurrentThreadIdentity());
    GetMemoryManager().InitializeMainThreadAllocators();
    StartGL();
    benchmark::AddCustomContext("gl.renderer", s_Bench->layer.GetDriverString(kGLDriverRenderer));
    benchmark::AddCustomContext("frame.calls", std::to_string(s_Bench->frame.size()));
    benchmark::RegisterBenchmark("GLStateFrameNoopDriver/engine", BM_FrameThroughLayer, false)
        ->MinTime(kMinTimeSeconds);
    benchmark::RegisterBenchmark("GLStateFrameNoopDriver/direct", BM_FrameStraight, false)
        ->MinTime(kMinTimeSeconds);
    benchmark::RegisterBenchmark("GLStateFrameNoopStubs/engine", BM_FrameThroughLayer, true)
        ->MinTime(kMinTimeSeconds);
    benchmark::RegisterBenchmark("GLStateFrameNoopStubs/direct", BM_FrameStraight, true)
        ->MinTime(kMinTimeSeconds);
    // The context and the objects go with the process.
    return RunRegisteredBenchmarks(argc, argv);
}
