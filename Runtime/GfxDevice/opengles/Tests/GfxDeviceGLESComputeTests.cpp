// Compute on llvmpipe: a dispatch reading a constant buffer fills a storage buffer that reads back
// (with the buffer-update barrier before the read), partial uploads keep the rest of a buffer,
// compile and link failures give null handles with their messages, ranges outside buffers are
// refused, append counters of buffers written by draws survive alternating binds of one counter
// slot, and without compute support no slot makes a GL call.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/ComputeUniform.h"
#include "Runtime/GfxDevice/GpuProgramState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLShaderFeatures.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GfxBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLDeviceFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
constexpr char kFillSource[] = R"(#version 430
layout(local_size_x = 4) in;
layout(std140, binding = 2) uniform Params { uint base; uint step; };
layout(std430, binding = 1) buffer Values { uint values[]; };
void main()
{
    uint i = gl_GlobalInvocationID.x;
    values[i] = base + i * step;
}
)";

// Counts every GL call the compute slots can make (through the device's table) and the barriers.
struct ComputeCallCounter
{
    static inline GLEntryPointTable original;
    static inline int calls = 0;
    static inline std::vector<GLbitfield> barriers;

    static void APIENTRY Barrier(GLbitfield bits)
    {
        ++calls, barriers.push_back(bits), original.glMemoryBarrier(bits);
    }
    static GLuint APIENTRY CreateShader(GLenum type) { return ++calls, original.glCreateShader(type); }
    static GLuint APIENTRY CreateProgram() { return ++calls, original.glCreateProgram(); }
    static void APIENTRY Dispatch(GLuint x, GLuint y, GLuint z)
    {
        ++calls, original.glDispatchCompute(x, y, z);
    }
    static void APIENTRY BindBase(GLenum target, GLuint index, GLuint buffer)
    {
        ++calls, original.glBindBufferBase(target, index, buffer);
    }
    static void APIENTRY GenBuffers(GLsizei n, GLuint* names) { ++calls, original.glGenBuffers(n, names); }
    static void Install(GLEntryPointTable& gl)
    {
        original = gl;
        calls = 0;
        barriers.clear();
        gl.glMemoryBarrier = &Barrier;
        gl.glCreateShader = &CreateShader;
        gl.glCreateProgram = &CreateProgram;
        gl.glDispatchCompute = &Dispatch;
        gl.glBindBufferBase = &BindBase;
        gl.glGenBuffers = &GenBuffers;
    }
};

class GfxDeviceGLESComputeTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        m_SavedFeatures = GetGraphicsCaps()->shaderFeatureBits;
        ASSERT_TRUE(m_Device->HasCompute()) << "llvmpipe's core 4.5 context has compute";
        ComputeCallCounter::Install(m_Device->GetApi().gl);
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
            m_Device->GetApi().gl = ComputeCallCounter::original;
        GetGraphicsCaps()->shaderFeatureBits = m_SavedFeatures;
        GLDeviceTest::TearDown();
    }

    ComputeProgramHandle Compile(const char* source)
    {
        return m_Device->CreateComputeProgram(reinterpret_cast<const std::uint8_t*>(source),
                                              std::strlen(source));
    }
    GfxBuffer* MakeComputeBuffer(std::uint32_t size)
    {
        return m_Device->CreateBuffer(GfxBufferDesc{size, kGfxBufferTargetCompute, kGfxBufferUsageDynamic, 4},
                                      nullptr, 0);
    }
    static ComputeBufferID IdOf(GfxBuffer* buffer)
    {
        return static_cast<GfxBufferGLES*>(buffer)->GetComputeBufferID();
    }

    std::uint32_t m_SavedFeatures = 0;
};

