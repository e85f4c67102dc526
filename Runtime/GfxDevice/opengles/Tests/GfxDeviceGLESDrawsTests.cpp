// Draws of the OpenGL device on llvmpipe: a DrawBuffers draw with built-in matrices against the same
// geometry drawn by a plain GL program, built-in matrix uploads, memory barriers, draw ranges and
// the statistics they count, vertex and index buffers read back from GL, and chunks of the dynamic
// geometry buffer drawn like the same geometry from static buffers.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/GfxBuffers.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GpuProgramState.h"
#include "Runtime/GfxDevice/opengles/GfxBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/NativeTextureMap.h"
#include "Runtime/GfxDevice/opengles/Tests/DirectGLReference.h"
#include "Runtime/GfxDevice/opengles/Tests/GLDeviceFixture.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
constexpr const char* kShared = "uniform mat4 moxel_ObjectToWorld;\nuniform mat4 moxel_MatrixVP;\n";
constexpr const char* kVertex =
    "in vec3 in_POSITION0;\nin vec4 in_COLOR0;\nout vec4 vColor;\n"
    "void main() { gl_Position = moxel_MatrixVP * (moxel_ObjectToWorld * vec4(in_POSITION0, 1.0)); "
    "vColor = in_COLOR0; }\n";
constexpr const char* kFragment = "in vec4 vColor;\nout vec4 color;\nvoid main() { color = vColor; }\n";

struct Vertex
{
    float position[3];
    std::uint8_t color[4];
};
static_assert(sizeof(Vertex) == 16);

const Vertex kQuad[4] = {{{-0.9f, -0.7f, 0.0f}, {255, 0, 0, 255}},
                         {{0.8f, -0.9f, 0.0f}, {0, 255, 0, 255}},
                         {{-0.6f, 0.9f, 0.0f}, {0, 0, 255, 128}},
                         {{0.7f, 0.6f, 0.0f}, {255, 255, 0, 64}}};
const std::uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};

// Position (channel 0) three floats, colour (channel 2) four normalised bytes.
VertexDeclaration QuadDeclaration()
{
    VertexDeclaration declaration = {};
    declaration.key.channels[0] = {0, 0, 0, 3};
    declaration.key.channels[2] = {0, 12, 2, 4};
    return declaration;
}

Matrix4x4f World()
{
    Matrix4x4f world;
    world.SetIdentity();
    world.Get(0, 0) = 0.8f;
    world.Get(0, 1) = -0.3f;
    world.Get(1, 0) = 0.25f;
    world.Get(1, 1) = 0.9f;
    world.Get(0, 3) = 0.05f;
    world.Get(1, 3) = -0.1f;
    return world;
}

Matrix4x4f Projection()
{
    Matrix4x4f projection;
    projection.SetIdentity();
    projection.Get(0, 0) = 0.95f;
    projection.Get(1, 1) = 1.1f;
    projection.Get(2, 2) = -1.0f;
    return projection;
}

// Counts the matrix uploads by location and passes them on.
struct MatrixUploadCounter
{
    static inline std::vector<GLint> locations;
    static inline PFNGLUNIFORMMATRIX4FVPROC next = nullptr;
    static void APIENTRY Upload(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value)
    {
        locations.push_back(location);
        next(location, count, transpose, value);
    }
    static int CountOf(GLint location)
    {
        int count = 0;
        for (GLint l : locations)
            count += l == location ? 1 : 0;
        return count;
    }
    static void Install(GLEntryPointTable& gl)
    {
        locations.clear();
        next = gl.glUniformMatrix4fv;
        gl.glUniformMatrix4fv = &Upload;
    }
};

// Records the barrier bits and passes them on.
struct BarrierRecorder
{
    static inline std::vector<GLbitfield> calls;
    static inline PFNGLMEMORYBARRIERPROC next = nullptr;
    static void APIENTRY Barrier(GLbitfield bits)
    {
        calls.push_back(bits);
        next(bits);
    }
    static void Install(GLEntryPointTable& gl)
    {
        calls.clear();
        next = gl.glMemoryBarrier;
        gl.glMemoryBarrier = &Barrier;
    }
};

class GfxDeviceGLESDrawsTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        InitBuiltinShaderParamNames();
        GLDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        const std::string source = Combined(std::string("#version 410\n") + kShared, kVertex, kFragment);
        m_Program = MOXEL_NEW(GlslGpuProgramGLES, kMemGfxDevice, *m_Device, 6, source.c_str(), source.size(),
                              m_Output);
        ASSERT_TRUE(m_Program->IsSupported());
        ASSERT_EQ(m_Output.channelMask, 0x05u) << "position and colour";
        m_Vertices = m_Device->CreateBuffer(
            GfxBufferDesc{sizeof(kQuad), kGfxBufferTargetVertex, kGfxBufferUsageStatic, sizeof(Vertex)},
            kQuad, 0);
        m_Indices = m_Device->CreateBuffer(
            GfxBufferDesc{sizeof(kIndices), kGfxBufferTargetIndex, kGfxBufferUsageStatic, 2}, kIndices, 0);
        m_Declaration = m_Device->GetVertexDeclaration(QuadDeclaration().key);
        ASSERT_NE(m_Declaration, nullptr);
        m_State.programs[kShaderStageVertex] = m_Program;
        m_State.parameters[kShaderStageVertex] = m_Output.parameters;

        BindOwnTarget(m_Renderbuffer, m_Framebuffer);
        m_Device->GetApi().Clear(GL_COLOR_BUFFER_BIT, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), false, 1.0f, 0);
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            DeleteOwnTarget(m_Renderbuffer, m_Framebuffer);
            m_Device->DeleteBuffer(m_Vertices);
            m_Device->DeleteBuffer(m_Indices);
            m_Device->DestroyGpuProgram(m_Program);
            MOXEL_DELETE(m_Output.parameters, kMemGfxDevice);
        }
        GLDeviceTest::TearDown();
        CleanupBuiltinShaderParamNames();
    }

    void SetMatrices()
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        // The view matrix computes the view-projection from the projection set before it.
        m_Device->SetProjectionMatrix(Projection());
        m_Device->SetViewMatrix(identity);
        m_Device->SetWorldMatrix(World());
    }

    void Draw(std::uint32_t instances = 1)
    {
        const VertexStreamSource streams[] = {{m_Vertices, sizeof(Vertex)}};
        const DrawBuffersRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, instances, 0};
        m_Device->DrawBuffers(m_Indices, streams, 1, &range, 1, m_Declaration, m_Output.channelMask);
    }

    std::vector<std::uint8_t> ReadTarget()
    {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4, 0xCD);
        m_Device->GetApi().ReadPixels(0, 0, kWidth, kHeight, pixels.data());
        return pixels;
    }

    GLint LocationOf(int matrix) const { return m_Output.parameters->GetPerDrawMatrix(matrix).index; }

    CreateGpuProgramOutput m_Output;
    GlslGpuProgramGLES* m_Program = nullptr;
    GfxBuffer* m_Vertices = nullptr;
    GfxBuffer* m_Indices = nullptr;
    VertexDeclaration* m_Declaration = nullptr;
    GpuProgramState m_State;
    GLuint m_Renderbuffer = 0;
    ContextBoundHandle m_Framebuffer;
};

TEST_F(GfxDeviceGLESDrawsTest, ADrawEqualsTheSameDrawInPlainGLByteForByte)
{
    SetMatrices();
    m_Device->SetShadersThreadable(m_State, nullptr, nullptr);
    Draw();
    const std::vector<std::uint8_t> drawn = ReadTarget();

    const Matrix4x4f world = World();
    const Matrix4x4f viewProjection = Projection();
    DirectGLReference reference;
    const std::vector<std::uint8_t> expected =
        reference.Draw(std::string("#version 410\n") + kShared + kVertex,
                       std::string("#version 410\n") + kShared + kFragment, kQuad, sizeof(kQuad),
                       sizeof(Vertex), kIndices, 6, world.GetPtr(), viewProjection.GetPtr(), kWidth, kHeight);
    m_Device->InvalidateState();
    ASSERT_EQ(expected.size(), drawn.size());
    std::size_t covered = 0;
    for (std::size_t i = 3; i < drawn.size(); i += 4)
        covered += drawn[i] != 0 ? 1 : 0;
    const std::size_t pixels = drawn.size() / 4;
    EXPECT_GT(covered, pixels / 4) << "the quad covers a good part of the target";
    EXPECT_LT(covered, pixels * 3 / 4) << "and not all of it";
    EXPECT_TRUE(drawn == expected) << "the device's draw differs from plain GL's";
}

