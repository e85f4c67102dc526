// Custom render texture initialisation through the image blit, drawn for real on the OpenGL device
// over llvmpipe: from a material (which reads the texture's size from "_CustomRenderTextureInfo")
// and from a texture tinted by the initialisation colour with the "Hidden/BlitCopy" material; a
// plain colour clears.

#include "Runtime/Camera/Tests/CustomRenderTexturePixelFixture.h"

namespace
{
using crttest::BlitPass;
using guitest::Pixel;
using CustomRenderTextureInitPixelTest = crttest::CustomRenderTexturePixelTest;

TEST_F(CustomRenderTextureInitPixelTest, AnInitialisationMaterialFillsTheTextureAndReadsItsSize)
{
    Shader* shader = MakeShader("Test/InitFromMaterial", {},
                                {shadertest::SubShaderOf(0, {BlitPass("c = vec4(_CustomRenderTextureInfo.x / "
                                                                      "255.0, 1.0, 0.0, 1.0);",
                                                                      "uniform vec4 _CustomRenderTextureInfo;\n")})});
    ASSERT_NE(shader, nullptr);
    Material* material = Material::CreateMaterial(shader, 0);
    CustomRenderTexture* texture = MakeCustomTexture();
    texture->SetInitSource(kCustomRenderTextureFromMaterial);
    texture->SetInitMaterial(material->GetInstanceID());
    Frame();
    EXPECT_EQ(PixelOf(texture, 0, 0), (Pixel{4, 255, 0, 255})) << "width 4 through the info vector";
    EXPECT_EQ(PixelOf(texture, 3, 3), (Pixel{4, 255, 0, 255}));
}

TEST_F(CustomRenderTextureInitPixelTest, AnInitialisationTextureIsCopiedInTintedByTheColour)
{
    MakeGUIShader("Hidden/BlitCopy", {BlitPass("c = texture(_MainTex, uv) * _Color;",
                                               "uniform sampler2D _MainTex;\nuniform vec4 _Color;\n")});
    Texture2D* source = MakeTexture(4, 4);
    ASSERT_NE(source, nullptr);
    CustomRenderTexture* texture = MakeCustomTexture();
    texture->SetInitTexture(source->GetInstanceID());
    texture->SetInitColor(ColorRGBAf(1.0f, 1.0f, 0.5f, 1.0f));
    Frame();
    for (const auto& [x, y] : {std::pair<int, int>{0, 0}, {3, 1}, {2, 3}})
    {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        const Pixel texel = Texel(x, y);
        const Pixel drawn = PixelOf(texture, x, y);
        EXPECT_EQ(drawn[0], texel[0]);
        EXPECT_EQ(drawn[1], texel[1]);
        EXPECT_NEAR(drawn[2], texel[2] / 2, 1);
        EXPECT_EQ(drawn[3], 255);
    }
}

TEST_F(CustomRenderTextureInitPixelTest, WithoutTextureOrMaterialTheColourIsCleared)
{
    CustomRenderTexture* texture = MakeCustomTexture();
    texture->SetInitColor(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    Frame();
    EXPECT_EQ(PixelOf(texture, 1, 2), (Pixel{0, 255, 0, 255}));
}
} // namespace