TEST_F(GfxDeviceGLESComputeTest, ADispatchFillsAStorageBufferThatReadsBackAfterABarrier)
{
    ComputeProgramHandle program = Compile(kFillSource);
    ASSERT_TRUE(program.IsValid());
    GfxBuffer* values = MakeComputeBuffer(16 * 4);
    const ComputeBufferID id = IdOf(values);
    ASSERT_NE(id, 0u);
    const std::vector<std::uint32_t> zeros(16, 0);
    m_Device->SetComputeBufferData(id, zeros.data(), 0, 0);
    EXPECT_NE(m_Device->GetNativeComputeBufferPointer(id), nullptr);

    ComputeConstantBufferHandle constants[1];
    const std::uint32_t sizes[1] = {16};
    m_Device->CreateComputeConstantBuffers(1, sizes, constants);
    ASSERT_NE(constants[0].object, nullptr);
    // The constants sit 16 bytes into the caller's block of values.
    const std::uint32_t block[8] = {0, 0, 0, 0, 100, 3, 0, 0};
    const std::uint32_t offsets[1] = {16};
    const int bindPoints[1] = {2};
    m_Device->UpdateComputeConstantBuffers(1, constants, 1u, sizeof(block),
                                           reinterpret_cast<const std::uint8_t*>(block), sizes, offsets,
                                           bindPoints);
    const int storageBinding = 1;
    m_Device->UpdateComputeResources(0, nullptr, nullptr, 1, &id, &storageBinding);
    m_Device->DispatchComputeProgram(program, 3, 1, 1); // 12 of the 16 values
    ComputeCallCounter::barriers.clear();
    std::vector<std::uint32_t> read(16, 0xCDCDCDCD);
    m_Device->GetComputeBufferData(id, read.data(), read.size() * 4, 0);
    ASSERT_EQ(ComputeCallCounter::barriers.size(), 1u);
    EXPECT_NE(ComputeCallCounter::barriers[0] & GL_BUFFER_UPDATE_BARRIER_BIT, 0u);
    for (std::uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(read[i], i < 12 ? 100 + 3 * i : 0u) << i;

    // A second read with no dispatch between needs no barrier.
    ComputeCallCounter::barriers.clear();
    m_Device->GetComputeBufferData(id, read.data(), 8, 4);
    EXPECT_TRUE(ComputeCallCounter::barriers.empty());
    EXPECT_EQ(read[0], 103u);
    EXPECT_EQ(read[1], 106u);

    // A partial upload keeps the rest, also when the GPU may still read the buffer.
    const std::uint32_t two[2] = {7, 8};
    m_Device->SetComputeBufferData(id, two, sizeof(two), 8);
    m_Device->GetComputeBufferData(id, read.data(), read.size() * 4, 0);
    EXPECT_EQ(read[0], 100u);
    EXPECT_EQ(read[1], 103u);
    EXPECT_EQ(read[2], 7u);
    EXPECT_EQ(read[3], 8u);
    EXPECT_EQ(read[4], 112u);

    m_Device->DestroyComputeConstantBuffers(1, constants);
    EXPECT_EQ(constants[0].object, nullptr);
    m_Device->DestroyComputeProgram(program);
    EXPECT_FALSE(program.IsValid());
    m_Device->DeleteBuffer(values);
    EXPECT_EQ(m_Device->GetNativeComputeBufferPointer(id), nullptr) << "the record goes with its buffer";
}

TEST_F(GfxDeviceGLESComputeTest, ABufferIsKnownByTheIdItsDescriptionCarries)
{
    // The caller takes the id first, as compute buffers made through the threaded client do.
    GfxBufferDesc desc = {16, kGfxBufferTargetCompute, kGfxBufferUsageDynamic, 4};
    desc.computeBufferID = m_Device->CreateComputeBufferID();
    GfxBuffer* buffer = m_Device->CreateBuffer(desc, nullptr, 0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(IdOf(buffer), desc.computeBufferID);
    const std::uint32_t values[4] = {4, 3, 2, 1};
    m_Device->SetComputeBufferData(desc.computeBufferID, values, sizeof(values), 0);
    std::uint32_t read[4] = {};
    m_Device->GetComputeBufferData(desc.computeBufferID, read, sizeof(read), 0);
    EXPECT_EQ(std::memcmp(read, values, sizeof(values)), 0);
    m_Device->DeleteBuffer(buffer);
}

TEST_F(GfxDeviceGLESComputeTest, LooseUniformsTakeTheirShapesAndSizeMismatchesFollowTheRule)
{
    const char* source = R"(#version 430
layout(local_size_x = 1) in;
uniform vec4 u_Vector;
uniform mat2x3 u_Matrix;
uniform ivec2 u_Ints[2];
uniform uint u_Unsigned;
uniform float u_Refused;
layout(std430, binding = 1) buffer Values { float values[]; };
void main()
{
    for (int i = 0; i < 4; ++i) values[i] = u_Vector[i];
    for (int c = 0; c < 2; ++c) for (int r = 0; r < 3; ++r) values[4 + c * 3 + r] = u_Matrix[c][r];
    values[10] = float(u_Ints[0].x); values[11] = float(u_Ints[0].y);
    values[12] = float(u_Ints[1].x); values[13] = float(u_Ints[1].y);
    values[14] = float(u_Unsigned); values[15] = u_Refused;
}
)";
    ComputeProgramHandle program = Compile(source);
    ASSERT_TRUE(program.IsValid());
    // The handle holds the GL program name first.
    const GLuint name = *static_cast<const GLuint*>(program.object);
    const auto location = [&](const char* uniform) { return m_Device->GetApi().gl.glGetUniformLocation(name, uniform); };
    const auto param = [](std::int32_t type, GLint at, int arraySize, int rows, int columns) {
        ComputeUniform parameter;
        parameter.type = type;
        parameter.location = at;
        parameter.arraySize = arraySize;
        parameter.rows = rows;
        parameter.columns = columns;
        return parameter;
    };
    LogCapture log;
    const float vector[5] = {1.5f, -2.0f, 3.25f, 4.0f, 99.0f};
    // 20 bytes for a float4: warned, and the first four values are set.
    m_Device->SetComputeUniform(program, param(kComputeParamFloat, location("u_Vector"), 1, 4, 1), 1, sizeof(vector),
                                vector);
    const float matrix[6] = {1, 2, 3, 4, 5, 6};
    m_Device->SetComputeUniform(program, param(kComputeParamFloat, location("u_Matrix"), 1, 3, 2), 1, sizeof(matrix),
                                matrix);
    const GLint ints[4] = {-7, 8, 9, -10};
    m_Device->SetComputeUniform(program, param(kComputeParamInt, location("u_Ints"), 2, 2, 1), 2, sizeof(ints), ints);
    const GLuint unsignedValue = 4000000000u;
    m_Device->SetComputeUniform(program, param(kComputeParamUInt, location("u_Unsigned"), 1, 1, 1), 1, 4,
                                &unsignedValue);
    // 12 bytes for a float4 of array size 1: refused, nothing set.
    const float refused[3] = {5.0f, 6.0f, 7.0f};
    m_Device->SetComputeUniform(program, param(kComputeParamFloat, location("u_Refused"), 1, 4, 1), 1,
                                sizeof(refused), refused);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "ComputeShader: Trying to set uniform with 5 elements whereas only 4 were "
                                        "expected. The excess data is being discarded.");
    EXPECT_EQ(log.Entries()[1].message, "ComputeShader: Trying to set uniform with 3 elements whereas 4 were "
                                        "expected. Could not set uniform.");

    GfxBuffer* values = MakeComputeBuffer(16 * 4);
    const ComputeBufferID id = IdOf(values);
    const std::vector<float> zeros(16, 0.0f);
    m_Device->SetComputeBufferData(id, zeros.data(), 0, 0);
    const int storageBinding = 1;
    m_Device->UpdateComputeResources(0, nullptr, nullptr, 1, &id, &storageBinding);
    m_Device->DispatchComputeProgram(program, 1, 1, 1);
    std::vector<float> read(16, -1.0f);
    m_Device->GetComputeBufferData(id, read.data(), read.size() * 4, 0);
    EXPECT_EQ(read, (std::vector<float>{1.5f, -2.0f, 3.25f, 4.0f, 1, 2, 3, 4, 5, 6, -7, 8, 9, -10, 4000000000.0f, 0}));
    m_Device->DestroyComputeProgram(program);
    m_Device->DeleteBuffer(values);
}