TEST_F(GfxDeviceGLESDrawsTest, AFrameDrawnOnAWorkerThreadComesBackWithTheContext)
{
    SetMatrices();
    m_Device->SetShadersThreadable(m_State, nullptr, nullptr);
    Draw();
    const std::vector<std::uint8_t> expected = ReadTarget();

    // The frame goes to the window's framebuffer, which is as large as the target.
    auto frame = [this, &expected](std::vector<std::uint8_t>& pixels)
    {
        m_Device->BeginFrame();
        m_Device->SetViewport(RectInt{0, 0, kWidth, kHeight});
        m_Device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        SetMatrices();
        m_Device->SetShadersThreadable(m_State, nullptr, nullptr);
        Draw();
        m_Device->EndFrame();
        pixels.assign(expected.size(), 0xCD);
        const bool captured = m_Device->CaptureScreenshot(0, 0, kWidth, kHeight, pixels.data());
        m_Device->PresentFrame();
        return captured;
    };
    m_Device->ReleaseThreadOwnership();
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr) << "the main thread gave the context up";
    bool acquired = false;
    bool captured = false;
    std::vector<std::uint8_t> workerPixels;
    std::thread worker(
        [&]
        {
            acquired = m_Device->AcquireThreadOwnership();
            if (acquired)
                captured = frame(workerPixels);
            m_Device->ReleaseThreadOwnership();
        });
    worker.join();
    ASSERT_TRUE(acquired);
    EXPECT_TRUE(captured);
    EXPECT_EQ(m_Platform.presents, 1);
    EXPECT_TRUE(workerPixels == expected)
        << "the worker's frame differs from the same draw on the main thread";

    ASSERT_TRUE(m_Device->AcquireThreadOwnership());
    EXPECT_EQ(SDL_GL_GetCurrentContext(), m_Platform.context) << "the context came back";
    std::vector<std::uint8_t> mainPixels;
    EXPECT_TRUE(frame(mainPixels));
    EXPECT_EQ(m_Platform.presents, 2);
    EXPECT_TRUE(mainPixels == expected);
}

TEST_F(GfxDeviceGLESDrawsTest, TheWorldMatrixIsUploadedWhenItChangedOrTheProgramWasBoundAgain)
{
    MatrixUploadCounter::Install(m_Device->GetApi().gl);
    SetMatrices();
    m_Device->SetShadersThreadable(m_State, nullptr, nullptr);
    const GLint world = LocationOf(kPerDrawMatrixObjectToWorld);
    const GLint viewProjection = LocationOf(kPerDrawMatrixViewProjection);
    ASSERT_GE(world, 0);
    ASSERT_GE(viewProjection, 0);
    ASSERT_EQ(LocationOf(kPerDrawMatrixWorldToObject), -1) << "the program does not use the inverse";

    Draw();
    Draw();
    EXPECT_EQ(MatrixUploadCounter::CountOf(world), 1) << "two draws with one world matrix upload it once";
    EXPECT_EQ(MatrixUploadCounter::CountOf(viewProjection), 1);

    m_Device->SetShadersThreadable(m_State, nullptr, nullptr);
    Draw();
    EXPECT_EQ(MatrixUploadCounter::CountOf(world), 2) << "binding the same program again uploads it again";
    EXPECT_EQ(MatrixUploadCounter::CountOf(viewProjection), 1) << "view and projection did not change";

    m_Device->SetWorldMatrix(World());
    Draw();
    EXPECT_EQ(MatrixUploadCounter::CountOf(world), 3) << "a new world matrix is uploaded";
    m_Device->SetProjectionMatrix(Projection());
    m_Device->UpdateViewProjectionMatrix();
    Draw();
    EXPECT_EQ(MatrixUploadCounter::CountOf(viewProjection), 2)
        << "a new projection changes the view-projection";
    EXPECT_EQ(MatrixUploadCounter::CountOf(world), 3);
}

