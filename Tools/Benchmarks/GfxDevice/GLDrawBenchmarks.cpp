// The OpenGL device's draw submission on llvmpipe with GALLIUM_NOOP=1 (the driver takes every call
// and rasterises nothing, so only CPU cost counts): a frame of 10,000 DrawBuffers calls, each with
// its own world matrix, beside a bare GL loop making the fewest calls for the same draws (one
// matrix upload and one glDrawElements a draw). A second pair repeats every state of the draw
// before each one: the device drops what changes nothing, the bare loop sends it all. A third pair
// applies a program of 64 vec4 uniforms for each of 1,000 draws, a tenth of them changed from one
// draw to the next: GlslGpuProgramGLES::ApplyGpuProgram of the draw's value block (its value cache
// sends only what changed) beside glUseProgram and 64 glUniform4fv calls a draw. Registered when
// the process starts; the executable's main runs them with the other device benchmarks.

#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GpuProgramState.h"
#include "Runtime/GfxDevice/opengles/GfxBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLProgramTestSupport.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tools/Benchmarks/Common/NoopGLContext.h"

namespace
{
constexpr int kDrawsPerFrame = 10000;
constexpr int kWorldCount = 16;
constexpr const char* kSource =
    "#version 410\nuniform mat4 moxel_ObjectToWorld;\nuniform mat4 moxel_MatrixVP;\n"
    "#ifdef VERTEX\nin vec3 in_POSITION0;\nin vec4 in_COLOR0;\nout vec4 vColor;\n"
    "void main() { gl_Position = moxel_MatrixVP * (moxel_ObjectToWorld * vec4(in_POSITION0, 1.0)); "
    "vColor = in_COLOR0; }\n#endif\n"
    "#ifdef FRAGMENT\nin vec4 vColor;\nout vec4 color;\nvoid main() { color = vColor; }\n#endif\n";

struct Vertex
{
    float position[3];
    std::uint8_t color[4];
};
constexpr Vertex kTriangle[3] = {{{-0.5f, -0.5f, 0.0f}, {255, 0, 0, 255}},
                                 {{0.5f, -0.5f, 0.0f}, {0, 255, 0, 255}},
                                 {{0.0f, 0.5f, 0.0f}, {0, 0, 255, 255}}};
constexpr std::uint16_t kIndices[3] = {0, 1, 2};

// The GL calls of the bare loop, asked from SDL rather than the device once its context exists.
struct BareGL
{
    template <typename T>
    static T Get(const char* name)
    {
        return reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
    }
    void Load()
    {
        useProgram = Get<PFNGLUSEPROGRAMPROC>("glUseProgram");
        uniformMatrix4fv = Get<PFNGLUNIFORMMATRIX4FVPROC>("glUniformMatrix4fv");
        uniform4fv = Get<PFNGLUNIFORM4FVPROC>("glUniform4fv");
        drawElements = Get<PFNGLDRAWELEMENTSPROC>("glDrawElements");
        bindVertexArray = Get<PFNGLBINDVERTEXARRAYPROC>("glBindVertexArray");
        genVertexArrays = Get<PFNGLGENVERTEXARRAYSPROC>("glGenVertexArrays");
        bindBuffer = Get<PFNGLBINDBUFFERPROC>("glBindBuffer");
        enableVertexAttribArray = Get<PFNGLENABLEVERTEXATTRIBARRAYPROC>("glEnableVertexAttribArray");
        vertexAttribPointer = Get<PFNGLVERTEXATTRIBPOINTERPROC>("glVertexAttribPointer");
        getUniformLocation = Get<PFNGLGETUNIFORMLOCATIONPROC>("glGetUniformLocation");
        enable = Get<PFNGLENABLEPROC>("glEnable");
        disable = Get<PFNGLDISABLEPROC>("glDisable");
        blendFuncSeparate = Get<PFNGLBLENDFUNCSEPARATEPROC>("glBlendFuncSeparate");
        depthFunc = Get<PFNGLDEPTHFUNCPROC>("glDepthFunc");
        depthMask = Get<PFNGLDEPTHMASKPROC>("glDepthMask");
        activeTexture = Get<PFNGLACTIVETEXTUREPROC>("glActiveTexture");
        bindTexture = Get<PFNGLBINDTEXTUREPROC>("glBindTexture");
        finish = Get<PFNGLFINISHPROC>("glFinish");
    }
    PFNGLUSEPROGRAMPROC useProgram = nullptr;
    PFNGLUNIFORMMATRIX4FVPROC uniformMatrix4fv = nullptr;
    PFNGLUNIFORM4FVPROC uniform4fv = nullptr;
    PFNGLDRAWELEMENTSPROC drawElements = nullptr;
    PFNGLBINDVERTEXARRAYPROC bindVertexArray = nullptr;
    PFNGLGENVERTEXARRAYSPROC genVertexArrays = nullptr;
    PFNGLBINDBUFFERPROC bindBuffer = nullptr;
    PFNGLENABLEVERTEXATTRIBARRAYPROC enableVertexAttribArray = nullptr;
    PFNGLVERTEXATTRIBPOINTERPROC vertexAttribPointer = nullptr;
    PFNGLGETUNIFORMLOCATIONPROC getUniformLocation = nullptr;
    PFNGLENABLEPROC enable = nullptr;
    PFNGLDISABLEPROC disable = nullptr;
    PFNGLBLENDFUNCSEPARATEPROC blendFuncSeparate = nullptr;
    PFNGLDEPTHFUNCPROC depthFunc = nullptr;
    PFNGLDEPTHMASKPROC depthMask = nullptr;
    PFNGLACTIVETEXTUREPROC activeTexture = nullptr;
    PFNGLBINDTEXTUREPROC bindTexture = nullptr;
    PFNGLFINISHPROC finish = nullptr;
};

struct DrawSetup
{
    SDLGLPlatform platform;
    GfxDeviceGLES* device = nullptr;
    GlslGpuProgramGLES* program = nullptr;
    CreateGpuProgramOutput output;
    GpuProgramState state;
    GfxBuffer* vertices = nullptr;
    GfxBuffer* indices = nullptr;
    VertexDeclaration* declaration = nullptr;
    Matrix4x4f worlds[kWorldCount];
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    TextureID texture = 0;
    BareGL gl;
    GLuint bareVertexArray = 0;
    // The 64-uniform program of the apply cases.
    GlslGpuProgramGLES* uniformProgram = nullptr;
    CreateGpuProgramOutput uniformOutput;
};

void Fail(const char* what)
{
    std::fprintf(stderr, "GfxDeviceBenchmarks: %s (%s)\n", what, SDL_GetError());
    std::abort();
}

// Made once, on the first case that needs it; the process ends with it.
DrawSetup& Setup()
{
    static DrawSetup* setup = []
    {
        auto* made = new DrawSetup;
        if (!StartNoopGLContext(made->platform, 64, 64))
            Fail("no GL context");
        InitBuiltinShaderParamNames();
        SetShaderPropertyNameInterner(&InternTestName);
        made->device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLCore));
        if (made->device == nullptr)
            Fail("no OpenGL device");
        GfxDeviceGLES& device = *made->device;
        made->program = new GlslGpuProgramGLES(device, 6, kSource, std::strlen(kSource), made->output);
        if (!made->program->IsSupported())
            Fail("the program did not link");
        made->state.programs[kShaderStageVertex] = made->program;
        made->state.parameters[kShaderStageVertex] = made->output.parameters;
        made->vertices = device.CreateBuffer(
            GfxBufferDesc{sizeof(kTriangle), kGfxBufferTargetVertex, kGfxBufferUsageStatic, sizeof(Vertex)},
            kTriangle, 0);
        made->indices = device.CreateBuffer(
            GfxBufferDesc{sizeof(kIndices), kGfxBufferTargetIndex, kGfxBufferUsageStatic, 2}, kIndices, 0);
        VertexDeclarationKey key = {};
        key.channels[0] = {0, 0, 0, 3};
        key.channels[2] = {0, 12, 2, 4};
        made->declaration = device.GetVertexDeclaration(key);
        for (int i = 0; i < kWorldCount; ++i)
        {
            made->worlds[i].SetIdentity();
            made->worlds[i].Get(0, 3) = 0.01f * static_cast<float>(i);
        }
        GfxBlendState blend = {};
        blend.renderTargets[0] = {15, 1, 0, 1, 0, 0, 0, 0};
        made->blend = device.CreateBlendState(blend);
        made->depth = device.CreateDepthState(GfxDepthState{1, 4});
        made->raster = device.CreateRasterState(GfxRasterState{0, 0, 0.0f});
        made->texture = device.CreateTextureID();
        const std::uint8_t texel[4] = {255, 255, 255, 255};
        device.UploadTexture2D(made->texture, kTexDim2D, texel, 4, 1, 1, 8, 1, 0, 0);
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetProjectionMatrix(identity);
        device.SetViewMatrix(identity);
        device.SetViewport(RectInt{0, 0, 64, 64});

