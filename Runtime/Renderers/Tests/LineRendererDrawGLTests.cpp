// Line renderers drawn on the OpenGL device over llvmpipe as a camera draws them: the renderer-type
// callback list of line renderers builds their strips for the camera in geometry jobs, each
// renderer's node draws its strip from the chunk through the dynamic-geometry node callback (alone
// and batched), under the camera's view and projection, and a line of one point makes no node.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Callbacks/RendererTypeCallbackLists.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Renderers/RenderNodePreparation.h"
#include "Runtime/Renderers/Tests/LineRendererTestFixture.h"
#include "Runtime/Renderers/Tests/RendererDrawGLFixture.h"

namespace
{
class LineRendererDrawGLTest : public rendertest::RendererDrawGLTest<rendertest::LineRendererTest>
{
protected:
    void AttachClasses() override
    {
        LineRendererTest::AttachClasses();
        // The camera here is on no game object: only its factory is needed.
        ASSERT_TRUE(Camera::RegisterFactory());
        AttachCoreClassHooks(20, nullptr, nullptr, nullptr);
    }
    void DetachClasses() override
    {
        AttachCoreClassFactory(20, nullptr, 0);
        LineRendererTest::DetachClasses();
    }

    void SetUp() override
    {
        RendererDrawGLTest::SetUp();
        if (HasFatalFailure())
            return;
        if (GetJobQueue() == nullptr)
        {
            ASSERT_TRUE(CreateJobQueue("Test Job System", "Worker Thread", 2));
            m_OwnQueue = true;
        }
        // Strips are two-sided, as the line materials draw them.
        m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState{0, 0, 0.0f}));
        // An orthographic camera at the origin looking along +Z (its view space looks down -Z), seeing
        // -1..1 on both axes.
        m_Camera = static_cast<Camera*>(ProduceObject(TypeOf<Camera>(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Camera, nullptr);
        m_Camera->Reset();
        m_Camera->SetOrthographic(true);
        m_Camera->SetOrthographicSize(1.0f);
        m_Camera->SetAspect(1.0f);
        m_Camera->SetNear(0.1f);
        m_Camera->SetFar(100.0f);
        Matrix4x4f view;
        view.SetScale(Vector3f(1, 1, -1));
        m_Camera->SetWorldToCameraMatrix(view);
        // The view-projection product is formed when the view is set, so the projection goes first.
        m_Device->SetProjectionMatrix(m_Camera->GetProjectionMatrix());
        m_Device->SetViewMatrix(m_Camera->GetWorldToCameraMatrix());
    }

    void ReleaseDeviceObjects() override
    {
        m_Device->GetGeometryJobs().FinishDynamicGeometryChunk(*m_Device);
        if (m_Camera != nullptr)
            DeleteObject(m_Camera);
        if (m_OwnQueue)
            DestroyJobQueue();
    }

    LineRenderer* MakeColoredLine(const char* name, float y, const ColorRGBAf& color)
    {
        LineRenderer* line = MakeLine(name);
        if (line == nullptr)
            return nullptr;
        SetPoints(*line, {{-0.8f, y, 5.0f}, {0.0f, y, 5.0f}, {0.8f, y, 5.0f}});
        LineParameters* parameters = line->GetWritableParameters();
        parameters->widthMultiplier = 0.3f;
        const GradientColorKey keys[2] = {{color, 0.0f}, {color, 1.0f}};
        parameters->colorGradient.SetColorKeys(keys, 2);
        return line;
    }

    // What a camera does before drawing: the line type's callbacks over its visible lines.
    void PrepareForCamera(std::vector<Renderer*> lines)
    {
        GetRendererTypeCallbacks(kRendererTypeLine).Invoke(
            lines.data(), lines.size(), m_Camera, m_Camera->GetWorldToCameraMatrix());
    }

    std::int32_t PrepareNode(LineRenderer& line, dynamic_array<RenderNode>& nodes, PageAllocatedBuffer& buffer)
    {
        return PrepareRenderNodeOfType(nodes, VisibleRendererEntry{&line, &buffer});
    }

    std::vector<std::uint8_t> Pixel(const std::vector<std::uint8_t>& pixels, int x, int y)
    {
        const std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * 4;
        return std::vector<std::uint8_t>(pixels.begin() + at, pixels.begin() + at + 4);
    }

    Camera* m_Camera = nullptr;
    bool m_OwnQueue = false;
};

TEST_F(LineRendererDrawGLTest, LinesBuiltForTheCameraDrawThroughTheirNodes)
{
    LineRenderer* top = MakeColoredLine("Top", 0.5f, ColorRGBAf(1, 0, 0, 1));
    LineRenderer* bottom = MakeColoredLine("Bottom", -0.5f, ColorRGBAf(0, 1, 0, 1));
    ASSERT_TRUE(top != nullptr && bottom != nullptr);
    bottom->GetWritableParameters()->generateLightingData = true;
    PrepareForCamera({top, bottom});
    EXPECT_EQ(bottom->GetCameraCache().litLayout, 1);
    EXPECT_EQ(top->GetCameraCache().litLayout, 0);
    ASSERT_TRUE(m_Device->GetDynamicGeometryBuffer()->IsChunkValid(top->GetCameraCache().chunk));
    // Plain vertices first; the lit line starts at the next multiple of its stride.
    EXPECT_EQ(bottom->GetCameraCache().byteOffset, (6 * 24 + 51) / 52 * 52);

    PageAllocatedBuffer buffer(&m_Pages);
    dynamic_array<RenderNode> nodes(kMemTempAlloc);
    const std::int32_t first = PrepareNode(*top, nodes, buffer);
    const std::int32_t second = PrepareNode(*bottom, nodes, buffer);
    ASSERT_EQ(first, 0);
    ASSERT_EQ(second, 1);
    EXPECT_NE(nodes[0].geometryKey, nodes[1].geometryKey) << "plain and lit strips share a batch key";

    m_Target.ClearTarget();
    m_Target.ApplyProgram();
    for (std::uint32_t i = 0; i < 2; ++i)
        nodes[i].drawFunc(nodes.data(), i, m_Target.ProgramChannels(), 0);
    const std::vector<std::uint8_t> drawn = m_Target.ReadBack();
    const std::vector<std::uint8_t> red = {255, 0, 0, 255}, green = {0, 255, 0, 255}, none = {0, 0, 0, 0};
    // Rows count from the bottom: y = 0.5 is three quarters up.
    EXPECT_EQ(Pixel(drawn, kWidth / 2, kHeight * 3 / 4), red);
    EXPECT_EQ(Pixel(drawn, kWidth / 4, kHeight * 3 / 4), red);
    EXPECT_EQ(Pixel(drawn, kWidth / 2, kHeight / 4), green);
    EXPECT_EQ(Pixel(drawn, kWidth / 2, kHeight / 2), none) << "nothing between the lines";
    EXPECT_EQ(Pixel(drawn, 0, kHeight * 3 / 4), none) << "nothing beyond the line's end";

    // The same camera again: nothing rebuilt, the same chunk drawn.
    const DynamicGeometryChunk chunk = top->GetCameraCache().chunk;
    PrepareForCamera({top});
    EXPECT_EQ(std::memcmp(&chunk, &top->GetCameraCache().chunk, sizeof(chunk)), 0);

    // A line of one point has no strip and no node.
    top->SetPositionCount(1);
    EXPECT_EQ(PrepareNode(*top, nodes, buffer), -1);
    EXPECT_EQ(nodes.size(), 2u);
    buffer.Clear();
}

TEST_F(LineRendererDrawGLTest, BatchedNodesDrawEveryStripOfTheChunk)
{
    LineRenderer* top = MakeColoredLine("Top", 0.5f, ColorRGBAf(0, 0, 1, 1));
    LineRenderer* bottom = MakeColoredLine("Bottom", -0.5f, ColorRGBAf(1, 1, 0, 1));
    ASSERT_TRUE(top != nullptr && bottom != nullptr);
    // Rounded caps and corners reserve and fill more vertices; the strips still draw where they were.
    bottom->GetWritableParameters()->numCapVertices = 3;
    bottom->GetWritableParameters()->numCornerVertices = 2;
    PrepareForCamera({top, bottom});
    PageAllocatedBuffer buffer(&m_Pages);
    dynamic_array<RenderNode> nodes(kMemTempAlloc);
    ASSERT_EQ(PrepareNode(*top, nodes, buffer), 0);
    ASSERT_EQ(PrepareNode(*bottom, nodes, buffer), 1);
    const MeshNodeBatchEntry entries[2] = {{0, 0}, {1, 0}};
    const MeshNodeBatch batch{entries, 2, false, nullptr};
    m_Target.ClearTarget();
    m_Target.ApplyProgram();
    nodes[0].batchDrawFunc(nodes.data(), batch, m_Target.ProgramChannels());
    const std::vector<std::uint8_t> drawn = m_Target.ReadBack();
    EXPECT_EQ(Pixel(drawn, kWidth / 2, kHeight * 3 / 4), (std::vector<std::uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(Pixel(drawn, kWidth / 2, kHeight / 4), (std::vector<std::uint8_t>{255, 255, 0, 255}));
    EXPECT_EQ(Pixel(drawn, kWidth / 2, kHeight / 2), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    buffer.Clear();
}
} // namespace