TEST_F(GfxDeviceGLESDrawsTest, ABarrierIsIssuedOnlyWhereAnImageWriteIsFollowedByARead)
{
    // One program writes green into an image at every pixel, the other samples that texture.
    const std::string writer =
        Combined("#version 430\n", kFullScreenVertex,
                 "layout(rgba8, binding = 0) writeonly uniform image2D _Output;\nout vec4 color;\n"
                 "void main() { imageStore(_Output, ivec2(gl_FragCoord.xy), vec4(0.0, 1.0, 0.0, 1.0)); color "
                 "= vec4(0.0); }\n");
    const std::string reader =
        Combined("#version 430\nuniform sampler2D _Input;\n", kFullScreenVertex,
                 "out vec4 color;\nvoid main() { color = texelFetch(_Input, ivec2(gl_FragCoord.xy), 0); }\n");
    CreateGpuProgramOutput outputs[2];
    GlslGpuProgramGLES* programs[2] = {};
    GpuProgramState states[2];
    for (int i = 0; i < 2; ++i)
    {
        const std::string& source = i == 0 ? writer : reader;
        programs[i] = MOXEL_NEW(GlslGpuProgramGLES, kMemGfxDevice, *m_Device, 6, source.c_str(),
                                source.size(), outputs[i]);
        ASSERT_TRUE(programs[i]->IsSupported()) << i;
        states[i].programs[kShaderStageVertex] = programs[i];
        states[i].parameters[kShaderStageVertex] = outputs[i].parameters;
    }
    const TextureID texture = m_Device->CreateTextureID();
    const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(kWidth) * kHeight * 4, 0);
    m_Device->UploadTexture2D(texture, kTexDim2D, zeros.data(), zeros.size(), kWidth, kHeight, 8, 1, 0, 0);
    const TextureBinding binding = {0, -1, texture};
    BarrierRecorder::Install(m_Device->GetApi().gl);

    m_Device->SetShadersThreadable(states[1], nullptr, nullptr);
    m_Device->SetTextures(kShaderStageFragment, 1, &binding);
    const std::uint64_t epochBefore = m_Device->GetMemoryBarriers().GetEpochCounter();
    m_Device->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    EXPECT_TRUE(BarrierRecorder::calls.empty()) << "nothing was written by the GPU yet";
    EXPECT_EQ(m_Device->GetMemoryBarriers().GetEpochCounter(), epochBefore);

    m_Device->SetShadersThreadable(states[0], nullptr, nullptr);
    m_Device->SetRandomWriteTargetTexture(0, texture);
    EXPECT_TRUE(m_Device->HasActiveRandomWriteTargets());
    m_Device->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    EXPECT_TRUE(BarrierRecorder::calls.empty()) << "writing needs no barrier";
    m_Device->ClearRandomWriteTargets();
    EXPECT_FALSE(m_Device->HasActiveRandomWriteTargets());

    m_Device->SetShadersThreadable(states[1], nullptr, nullptr);
    m_Device->SetTextures(kShaderStageFragment, 1, &binding);
    m_Device->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    ASSERT_EQ(BarrierRecorder::calls.size(), 1u);
    EXPECT_EQ(BarrierRecorder::calls[0], static_cast<GLbitfield>(GL_TEXTURE_FETCH_BARRIER_BIT));
    const std::vector<std::uint8_t> pixels = ReadTarget();
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ(pixels[i + 1], 255) << "pixel " << i / 4 << " samples what the image write left";
    m_Device->SetTextures(kShaderStageFragment, 1, &binding);
    m_Device->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    EXPECT_EQ(BarrierRecorder::calls.size(), 1u) << "the write is covered once its barrier was issued";

    LogCapture log;
    m_Device->SetRandomWriteTargetTexture(8, texture);
    EXPECT_FALSE(m_Device->HasActiveRandomWriteTargets());
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Random write target index out of bounds");
    m_Device->DeleteTexture(texture);
    for (int i = 0; i < 2; ++i)
    {
        m_Device->DestroyGpuProgram(programs[i]);
        MOXEL_DELETE(outputs[i].parameters, kMemGfxDevice);
    }
}