        // The bare loop's own vertex array, set up once.
        made->gl.Load();
        made->gl.genVertexArrays(1, &made->bareVertexArray);
        made->gl.bindVertexArray(made->bareVertexArray);
        made->gl.bindBuffer(GL_ARRAY_BUFFER, GetGLBufferName(made->vertices));
        made->gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, GetGLBufferName(made->indices));
        made->gl.enableVertexAttribArray(0);
        made->gl.vertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        made->gl.enableVertexAttribArray(1);
        made->gl.vertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                                     reinterpret_cast<const void*>(12));
        // The device's reset must not reach into the bare loop's vertex array.
        made->gl.bindVertexArray(0);
        device.InvalidateState();
        return made;
    }();
    return *setup;
}

void Draw(DrawSetup& setup)
{
    const VertexStreamSource streams[] = {{setup.vertices, sizeof(Vertex)}};
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 3, 0, 0, 3, 1, 0};
    setup.device->DrawBuffers(setup.indices, streams, 1, &range, 1, setup.declaration, 0x05);
}

void DrawSubmission_engine(benchmark::State& state)
{
    DrawSetup& setup = Setup();
    GfxDeviceGLES& device = *setup.device;
    device.InvalidateState();
    device.SetRasterState(setup.raster);
    device.SetShadersThreadable(setup.state, nullptr, nullptr);
    for (auto _ : state)
    {
        for (int i = 0; i < kDrawsPerFrame; ++i)
        {
            device.SetWorldMatrix(setup.worlds[i % kWorldCount]);
            Draw(setup);
        }
        device.FinishRendering();
    }
    state.SetItemsProcessed(state.iterations() * kDrawsPerFrame);
}