TEST_F(GfxDeviceGLESComputeTest, FailuresGiveNullHandlesAndRangesOutsideBuffersAreRefused)
{
    struct Case
    {
        const char* source;
        bool links; // compiles, so that the link failure is the one reported
    };
    const Case cases[] = {
        {"#version 430\nlayout(local_size_x = 1) in;\nvoid main() { undeclared = 1; }\n", false},
        // A function declared but never defined compiles and fails to link.
        {"#version 430\nlayout(local_size_x = 1) in;\nvoid f();\nvoid main() { f(); }\n", true},
    };
    for (const Case& test : cases)
    {
        LogCapture log;
        EXPECT_FALSE(Compile(test.source).IsValid());
        bool linkReported = false;
        for (const LogCapture::Entry& entry : log.Entries())
            linkReported |= entry.message == "ERROR: Unable to link compute shader!";
        EXPECT_EQ(linkReported, test.links) << test.source;
    }

    GfxBuffer* values = MakeComputeBuffer(16);
    const ComputeBufferID id = IdOf(values);
    const std::uint32_t data[4] = {1, 2, 3, 4};
    m_Device->SetComputeBufferData(id, data, 16, 0);
    std::uint32_t read[8] = {};
    LogCapture log;
    m_Device->SetComputeBufferData(id, data, 16, 4);
    m_Device->GetComputeBufferData(id, read, 32, 0);
    m_Device->GetComputeBufferData(id, read, 4, 16);
    EXPECT_EQ(log.Entries().size(), 3u);
    EXPECT_EQ(read[0], 0u) << "nothing is read from a refused range";
    m_Device->GetComputeBufferData(id, read, 16, 0);
    EXPECT_EQ(read[3], 4u) << "the refused upload changed nothing";
    // Identifiers without a record are ignored silently.
    m_Device->SetComputeBufferData(id + 1000, data, 16, 0);
    m_Device->GetComputeBufferData(0, read, 16, 0);
    EXPECT_EQ(log.Entries().size(), 3u);
    m_Device->DeleteBuffer(values);
}