TEST_F(GfxDeviceGLESDrawsTest, RangesDrawTheirInstancesAndCountWhatTheyDraw)
{
    SetMatrices();
    m_Device->SetShadersThreadable(m_State, nullptr, nullptr);
    const VertexStreamSource streams[] = {{m_Vertices, sizeof(Vertex)}};
    m_Device->ResetFrameStats();
    m_Device->BeginFrameStats();
    const DrawBuffersRange ranges[] = {
        {kPrimitiveTriangles, 0, 6, 0, 0, 4, 0, 0},     // instance count 0 draws one instance
        {kPrimitiveTriangleStrip, 0, 2, 0, 0, 2, 1, 0}, // two vertices of a strip make no triangle
        {6, 0, 3, 0, 0, 3, 1, 0},                       // no such topology
        {kPrimitiveTriangles, 6, 3, 0, 0, 3, 1, 0},     // indices 3 to 5 of a buffer of 6 ...
        {kPrimitiveTriangles, 8, 3, 0, 0, 3, 1, 0},     // ... but not 4 to 6
    };
    ClearLogMessageOnceCache();
    LogCapture log;
    m_Device->DrawBuffers(m_Indices, streams, 1, ranges, 5, m_Declaration, m_Output.channelMask);
    m_Device->EndFrameStats();
    const GfxDeviceStats& stats = m_Device->GetFrameStats();
    EXPECT_EQ(stats.drawCalls, 3);
    EXPECT_EQ(stats.primitives, 3);
    EXPECT_EQ(stats.vertices, 9);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "OpenGL: draw range with unknown topology 6 skipped");
    EXPECT_EQ(log.Entries()[1].message,
              "OpenGL: draw range of 3 indices from byte 8 is past the index buffer's 12 bytes; skipped");
    const std::vector<std::uint8_t> pixels = ReadTarget();
    std::size_t covered = 0;
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        covered += pixels[i] != 0 ? 1 : 0;
    EXPECT_GT(covered, 0u) << "the instance count 0 range drew";

    // Without a declaration nothing is drawn.
    m_Device->ResetFrameStats();
    m_Device->BeginFrameStats();
    m_Device->DrawBuffers(m_Indices, streams, 1, ranges, 1, nullptr, m_Output.channelMask);
    m_Device->EndFrameStats();
    EXPECT_EQ(m_Device->GetFrameStats().drawCalls, 0);
}

TEST_F(GfxDeviceGLESDrawsTest, BufferWritesReachGLAndStayInsideTheBuffer)
{
    auto getBufferSubData =
        reinterpret_cast<PFNGLGETBUFFERSUBDATAPROC>(SDL_GL_GetProcAddress("glGetBufferSubData"));
    auto bindBuffer = reinterpret_cast<PFNGLBINDBUFFERPROC>(SDL_GL_GetProcAddress("glBindBuffer"));
    GfxBuffer* buffer = m_Device->CreateBuffer(
        GfxBufferDesc{64, kGfxBufferTargetVertex, kGfxBufferUsageDynamic, 16}, nullptr, 0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(m_Device->BeginBufferWrite(buffer, 65, 0), nullptr) << "an offset past the end";
    EXPECT_EQ(m_Device->BeginBufferWrite(buffer, 32, 40), nullptr) << "a range past the end";

    auto* bytes = static_cast<std::uint8_t*>(m_Device->BeginBufferWrite(buffer, 48, 0));
    ASSERT_NE(bytes, nullptr) << "size 0 writes to the end";
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
    m_Device->EndBufferWrite(buffer, 1000);
    const GLuint name = GetGLBufferName(buffer);
    ASSERT_NE(name, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m_Device->GetNativeVertexBufferPointer(buffer)), name);
    EXPECT_EQ(m_Device->GetNativeIndexBufferPointer(nullptr), nullptr);
    std::uint8_t readBack[16] = {};
    m_Device->InvalidateState();
    bindBuffer(GL_COPY_READ_BUFFER, name);
    getBufferSubData(GL_COPY_READ_BUFFER, 48, 16, readBack);
    bindBuffer(GL_COPY_READ_BUFFER, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(readBack[i], 0xA0 + i) << i;

    std::uint8_t whole[64];
    for (int i = 0; i < 64; ++i)
        whole[i] = static_cast<std::uint8_t>(i);
    m_Device->UpdateBuffer(buffer, whole, 0);
    std::uint8_t wholeBack[64] = {};
    bindBuffer(GL_COPY_READ_BUFFER, GetGLBufferName(buffer));
    getBufferSubData(GL_COPY_READ_BUFFER, 0, 64, wholeBack);
    bindBuffer(GL_COPY_READ_BUFFER, 0);
    m_Device->InvalidateState();
    EXPECT_EQ(std::memcmp(whole, wholeBack, 64), 0);
    m_Device->DeleteBuffer(buffer);
}
} // namespace

