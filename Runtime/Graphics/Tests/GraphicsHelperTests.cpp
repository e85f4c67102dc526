// GraphicsHelper::Clear: a device clear where the viewport covers the current mip level of the
// target, otherwise (or where the device demands it) the clear shader's pass drawn as a quad with
// the matrices restored afterwards.

#include <gtest/gtest.h>

#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Graphics/Tests/RenderTextureTestFixture.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
std::vector<int> s_AppliedPasses;
bool s_PassAvailable = true;

bool RecordClearPass(int pass, ShaderPassContext&, std::uint32_t& channels)
{
    s_AppliedPasses.push_back(pass);
    channels = 1;
    return s_PassAvailable;
}

class GraphicsHelperTest : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        s_AppliedPasses.clear();
        s_PassAvailable = true;
        SetClearQuadPassApply(&RecordClearPass);
    }
    void TearDown() override
    {
        SetClearQuadPassApply(nullptr);
        RenderTextureTest::TearDown();
    }
    void Clear(std::uint32_t flags)
    {
        GraphicsHelper::Clear(flags, ColorRGBAf(1, 0, 0, 1), 0, m_Context, 1.0f);
    }
    ShaderPassContext m_Context{kMemDefault};
};

TEST_F(GraphicsHelperTest, TheViewportOfTheMipLevelDecidesBetweenDeviceAndQuadClears)
{
    RenderTexture* texture = Make();
    texture->SetMipMap(true);
    ASSERT_TRUE(RenderTexture::SetActive(texture, 2));
    EXPECT_EQ(m_Device->viewport, (RectInt{0, 0, 64, 64}));
    Clear(7);
    EXPECT_EQ(m_Device->clears, std::vector<std::uint32_t>{7});
    EXPECT_TRUE(s_AppliedPasses.empty());

    m_Device->viewport = RectInt{0, 0, 32, 64};
    Clear(7);
    EXPECT_EQ(m_Device->clears.size(), 1u);
    EXPECT_EQ(s_AppliedPasses, std::vector<int>{7});
    Clear(0);
    EXPECT_EQ(s_AppliedPasses, (std::vector<int>{7, 0}));

    // A device whose clears stay inside the viewport clears by itself; one that demands quads
    // always gets them.
    Caps().clearsHonourViewport = true;
    Clear(2);
    EXPECT_EQ(m_Device->clears, (std::vector<std::uint32_t>{7, 2}));
    Caps().clearWithQuad = true;
    m_Device->viewport = RectInt{0, 0, 64, 64};
    Clear(1);
    EXPECT_EQ(s_AppliedPasses, (std::vector<int>{7, 0, 1}));
}

TEST_F(GraphicsHelperTest, AQuadClearRestoresTheMatricesAndDrawsNothingWithoutItsPass)
{
    Matrix4x4f projection;
    projection.SetOrtho(-2.0f, 2.0f, -1.0f, 1.0f, 0.5f, 10.0f);
    m_Device->SetProjectionMatrix(projection);
    s_PassAvailable = false;
    GraphicsHelper::ClearWithQuad(3, ColorRGBAf(0, 1, 0, 1), 0, m_Context, 1.0f);
    EXPECT_EQ(s_AppliedPasses, std::vector<int>{3});
    EXPECT_TRUE(m_Device->clears.empty());
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(m_Device->GetProjectionMatrix().m_Data[i], projection.m_Data[i]);

    // Without the clear shader's pass application nothing is applied at all.
    SetClearQuadPassApply(nullptr);
    GraphicsHelper::ClearWithQuad(3, ColorRGBAf(0, 1, 0, 1), 0, m_Context, 1.0f);
    EXPECT_EQ(s_AppliedPasses.size(), 1u);
}
} // namespace
