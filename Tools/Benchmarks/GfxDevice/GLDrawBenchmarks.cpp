// The OpenGL device's draw submission on llvmpipe with GALLIUM_NOOP=1 (the driver takes every call
// and rasterises nothing, so only CPU cost counts): a frame of 10,000 DrawBuffers calls, each with
// its own world matrix, beside a bare GL loop making the fewest calls for the same draws (one
// matrix upload and one glDrawElements a draw). A second pair repeats every state of the draw
// before each one: the device drops what changes nothing, the bare loop sends it all. Registered
// when the process starts; the executable's main runs them with the other device benchmarks.

#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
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

[[maybe_unused]] const bool s_Registered = []
{
    benchmark::RegisterBenchmark("DrawSubmission/engine", DrawSubmission_engine)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DrawSubmission/bare", BareFrames<false>)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RedundantState/engine", RedundantState_engine)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RedundantState/bare", BareFrames<true>)->Unit(benchmark::kMillisecond);
    return true;
}();
} // namespace
