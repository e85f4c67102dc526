// Textures drawn on screen for real on llvmpipe: the snapped rectangle, the texture's orientation
// in it, the GUI texture material found by name, the passes drawn, the properties left in the
// material, and the failures that draw nothing.

#include <gtest/gtest.h>

#include "Runtime/Camera/Tests/GUITexturePixelFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

using namespace guitest;
using shadertest::PropertyID;

namespace
{
constexpr ColorRGBA32 kHalfTint(128, 128, 128, 128);

class GUITextureDrawingTest : public GUITexturePixelTest
{
protected:
    void SetUp() override
    {
        GUITexturePixelTest::SetUp();
        if (HasFatalFailure())
            return;
        LoadTargetPixelMatrix();
    }
};

TEST(GUITextureSnapping, RectanglesSnapByTheirEdgesAndHalvesGoUp)
{
    struct SnapCase
    {
        Rectf rect;
        Rectf snapped;
    };
    const SnapCase cases[] = {
        {{10.4f, 20.5f, 100.2f, 50.0f}, {10.0f, 21.0f, 101.0f, 50.0f}},
        {{-0.5f, -1.5f, 1.0f, 1.0f}, {0.0f, -1.0f, 1.0f, 1.0f}},
        {{3.0f, 8.0f, 4.0f, -4.0f}, {3.0f, 8.0f, 4.0f, -4.0f}},
    };
    for (const SnapCase& c : cases)
    {
        const Rectf snapped = SnapRectToPixelGrid(c.rect);
        EXPECT_EQ(snapped.x, c.snapped.x);
        EXPECT_EQ(snapped.y, c.snapped.y);
        EXPECT_EQ(snapped.width, c.snapped.width);
        EXPECT_EQ(snapped.height, c.snapped.height);
    }
}

TEST_F(GUITextureDrawingTest, TheWholeTextureFillsTheSnappedRectangleWithItsTopRowAtTheRectanglesY)
{
    Texture2D* texture = MakeTexture(4, 4);
    ASSERT_NE(texture, nullptr);
    // Edges 10.4 -> 10, 18.4 -> 18 across; 4.6 -> 5, 12.6 -> 13 up: 8 x 8 pixels, 2 per texel.
    DrawTextureWithMaterial(Rectf{10.4f, 4.6f, 8.0f, 8.0f}, texture, kHalfTint, nullptr, -1);
    const std::vector<Pixel> pixels = ReadTarget();
    EXPECT_EQ(DrawnBounds(pixels), (std::array<int, 4>{10, 5, 18, 13}));
    // Texture coordinate v 0 (the texture's row 0) is at the rectangle's y + height, its last row at y.
    for (int ty = 0; ty < 4; ++ty)
        for (int tx = 0; tx < 4; ++tx)
        {
            SCOPED_TRACE(testing::Message() << "texel " << tx << ", " << ty);
            const int x = 10 + 2 * tx;
            const int y = 5 + 2 * (3 - ty);
            EXPECT_TRUE(ShowsTexel(At(pixels, x, y), Texel(tx, ty)));
            EXPECT_TRUE(ShowsTexel(At(pixels, x + 1, y + 1), Texel(tx, ty)));
        }
    EXPECT_EQ(GetGUITextureMaterial()->GetShader(), m_GUIShader) << "found by its name";
}

TEST_F(GUITextureDrawingTest, APassIndexSelectsOnePassAndANegativeOneDrawsThemAll)
{
    Shader* twoPasses = MakeGUIShader("Test/RedThenGreen", {TexturePass(8 | 1), TexturePass(4 | 1)});
    ASSERT_NE(twoPasses, nullptr);
    Material* material = Material::CreateMaterial(twoPasses, 0);
    Texture2D* texture = MakeTexture(2, 2);
    ASSERT_NE(material, nullptr);
    ASSERT_NE(texture, nullptr);
    struct PassCase
    {
        int pass;
        bool red;
        bool green;
    };
    for (const PassCase& c : {PassCase{-1, true, true}, PassCase{0, true, false}, PassCase{1, false, true}})
    {
        SCOPED_TRACE(testing::Message() << "pass " << c.pass);
        ClearTarget();
        DrawTextureWithMaterial(Rectf{0.0f, 0.0f, 2.0f, 2.0f}, texture, kHalfTint, material, c.pass);
        // The upper-left pixel, at the rectangle's y + height, shows the texture's row 0.
        const Pixel drawn = At(ReadTarget(), 0, 1);
        const Pixel texel = Texel(0, 0);
        const Pixel expected = {c.red ? texel[0] : std::uint8_t(0), c.green ? texel[1] : std::uint8_t(0), 0,
                                texel[3]};
        EXPECT_TRUE(ShowsTexel(Pixel{drawn[0], drawn[1], drawn[2], expected[3]}, expected))
            << "no pass writes blue";
    }
}

TEST_F(GUITextureDrawingTest, APassBeyondTheMaterialsIsReportedAndDrawsNothingButSetsTheProperties)
{
    Texture2D* texture = MakeTexture(2, 2);
    ASSERT_NE(texture, nullptr);
    Material* material = GetGUITextureMaterial();
    ASSERT_NE(material, nullptr);
    material->SetName("Cursor Material");
    LogCapture log;
    DrawTextureWithMaterial(Rectf{4.0f, 4.0f, 30.0f, 100.0f}, texture, kHalfTint, nullptr, 1);
    EXPECT_TRUE(
        shadertest::Heard(log, "Invalid pass number (1) for Graphics.DrawTexture. Material=Cursor Material, "
                               "npasses=1"));
    EXPECT_EQ(DrawnBounds(ReadTarget()), (std::array<int, 4>{0, 0, 0, 0}));

    EXPECT_EQ(material->GetFloat(PropertyID("_BorderWidth")), 0.0f);
    EXPECT_EQ(material->GetFloat(PropertyID("_CornerRadius")), 0.0f) << "no rounding asked for";
    EXPECT_EQ(material->GetFloat(PropertyID("_PixelScale")), 1.0f);
    int count = 0;
    const auto* rect =
        reinterpret_cast<const float*>(material->GetArray(PropertyID("_Rect"), kShaderPropFloat, count));
    ASSERT_EQ(count, 4);
    EXPECT_EQ(rect[0], 4.0f);
    EXPECT_EQ(rect[1], 4.0f);
    EXPECT_EQ(rect[2], 30.0f);
    EXPECT_EQ(rect[3], 100.0f);
    const Vector4f scaleOffset = material->GetTextureScaleAndOffset(PropertyID("_MainTex"));
    EXPECT_EQ(scaleOffset, Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
}

TEST_F(GUITextureDrawingTest, ANullTextureIsReportedAndLeavesTheMaterialAlone)
{
    LogCapture log;
    DrawTextureWithMaterial(Rectf{0.0f, 0.0f, 8.0f, 8.0f}, nullptr, kHalfTint, nullptr, -1);
    EXPECT_TRUE(shadertest::Heard(log, "DrawGUITexture: texture is null"));
    EXPECT_EQ(DrawnBounds(ReadTarget()), (std::array<int, 4>{0, 0, 0, 0}));
    int count = 0;
    EXPECT_EQ(GetGUITextureMaterial()->GetArray(PropertyID("_Rect"), kShaderPropFloat, count), nullptr);
}

} // namespace