// The bare loop binds what the draws share once, then sends one matrix and one draw a draw.
void BareFrame(DrawSetup& setup, GLint world, bool repeatState)
{
    const BareGL& gl = setup.gl;
    const GLuint program = setup.program->GetProgram();
    const GLuint texture =
        reinterpret_cast<std::uintptr_t>(setup.device->GetNativeTexturePointer(setup.texture));
    gl.bindVertexArray(setup.bareVertexArray);
    gl.useProgram(program);
    for (int i = 0; i < kDrawsPerFrame; ++i)
    {
        if (repeatState)
        {
            gl.disable(GL_BLEND);
            gl.blendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
            gl.enable(GL_DEPTH_TEST);
            gl.depthFunc(GL_LEQUAL);
            gl.depthMask(GL_TRUE);
            gl.disable(GL_CULL_FACE);
            gl.useProgram(program);
            gl.activeTexture(GL_TEXTURE0);
            gl.bindTexture(GL_TEXTURE_2D, texture);
        }
        gl.uniformMatrix4fv(world, 1, GL_FALSE, setup.worlds[i % kWorldCount].GetPtr());
        gl.drawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr);
    }
    gl.bindVertexArray(0);
    gl.finish();
}

// The bare loop's frames, with every state sent again before each draw or not.
template <bool RepeatState>
void BareFrames(benchmark::State& state)
{
    DrawSetup& setup = Setup();
    const GLint world = setup.gl.getUniformLocation(setup.program->GetProgram(), "moxel_ObjectToWorld");
    for (auto _ : state)
        BareFrame(setup, world, RepeatState);
    setup.device->InvalidateState();
    state.SetItemsProcessed(state.iterations() * kDrawsPerFrame);
}