TEST_F(GfxDeviceGLESComputeTest, WithoutComputeNoSlotMakesAGLCall)
{
    GetGraphicsCaps()->shaderFeatureBits &= ~static_cast<std::uint32_t>(kGLFeatureCompute);
    ComputeCallCounter::calls = 0;
    ComputeProgramHandle program = Compile(kFillSource);
    EXPECT_FALSE(program.IsValid());
    ComputeConstantBufferHandle constants[1] = {};
    const std::uint32_t sizes[1] = {16};
    m_Device->CreateComputeConstantBuffers(1, sizes, constants);
    EXPECT_EQ(constants[0].object, nullptr);
    GfxBuffer* plain = MakeComputeBuffer(16);
    EXPECT_EQ(IdOf(plain), 0u) << "no compute record without compute";
    const ComputeBufferID unknown = 12345;
    const int binding = 0;
    m_Device->UpdateComputeResources(0, nullptr, nullptr, 1, &unknown, &binding);
    m_Device->DispatchComputeProgram(program, 1, 1, 1);
    EXPECT_EQ(ComputeCallCounter::calls, 0);
    m_Device->DeleteBuffer(plain);
}

TEST_F(GfxDeviceGLESComputeTest, AppendCountersOfBuffersWrittenByDrawsSurviveAlternatingBinds)
{
    // Each draw covers one pixel, whose fragment appends its count to the buffer at random-write
    // index 0 through the counter the program declares at binding 0, offset 0: both buffers share
    // that one slot of the shared counter buffer.
    const std::string source = Combined(
        "#version 430\n", kFullScreenVertex,
        "layout(std430, binding = 0) buffer _Append { uint data[]; };\n"
        "layout(binding = 0, offset = 0) uniform atomic_uint _Append_counter;\nout vec4 color;\n"
        "void main() { uint n = atomicCounterIncrement(_Append_counter); data[n] = n + 1u; color = vec4(1.0); }\n");
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES* program =
        MOXEL_NEW(GlslGpuProgramGLES, kMemGfxDevice, *m_Device, 6, source.c_str(), source.size(), output);
    ASSERT_TRUE(program->IsSupported());
    ASSERT_EQ(output.parameters->GetBufferParams().size(), 1u);
    EXPECT_EQ(output.parameters->GetBufferParams()[0].counterBinding, 0);
    EXPECT_EQ(output.parameters->GetBufferParams()[0].counterOffset, 0);
    GpuProgramState state;
    state.programs[kShaderStageVertex] = program;
    state.parameters[kShaderStageVertex] = output.parameters;

    m_Device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    CallLayerGLES& layer = m_Device->GetApi();
    GLuint renderbuffer = layer.CreateRenderbuffer(GL_RGBA8, 1, 1);
    ContextBoundHandle framebuffer = layer.CreateFramebuffer(renderbuffer, 0, false);
    layer.BindFramebuffer(kGLFramebufferDraw, framebuffer);
    m_Device->SetViewport(RectInt{0, 0, 1, 1});
    m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState{0, 0, 0.0f}));
    m_Device->SetShadersThreadable(state, nullptr, nullptr);

    GfxBuffer* buffers[2] = {MakeComputeBuffer(16 * 4), MakeComputeBuffer(16 * 4)};
    const ComputeBufferID a = IdOf(buffers[0]);
    const ComputeBufferID b = IdOf(buffers[1]);
    const std::vector<std::uint32_t> zeros(16, 0);
    m_Device->SetComputeBufferData(a, zeros.data(), 0, 0);
    m_Device->SetComputeBufferData(b, zeros.data(), 0, 0);
    m_Device->SetComputeBufferCounterValue(a, 10);
    const auto drawWith = [this](ComputeBufferID buffer)
    {
        m_Device->SetRandomWriteTargetBuffer(0, buffer);
        m_Device->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    };
    for (const ComputeBufferID buffer : {a, a, b, a, b})
        drawWith(buffer);
    m_Device->ClearRandomWriteTargets();

    GfxBuffer* counts = MakeComputeBuffer(2 * 4);
    m_Device->CopyComputeBufferCount(a, IdOf(counts), 0);
    m_Device->CopyComputeBufferCount(b, IdOf(counts), 4);
    std::uint32_t read[2] = {0xCDCDCDCD, 0xCDCDCDCD};
    m_Device->GetComputeBufferData(IdOf(counts), read, sizeof(read), 0);
    EXPECT_EQ(read[0], 13u) << "A went on from 10 over its three draws";
    EXPECT_EQ(read[1], 2u) << "B counted its two draws from 0";
    std::vector<std::uint32_t> values(16, 0xCDCDCDCD);
    m_Device->GetComputeBufferData(a, values.data(), values.size() * 4, 0);
    EXPECT_EQ(std::vector<std::uint32_t>(values.begin() + 9, values.begin() + 14),
              (std::vector<std::uint32_t>{0, 11, 12, 13, 0}));
    m_Device->GetComputeBufferData(b, values.data(), values.size() * 4, 0);
    EXPECT_EQ(std::vector<std::uint32_t>(values.begin(), values.begin() + 3), (std::vector<std::uint32_t>{1, 2, 0}));

    LogCapture log;
    m_Device->CopyComputeBufferCount(a, IdOf(counts), 6);
    ASSERT_EQ(log.Messages().size(), 1u) << "four bytes at 6 do not fit 8";
    EXPECT_EQ(log.Messages()[0], "ComputeBuffer.CopyCount: offset 6 lies outside the destination buffer of 8 bytes");

    for (GfxBuffer* buffer : {buffers[0], buffers[1], counts})
        m_Device->DeleteBuffer(buffer);
    layer.DeleteFramebuffer(framebuffer, m_Device->GetDefaultFramebuffer());
    layer.DeleteRenderbuffer(renderbuffer);
    m_Device->DestroyGpuProgram(program);
    MOXEL_DELETE(output.parameters, kMemGfxDevice);
}
} // namespace
