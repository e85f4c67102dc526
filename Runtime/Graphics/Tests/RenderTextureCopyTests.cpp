// Region copies out of depth render textures: only a whole level at the origin may be copied, and
// it goes to the device as an element copy.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Graphics/Tests/RenderTextureTestFixture.h"
#include "Runtime/Graphics/Textures/TextureCopy.h"

namespace
{
constexpr int kDepthColorFormat = 1;
constexpr int kColorFormatARGB32 = 0;

class RenderTextureCopyTest : public RenderTextureTest
{
protected:
    RenderTexture* MakeTarget(int colorFormat)
    {
        RenderTexture* texture = Make();
        if (texture == nullptr)
            return nullptr;
        texture->SetWidth(16);
        texture->SetHeight(8);
        texture->SetColorFormat(colorFormat);
        return texture;
    }
};

struct RegionCase
{
    int x, y, width, height, destinationX, destinationY;
    bool accepted;
};

TEST_F(RenderTextureCopyTest, DepthSourcesCopyOnlyWholeLevels)
{
    RenderTexture* depth = MakeTarget(kDepthColorFormat);
    RenderTexture* other = MakeTarget(kDepthColorFormat);
    ASSERT_NE(depth, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(depth->GetRenderTargetFlag());
    const RegionCase cases[] = {
        {0, 0, 16, 8, 0, 0, true},
        {0, 0, 8, 8, 0, 0, false},
        {0, 0, 16, 4, 0, 0, false},
        {8, 0, 8, 8, 8, 0, false},
    };
    for (const RegionCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
        m_Device->copies.clear();
        LogCapture log;
        EXPECT_EQ(CopyTextureRegion(depth, 0, 0, c.x, c.y, c.width, c.height, other, 0, 0, c.destinationX,
                                    c.destinationY),
                  c.accepted);
        if (c.accepted)
        {
            ASSERT_EQ(m_Device->copies.size(), 1u);
            EXPECT_EQ(m_Device->copies[0].kind, "element");
            EXPECT_EQ(m_Device->copies[0].source, depth->GetTextureID());
            EXPECT_TRUE(log.Entries().empty());
        }
        else
        {
            EXPECT_TRUE(m_Device->copies.empty());
            EXPECT_EQ(Messages(log), std::vector<std::string>{"Graphics.CopyTexture called with depth resource with "
                                                              "region not fitting whole subresource"});
        }
    }
    // A colour source copies any region that fits.
    RenderTexture* color = MakeTarget(kColorFormatARGB32);
    RenderTexture* colorDestination = MakeTarget(kColorFormatARGB32);
    m_Device->copies.clear();
    EXPECT_TRUE(CopyTextureRegion(color, 0, 0, 2, 2, 4, 4, colorDestination, 0, 0, 1, 1));
    ASSERT_EQ(m_Device->copies.size(), 1u);
    EXPECT_EQ(m_Device->copies[0].kind, "region");
}
} // namespace