namespace
{
TEST_F(GfxDeviceGLESDrawsTest, IndexedNullGeometryDrawsFromTheIndexBufferAlone)
{
    const std::string source =
        Combined("#version 410\n", kFullScreenVertex,
                 "out vec4 color;\nvoid main() { color = vec4(0.0, 1.0, 0.0, 1.0); }\n");
    CreateGpuProgramOutput output;
    auto* program =
        MOXEL_NEW(GlslGpuProgramGLES, kMemGfxDevice, *m_Device, 6, source.c_str(), source.size(), output);
    ASSERT_TRUE(program->IsSupported());
    GpuProgramState state;
    state.programs[kShaderStageVertex] = program;
    state.parameters[kShaderStageVertex] = output.parameters;
    m_Device->SetShadersThreadable(state, nullptr, nullptr);

    m_Device->DrawIndexedNullGeometry(kPrimitiveTriangles, nullptr, 3, 1, 0);
    EXPECT_EQ(ReadTarget()[3], 0) << "nothing without an index buffer";
    // The first index is skipped by the start index: vertex 7 would leave a corner uncovered.
    const std::uint16_t ids[4] = {7, 0, 1, 2};
    GfxBuffer* indices = m_Device->CreateBuffer(
        GfxBufferDesc{sizeof(ids), kGfxBufferTargetIndex, kGfxBufferUsageStatic, 2}, ids, 0);
    m_Device->DrawIndexedNullGeometry(kPrimitiveTriangles, indices, 3, 1, 1);
    const std::vector<std::uint8_t> pixels = ReadTarget();
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ(pixels[i + 1], 255) << "pixel " << i / 4 << " is covered by the full-screen triangle";
    m_Device->DeleteBuffer(indices);
    m_Device->DestroyGpuProgram(program);
    MOXEL_DELETE(output.parameters, kMemGfxDevice);
}

TEST_F(GfxDeviceGLESDrawsTest, ProgramsBuffersAndTexturesCarryTheirDebugLabels)
{
    CallLayerGLES& layer = m_Device->GetApi();
    ASSERT_TRUE(layer.GetCapabilities().glHasDebugLabel) << "llvmpipe has debug labels";
    auto labelOf = [&layer](GLObjectLabelKind kind, GLuint name)
    {
        char label[64] = {};
        GLsizei length = 0;
        layer.GetObjectLabel(kind, name, sizeof(label), &length, label);
        return std::string(label, static_cast<std::size_t>(length));
    };
    m_Device->SetGpuProgramName(m_Program, "Quad program");
    EXPECT_EQ(labelOf(kGLLabelProgram, m_Program->GetProgram()), "Quad program");
    m_Device->SetBufferName(m_Vertices, "Quad vertices");
    EXPECT_EQ(labelOf(kGLLabelBuffer, GetGLBufferName(m_Vertices)), "Quad vertices");
    const TextureID texture = m_Device->CreateTextureID();
    m_Device->SetTextureName(texture, "nothing yet");
    EXPECT_EQ(NativeTextureMap::Find(texture), nullptr) << "a name makes no record";
    const std::uint8_t texel[4] = {};
    m_Device->UploadTexture2D(texture, kTexDim2D, texel, 4, 1, 1, 8, 1, 0, 0);
    m_Device->SetTextureName(texture, "Texel");
    EXPECT_EQ(
        labelOf(kGLLabelTexture, static_cast<const TextureInfoGLES*>(NativeTextureMap::Find(texture))->name),
        "Texel");
    m_Device->DeleteTexture(texture);
}

TEST_F(GfxDeviceGLESDrawsTest, RenderTargetBarriersAreIssuedOnlyForIncoherentAdvancedBlending)
{
    static int barriers = 0;
    barriers = 0;
    m_Device->GetApi().gl.glBlendBarrier = []() { ++barriers; };
    GraphicsCaps& caps = *GetGraphicsCaps();
    const bool advanced = caps.hasAdvancedBlend;
    const bool coherent = caps.hasAdvancedBlendCoherent;
    struct Case
    {
        bool advanced;
        bool coherent;
        int barriers;
    };
    for (const Case& test : {Case{false, false, 0}, Case{true, true, 0}, Case{true, false, 1}})
    {
        caps.hasAdvancedBlend = test.advanced;
        caps.hasAdvancedBlendCoherent = test.coherent;
        barriers = 0;
        m_Device->RenderTargetBarrier();
        EXPECT_EQ(barriers, test.barriers) << test.advanced << test.coherent;
    }
    caps.hasAdvancedBlend = advanced;
    caps.hasAdvancedBlendCoherent = coherent;
}
} // namespace