void RedundantState_engine(benchmark::State& state)
{
    DrawSetup& setup = Setup();
    GfxDeviceGLES& device = *setup.device;
    device.InvalidateState();
    const TextureBinding binding = {0, -1, setup.texture};
    for (auto _ : state)
    {
        for (int i = 0; i < kDrawsPerFrame; ++i)
        {
            device.SetBlendState(setup.blend);
            device.SetDepthState(setup.depth);
            device.SetRasterState(setup.raster);
            device.SetShadersThreadable(setup.state, nullptr, nullptr);
            device.SetTextures(kShaderStageFragment, 1, &binding);
            device.SetWorldMatrix(setup.worlds[i % kWorldCount]);
            Draw(setup);
        }
        device.FinishRendering();
    }
    state.SetItemsProcessed(state.iterations() * kDrawsPerFrame);
}

constexpr int kUniformCount = 64;
constexpr int kChangedPerDraw = kUniformCount / 10;
constexpr int kApplyDraws = 1000;

// "u<i>" (formatted, not concatenated: GCC 12 reports a false overlap in std::string's operator+
// at -O3).
struct UniformName
{
    char text[8];
    explicit UniformName(int i) { std::snprintf(text, sizeof(text), "u%d", i); }
};

std::string UniformProgramSource()
{
    std::string declarations;
    std::string sum = "vec4(0.0)";
    for (int i = 0; i < kUniformCount; ++i)
    {
        const UniformName name(i);
        declarations.append("uniform vec4 ").append(name.text).append(";\n");
        sum.append(" + ").append(name.text);
    }
    std::string source = "#version 410\n";
    source.append(declarations).append("#ifdef VERTEX\n").append(kFullScreenVertex).append("#endif\n");
    source.append("#ifdef FRAGMENT\nout vec4 color;\nvoid main() { color = ").append(sum).append("; }\n#endif\n");
    return source;
}

// The value block of one draw: every uniform's four floats, the first of them draw-dependent for a
// tenth of the uniforms (a different tenth each draw), then the empty texture, buffer and sampler
// sections.
struct UniformBlocks
{
    std::vector<std::uint8_t> bytes;
    // Where uniform u<i>'s first float lies in the block.
    std::size_t valueAt[kUniformCount] = {};
    GLint locations[kUniformCount] = {};
    float values[kUniformCount][4] = {};
};

GlslGpuProgramGLES& UniformProgram(DrawSetup& setup)
{
    if (setup.uniformProgram == nullptr)
    {
        const std::string source = UniformProgramSource();
        setup.uniformProgram =
            new GlslGpuProgramGLES(*setup.device, 6, source.c_str(), source.size(), setup.uniformOutput);
        if (!setup.uniformProgram->IsSupported() || setup.uniformOutput.parameters == nullptr ||
            setup.uniformOutput.parameters->GetValueParams().size() != kUniformCount)
            Fail("the 64-uniform program did not link with its uniforms");
    }
    return *setup.uniformProgram;
}

