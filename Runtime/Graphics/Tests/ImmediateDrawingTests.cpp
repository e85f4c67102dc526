// Immediate drawing over a recording null device: the capability checks of procedural draws, and
// the checks and bindings of the render-buffer SetRenderTarget forms (stale surfaces of released
// textures included).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Graphics/ImmediateDrawing.h"
#include "Runtime/Graphics/Tests/RenderTextureTestFixture.h"

namespace
{
class ProceduralDevice : public RecordingTargetsDevice
{
public:
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override
    {
        draws.push_back({topology, vertexCount, instanceCount, 0});
    }
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments,
                                  std::uint32_t) override
    {
        draws.push_back({topology, 0, 0, arguments});
    }
    struct Draw
    {
        int topology;
        int vertexCount;
        int instanceCount;
        ComputeBufferID arguments;
    };
    std::vector<Draw> draws;
};

class ImmediateDrawingTest : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        m_Procedural = std::make_unique<ProceduralDevice>();
        SetGfxDevice(m_Procedural.get());
    }
    void TearDown() override
    {
        RenderTexture::SetActive(nullptr);
        SetGfxDevice(m_Device.get());
        RenderTextureTest::TearDown();
        m_Procedural.reset();
    }

    RenderTexture* MakeCreated()
    {
        RenderTexture* texture = Make();
        texture->SetWidth(8);
        texture->SetHeight(8);
        EXPECT_TRUE(texture->Create());
        return texture;
    }
    static ScriptRenderBuffer ColorOf(RenderTexture* texture)
    {
        return {texture->GetInstanceID(), 0, texture->GetColorSurfaceHandle().object};
    }
    static ScriptRenderBuffer DepthOf(RenderTexture* texture)
    {
        return {texture->GetInstanceID(), 0, texture->GetDepthSurfaceHandle().object};
    }
    ScriptRenderBuffer ScreenColor() const { return {0, 0, m_Procedural->GetBackBufferColorSurface()}; }
    ScriptRenderBuffer ScreenDepth() const { return {0, 0, m_Procedural->GetBackBufferDepthSurface()}; }

    std::unique_ptr<ProceduralDevice> m_Procedural;
};

TEST_F(ImmediateDrawingTest, InstancedAndIndirectProceduralDrawsNeedTheirCapabilities)
{
    GraphicsCaps& caps = Caps();
    caps.shaderFeatureBits = 1;
    LogCapture log;
    DrawProceduralNow(kPrimitiveTriangles, 3, 1);
    DrawProceduralNow(kPrimitiveTriangles, 3, 2);
    DrawProceduralIndirectNow(kPrimitiveTriangles, 5, 0);
    ASSERT_EQ(m_Procedural->draws.size(), 1u) << "one instance draws without instancing";
    EXPECT_EQ(m_Procedural->draws[0].vertexCount, 3);
    EXPECT_NE(log.Output().find("Can't do instanced Graphics.DrawProcedural"), std::string::npos)
        << log.Output();
    EXPECT_NE(log.Output().find("Can't do indirect Graphics.DrawProcedural"), std::string::npos)
        << log.Output();

    caps.shaderFeatureBits = 1 | kShaderFeatureInstancing | kShaderFeatureCompute;
    LogCapture supported;
    DrawProceduralNow(kPrimitiveLines, 4, 2);
    DrawProceduralIndirectNow(kPrimitiveTriangles, 0, 0);
    DrawProceduralIndirectNow(kPrimitiveTriangles, 9, 0);
    ASSERT_EQ(m_Procedural->draws.size(), 3u);
    EXPECT_EQ(m_Procedural->draws[1].instanceCount, 2);
    EXPECT_EQ(m_Procedural->draws[2].arguments, 9u);
    EXPECT_NE(supported.Output().find("Graphics.DrawProceduralIndirect with invalid buffer"),
              std::string::npos)
        << supported.Output();
}

TEST_F(ImmediateDrawingTest, RenderBuffersAreCheckedBeforeAnythingIsBound)
{
    RenderTexture* texture = MakeCreated();
    RenderTexture* released = MakeCreated();
    const ScriptRenderBuffer stale = ColorOf(released);
    released->Release();
    const ScriptRenderBuffer none = {0, 0, nullptr};
    struct Case
    {
        std::vector<ScriptRenderBuffer> colors;
        ScriptRenderBuffer depth;
        const char* message;
    };
    const Case cases[] = {
        {{},
         DepthOf(texture),
         "Graphics.SetRenderTarget called with empty (or null) color RenderBuffer array."},
        {{ColorOf(texture)}, none, "Graphics.SetRenderTarget called with bad depth RenderBuffer."},
        {{stale}, DepthOf(texture), "Graphics.SetRenderTarget called with bad color RenderBuffer."},
        {{ColorOf(texture), ScreenColor()},
         DepthOf(texture),
         "Graphics.SetRenderTarget called with the color RenderBuffer array having both from-RT and "
         "from-Screen "
         "RenderBuffers."},
        {{ScreenColor()},
         DepthOf(texture),
         "Graphics.SetRenderTarget called with color RenderBuffer from screen and depth RenderBuffer from "
         "RenderTexture"},
        {{ColorOf(texture)},
         ScreenDepth(),
         "Graphics.SetRenderTarget called with depth RenderBuffer from screen and color RenderBuffer from "
         "RenderTexture"},
        {{ColorOf(texture)}, DepthOf(texture), nullptr},
        {{ScreenColor()}, ScreenDepth(), nullptr},
    };
    for (const Case& c : cases)
    {
        const char* message = ValidateRenderBuffers(static_cast<int>(c.colors.size()),
                                                    c.colors.empty() ? nullptr : c.colors.data(), c.depth);
        EXPECT_STREQ(message, c.message);
    }
}

TEST_F(ImmediateDrawingTest, TheSimpleFormTakesThePendingActionsOnceAndMemorylessBuffersMustNotLoadOrStore)
{
    RenderTexture* texture = MakeCreated();
    const ScriptRenderBuffer color = ColorOf(texture);
    const ScriptRenderBuffer depth = DepthOf(texture);
    color.surface->loadAction = 1;
    color.surface->storeAction = 1;
    SetRenderTargetFromBuffers(1, &color, depth, 0, -1, 0);
    EXPECT_EQ(RenderTexture::GetActive(0), texture);
    EXPECT_EQ(color.surface->loadAction, 0) << "the pending actions are used once";
    EXPECT_EQ(color.surface->storeAction, 0);

    RenderTexture::SetActive(nullptr);
    color.surface->flags |= kRenderSurfaceMemoryless;
    const std::uint8_t loads[1] = {0};
    const std::uint8_t stores[1] = {1};
    LogCapture log;
    SetRenderTargetFullSetup(1, &color, depth, 0, -1, 0, loads, stores, 1, 1);
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr) << "nothing is bound";
    EXPECT_NE(
        log.Output().find("Memoryless color RenderBuffer with index 0 can't be used with load/store action."),
        std::string::npos)
        << log.Output();
    const std::uint8_t neither[1] = {1};
    SetRenderTargetFullSetup(1, &color, depth, 0, -1, 0, neither, neither, 1, 1);
    EXPECT_EQ(RenderTexture::GetActive(0), texture);
    color.surface->flags &= ~kRenderSurfaceMemoryless;
}
} // namespace