namespace
{
// Counts the attribute pointer calls of position (attribute 0) and passes them on.
struct PositionPointerCounter
{
    static inline std::vector<std::uintptr_t> offsets;
    static inline PFNGLVERTEXATTRIBPOINTERPROC next = nullptr;
    static void APIENTRY Pointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                 const void* pointer)
    {
        if (index == 0)
            offsets.push_back(reinterpret_cast<std::uintptr_t>(pointer));
        next(index, size, type, normalized, stride, pointer);
    }
    static void Install(GLEntryPointTable& gl)
    {
        offsets.clear();
        next = gl.glVertexAttribPointer;
        gl.glVertexAttribPointer = &Pointer;
    }
};

TEST_F(GfxDeviceGLESDrawsTest, WithoutBaseVertexDrawsTheAttributesMoveOncePerDistinctBaseVertex)
{
    SetMatrices();
    m_Device->SetShadersThreadable(m_State, nullptr, nullptr);
    GraphicsCaps& caps = *GetGraphicsCaps();
    const bool baseVertex = caps.gles.glHasBaseVertex;
    caps.gles.glHasBaseVertex = false;
    PositionPointerCounter::Install(m_Device->GetApi().gl);
    const VertexStreamSource streams[] = {{m_Vertices, sizeof(Vertex)}};
    // Indices 0, 1, 2 drawn from vertex 1 name vertices 1, 2, 3: the second triangle of the quad.
    const DrawBuffersRange ranges[] = {
        {kPrimitiveTriangles, 0, 3, 1, 0, 3, 1, 0},
        {kPrimitiveTriangles, 0, 3, 1, 0, 3, 1, 0},
        {kPrimitiveTriangles, 0, 3, 0, 0, 3, 1, 0},
    };
    m_Device->DrawBuffers(m_Indices, streams, 1, ranges, 3, m_Declaration, m_Output.channelMask);
    caps.gles.glHasBaseVertex = baseVertex;
    EXPECT_EQ(PositionPointerCounter::offsets, (std::vector<std::uintptr_t>{sizeof(Vertex), 0}))
        << "two ranges of base vertex 1 bind once, shifted by one vertex; base vertex 0 binds again";
    std::size_t covered = 0;
    const std::vector<std::uint8_t> pixels = ReadTarget();
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        covered += pixels[i] != 0 ? 1 : 0;
    EXPECT_GT(covered, pixels.size() / 16) << "the shifted ranges drew";
}
} // namespace

namespace
{
TEST_F(GfxDeviceGLESDrawsTest, TheBoundProgramAnswersForItsStagesUntilItIsDestroyed)
{
    EXPECT_FALSE(m_Device->IsShaderActive(kShaderStageVertex)) << "no program yet";
    m_Device->SetShadersThreadable(m_State, nullptr, nullptr);
    EXPECT_TRUE(m_Device->IsShaderActive(kShaderStageVertex));
    EXPECT_TRUE(m_Device->IsShaderActive(kShaderStageFragment));
    EXPECT_FALSE(m_Device->IsShaderActive(kShaderStageGeometry));
    EXPECT_FALSE(m_Device->IsShaderActive(kShaderStageHull));

    m_Device->DestroyGpuProgram(m_Program);
    m_Program = nullptr;
    EXPECT_FALSE(m_Device->IsShaderActive(kShaderStageVertex)) << "a destroyed program is no longer current";
    SetMatrices();
    Draw();
    EXPECT_EQ(ReadTarget()[3], 0) << "a draw without a program of this device draws nothing visible";
}
} // namespace

