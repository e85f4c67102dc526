// Line geometry jobs on the OpenGL device over llvmpipe: two lines built by jobs into the
// device's dynamic geometry chunk, each drawn as its own strip from the byte offset its camera
// cache records, read back from a framebuffer.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/opengles/Tests/GLColorDrawFixture.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Renderers/LineGeometry.h"
#include "Runtime/Renderers/LineGeometryJobs.h"
#include "Runtime/Renderers/LineParameters.h"

namespace
{
class LineDrawGLTest : public GLColorDrawTest
{
protected:
    void SetUp() override
    {
        GLColorDrawTest::SetUp();
        if (HasFatalFailure())
            return;
        if (GetJobQueue() == nullptr)
        {
            ASSERT_TRUE(CreateJobQueue("Test Job System", "Worker Thread", 2));
            m_OwnQueue = true;
        }
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
            m_Device->GetGeometryJobs().FinishDynamicGeometryChunk(*m_Device);
        if (m_OwnQueue)
            DestroyJobQueue();
        GLColorDrawTest::TearDown();
    }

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
    // Seen from the origin along -Z, positions at depth -0.5 land where their x and y say in clip space.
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