UniformBlocks MakeUniformBlocks(DrawSetup& setup)
{
    GlslGpuProgramGLES& program = UniformProgram(setup);
    const dynamic_array<ValueParameter>& parameters = setup.uniformOutput.parameters->GetValueParams();
    UniformBlocks blocks;
    BlockWriter writer;
    std::size_t at = 0;
    // The block lists the parameters in the program's own order; find each one's uniform.
    int uniformOf[kUniformCount] = {};
    for (std::size_t p = 0; p < parameters.size(); ++p)
    {
        for (int u = 0; u < kUniformCount; ++u)
            if (parameters[p].nameID == InternTestName(UniformName(u).text))
                uniformOf[p] = u;
        const int u = uniformOf[p];
        writer.Value(static_cast<std::uint16_t>(p), {static_cast<float>(u), 0.0f, 0.0f, 0.0f}, 4);
        blocks.valueAt[u] = at + 4;
        at += 4 + 16;
        blocks.values[u][0] = static_cast<float>(u);
        blocks.locations[u] = setup.gl.getUniformLocation(program.GetProgram(), UniformName(u).text);
        if (blocks.locations[u] < 0)
            Fail("a uniform of the 64-uniform program has no location");
    }
    blocks.bytes = writer.EndList().EmptyTail().Bytes();
    return blocks;
}

// Draw d's change: uniforms d*6 .. d*6+5 (mod 64) take the draw's number.
void ChangeForDraw(UniformBlocks& blocks, int draw)
{
    for (int c = 0; c < kChangedPerDraw; ++c)
    {
        const int u = (draw * kChangedPerDraw + c) % kUniformCount;
        blocks.values[u][0] = static_cast<float>(draw);
        std::memcpy(blocks.bytes.data() + blocks.valueAt[u], &blocks.values[u][0], sizeof(float));
    }
}

void ApplyUniforms64_engine(benchmark::State& state)
{
    DrawSetup& setup = Setup();
    GlslGpuProgramGLES& program = UniformProgram(setup);
    const GpuProgramParameters& parameters = *setup.uniformOutput.parameters;
    UniformBlocks blocks = MakeUniformBlocks(setup);
    setup.device->InvalidateState();
    int draw = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kApplyDraws; ++i)
        {
            ChangeForDraw(blocks, ++draw);
            program.ApplyGpuProgram(parameters, blocks.bytes.data(), blocks.bytes.size());
        }
        setup.gl.finish();
    }
    setup.device->InvalidateState();
    state.SetItemsProcessed(state.iterations() * kApplyDraws);
}

void ApplyUniforms64_glUniform(benchmark::State& state)
{
    DrawSetup& setup = Setup();
    const GLuint name = UniformProgram(setup).GetProgram();
    UniformBlocks blocks = MakeUniformBlocks(setup);
    int draw = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kApplyDraws; ++i)
        {
            ChangeForDraw(blocks, ++draw);
            setup.gl.useProgram(name);
            for (int u = 0; u < kUniformCount; ++u)
                setup.gl.uniform4fv(blocks.locations[u], 1, blocks.values[u]);
        }
        setup.gl.finish();
    }
    setup.device->InvalidateState();
    state.SetItemsProcessed(state.iterations() * kApplyDraws);
}

[[maybe_unused]] const bool s_Registered = []
{
    benchmark::RegisterBenchmark("ApplyUniforms64/engine", ApplyUniforms64_engine);
    benchmark::RegisterBenchmark("ApplyUniforms64/glUniform", ApplyUniforms64_glUniform);
    benchmark::RegisterBenchmark("DrawSubmission/engine", DrawSubmission_engine)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DrawSubmission/bare", BareFrames<false>)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RedundantState/engine", RedundantState_engine)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RedundantState/bare", BareFrames<true>)->Unit(benchmark::kMillisecond);
    return true;
}();
} // namespace