namespace
{
// A chunk of the quad, taken in this frame of the main thread's counters.
bool FillQuadChunk(DynamicGeometryBuffer& buffer, DynamicGeometryChunk& chunk)
{
    if (!buffer.GetChunk(sizeof(Vertex), 4, 6, kPrimitiveTriangles, chunk))
        return false;
    std::memcpy(chunk.vertices, kQuad, sizeof(kQuad));
    std::memcpy(chunk.indices, kIndices, sizeof(kIndices));
    buffer.ReleaseChunk(chunk, 4, 6);
    return true;
}

TEST_F(GfxDeviceGLESDrawsTest, ADynamicGeometryChunkDrawsLikeTheSameGeometryFromStaticBuffers)
{
    SetMatrices();
    m_Device->SetShadersThreadable(m_State, nullptr, nullptr);
    Draw();
    const std::vector<std::uint8_t> expected = ReadTarget();
    m_Device->GetApi().Clear(GL_COLOR_BUFFER_BIT, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), false, 1.0f, 0);

    DynamicGeometryBuffer* buffer = m_Device->GetDynamicGeometryBuffer();
    ASSERT_NE(buffer, nullptr);
    DynamicGeometryChunk quad;
    ASSERT_TRUE(FillQuadChunk(*buffer, quad));
    // A later chunk of the same frame has memory of its own: the quad's stays as it was written.
    DynamicGeometryChunk other;
    ASSERT_TRUE(buffer->GetChunk(sizeof(Vertex), 64, 96, kPrimitiveTriangles, other));
    std::memset(other.vertices, 0x7F, 64 * sizeof(Vertex));
    std::memset(other.indices, 0, 96 * 2);
    buffer->ReleaseChunk(other, 64, 96);
    EXPECT_NE(quad.index, other.index);

    m_Device->SetShadersThreadable(m_State, nullptr, nullptr);
    buffer->DrawChunk(quad, m_Output.channelMask, m_Output.channelMask, m_Declaration, nullptr, 0);
    EXPECT_TRUE(ReadTarget() == expected) << "the chunk's draw differs from the static buffers' draw";

    // Ranges draw parts of a chunk: the second triangle alone.
    m_Device->GetApi().Clear(GL_COLOR_BUFFER_BIT, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), false, 1.0f, 0);
    const DynamicGeometryDrawRange second{sizeof(Vertex), 0, 4, 3, 3};
    buffer->DrawChunk(quad, m_Output.channelMask, m_Output.channelMask, m_Declaration, &second, 1);
    const std::vector<std::uint8_t> half = ReadTarget();
    std::size_t halfCovered = 0;
    std::size_t fullCovered = 0;
    for (std::size_t i = 3; i < half.size(); i += 4)
    {
        halfCovered += half[i] != 0 ? 1 : 0;
        fullCovered += expected[i] != 0 ? 1 : 0;
    }
    EXPECT_GT(halfCovered, 0u);
    EXPECT_LT(halfCovered, fullCovered) << "one triangle covers less than the quad";
    m_Device->InvalidateState();
}

TEST_F(GfxDeviceGLESDrawsTest, AChunkOfAnEarlierFrameDrawsNothing)
{
    SetMatrices();
    DynamicGeometryBuffer* buffer = m_Device->GetDynamicGeometryBuffer();
    ASSERT_NE(buffer, nullptr);
    DynamicGeometryChunk quad;
    ASSERT_TRUE(FillQuadChunk(*buffer, quad));
    m_Device->AdvanceDynamicGeometryBufferFrame(AdvanceMainThreadGeometryFrame());
    EXPECT_FALSE(buffer->IsChunkValid(quad));

    // A new chunk of the new frame takes the old one's record.
    DynamicGeometryChunk fresh;
    ASSERT_TRUE(buffer->GetChunk(sizeof(Vertex), 4, 6, kPrimitiveTriangles, fresh));
    buffer->ReleaseChunk(fresh, 0, 0);
    m_Device->SetShadersThreadable(m_State, nullptr, nullptr);
    buffer->DrawChunk(quad, m_Output.channelMask, m_Output.channelMask, m_Declaration, nullptr, 0);
    const std::vector<std::uint8_t> pixels = ReadTarget();
    std::size_t covered = 0;
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        covered += pixels[i] != 0 ? 1 : 0;
    EXPECT_EQ(covered, 0u) << "the stale chunk drew";
    m_Device->InvalidateState();
}
} // namespace
