// Line geometry jobs on the OpenGL device over llvmpipe: two lines built by jobs into the
// device's dynamic geometry chunk, each drawn as its own strip from the byte offset its camera
// cache records, read back from a framebuffer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GpuProgramState.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLDeviceFixture.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Renderers/LineGeometry.h"
#include "Runtime/Renderers/LineGeometryJobs.h"
#include "Runtime/Renderers/LineParameters.h"

namespace
{
constexpr const char* kVertex = "in vec3 in_POSITION0;\nin vec4 in_COLOR0;\nout vec4 vColor;\n"
                                "void main() { gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0); vColor = in_COLOR0; }\n";
constexpr const char* kFragment = "in vec4 vColor;\nout vec4 color;\nvoid main() { color = vColor; }\n";

class LineDrawGLTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        if (GetJobQueue() == nullptr)
        {
            ASSERT_TRUE(CreateJobQueue("Test Job System", "Worker Thread", 2));
            m_OwnQueue = true;
        }
        const std::string source = Combined("#version 410\n", kVertex, kFragment);
        m_Program = MOXEL_NEW(GlslGpuProgramGLES, kMemGfxDevice, *m_Device, 6, source.c_str(), source.size(),
                              m_Output);
        ASSERT_TRUE(m_Program->IsSupported());
        // The 24-byte line layout: position, colour, texture coordinate.
        VertexDeclarationKey key = {};
        key.channels[0] = {0, 0, 0, 3};
        key.channels[2] = {0, 12, 2, 4};
        m_Declaration = m_Device->GetVertexDeclaration(key);
        m_State.programs[kShaderStageVertex] = m_Program;
        m_State.parameters[kShaderStageVertex] = m_Output.parameters;
        BindOwnTarget(m_Renderbuffer, m_Framebuffer);
        m_Device->GetApi().Clear(GL_COLOR_BUFFER_BIT, ColorRGBAf(0, 0, 0, 0), false, 1.0f, 0);
        m_Device->SetShadersThreadable(m_State, nullptr, nullptr);
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            m_Device->GetGeometryJobs().FinishDynamicGeometryChunk(*m_Device);
            DeleteOwnTarget(m_Renderbuffer, m_Framebuffer);
            m_Device->DestroyGpuProgram(m_Program);
            MOXEL_DELETE(m_Output.parameters, kMemGfxDevice);
        }
        if (m_OwnQueue)
            DestroyJobQueue();
        GLDeviceTest::TearDown();
    }
    std::vector<std::uint8_t> Pixel(int x, int y)
    {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4, 0xCD);
        m_Device->GetApi().ReadPixels(0, 0, kWidth, kHeight, pixels.data());
        const std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * 4;
        return std::vector<std::uint8_t>(pixels.begin() + at, pixels.begin() + at + 4);
    }

    CreateGpuProgramOutput m_Output;
    GlslGpuProgramGLES* m_Program = nullptr;
    VertexDeclaration* m_Declaration = nullptr;
    GpuProgramState m_State;
    GLuint m_Renderbuffer = 0;
    ContextBoundHandle m_Framebuffer;
    bool m_OwnQueue = false;
};

struct ColoredLine
{
    LinePositionsBlock* positions = LinePositionsBlock::Create(kMemRenderer);
    LineParameters* parameters = LineParameters::Create(kMemRenderer);
    LineRendererCameraCache cache;
    LineGeometrySource source;

    ColoredLine(const Vector3f& from, const Vector3f& to, float width, const ColorRGBAf& color)
    {
        positions->positions.push_back(from);
        positions->positions.push_back(to);
        parameters->widthMultiplier = width;
        const GradientColorKey keys[2] = {{color, 0.0f}, {color, 1.0f}};
        parameters->colorGradient.SetColorKeys(keys, 2);
        source = {positions, parameters, true, false, Matrix4x4f(), Vector3f(1, 1, 1), &cache};
        source.worldMatrix.SetIdentity();
    }
    ~ColoredLine()
    {
        positions->Release();
        parameters->Release();
    }
};

TEST_F(LineDrawGLTest, LinesBuiltByJobsDrawFromTheirOffsetsInTheChunk)
{
    // Seen from the origin along -Z, positions at depth -0.5 land where their x and y say.
    ColoredLine top(Vector3f(-0.8f, 0.5f, -0.5f), Vector3f(0.8f, 0.5f, -0.5f), 0.4f, ColorRGBAf(1, 0, 0, 1));
    ColoredLine bottom(Vector3f(-0.8f, -0.5f, -0.5f), Vector3f(0.8f, -0.5f, -0.5f), 0.4f, ColorRGBAf(0, 1, 0, 1));
    LineGeometrySource* lines[] = {&top.source, &bottom.source};
    LineCameraState camera;
    camera.worldToCamera.SetIdentity();
    camera.worldToClip.SetIdentity();
    camera.cullingMask = 1;
    ASSERT_EQ(PrepareLineGeometryForCamera(*m_Device, lines, 2, camera), 2u);

    DynamicGeometryBuffer* buffer = m_Device->GetDynamicGeometryBuffer();
    ASSERT_NE(buffer, nullptr);
    for (ColoredLine* line : {&top, &bottom})
    {
        // Each line is a strip of its own: drawing the chunk whole would bridge the two.
        const DynamicGeometryDrawRange range = {static_cast<std::int32_t>(kLineVertexStride),
                                                static_cast<std::int32_t>(line->cache.byteOffset / kLineVertexStride),
                                                4, 0, 0};
        buffer->DrawChunk(line->cache.chunk, m_Output.channelMask, m_Output.channelMask, m_Declaration, &range, 1);
    }
    const std::vector<std::uint8_t> red = {255, 0, 0, 255}, green = {0, 255, 0, 255}, none = {0, 0, 0, 0};
    // Framebuffer rows count from the bottom: y = 0.5 is row 24 of 32, y = -0.5 row 8.
    EXPECT_EQ(Pixel(kWidth / 2, kHeight * 3 / 4), red);
    EXPECT_EQ(Pixel(kWidth / 2, kHeight / 4), green);
    EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), none) << "nothing between the lines";
    EXPECT_EQ(Pixel(2, kHeight * 3 / 4), none) << "nothing beyond the line's end";
}
} // namespace
