// The splash screen's textured quads drawn for real by the OpenGL device on llvmpipe: a quad in
// pixel coordinates shows its texture rectangle tinted by the colour (halved for the quad shader,
// which doubles it), and nothing is drawn outside it or without the quad shader.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/SplashQuadDrawing.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/Tests/ShaderPassPixelFixture.h"

using namespace shadertest;

namespace
{
using Pixel = std::array<std::uint8_t, 4>;

// The texture times twice the vertex colour, as the built-in quad shader tints.
SerializedPass QuadPass()
{
    const std::string code =
        std::string(kMatrices) +
        "uniform sampler2D _MainTex;\n#ifdef VERTEX\nin vec3 in_POSITION0;\nin vec4 in_COLOR0;\n"
        "in vec2 in_TEXCOORD0;\nout vec4 tint;\nout vec2 uv;\n"
        "void main() { tint = in_COLOR0; uv = in_TEXCOORD0; "
        "gl_Position = moxel_MatrixVP * (moxel_ObjectToWorld * vec4(in_POSITION0, 1.0)); }\n"
        "#endif\n#ifdef FRAGMENT\nin vec4 tint;\nin vec2 uv;\nout vec4 c;\n"
        "void main() { c = texture(_MainTex, uv) * tint * 2.0; }\n#endif\n";
    SerializedPass pass = NormalPass("", "ALWAYS", code, "");
    ParserBindChannels& channels = pass.m_Programs[1].m_SubPrograms[0].m_Channels;
    channels.Bind(kShaderChannelVertex, 0);
    channels.Bind(kShaderChannelColor, 1);
    channels.Bind(kShaderChannelTexCoord0, 3);
    pass.m_State.culling.val = 0.0f;
    pass.m_State.zTest.val = 8.0f;
    pass.m_State.zWrite.val = 0.0f;
    return pass;
}

class SplashQuadPixelTest : public ShaderObjectsPixelTest
{
protected:
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(RegisterTexture2DFactory());
        ShaderObjectsPixelTest::RegisterTestClasses();
    }
    void SetUp() override
    {
        ShaderObjectsPixelTest::SetUp();
        if (HasFatalFailure())
            return;
        CreateGlobalShaderPassContext(false);
        Matrix4x4f pixels;
        pixels.SetOrtho(0.0f, static_cast<float>(kWidth), 0.0f, static_cast<float>(kHeight), -1.0f, 100.0f);
        Matrix4x4f identity;
        identity.SetIdentity();
        m_Device->SetProjectionMatrix(pixels);
        m_Device->SetViewMatrix(identity);
        m_Device->SetWorldMatrix(identity);
    }
    void TearDown() override
    {
        if (m_Texture != nullptr)
            DeleteObject(m_Texture);
        dynamic_array<Object*> materials(kMemTempAlloc);
        Object::FindObjectsOfType(TypeOf<Material>(), materials, true);
        for (Object* material : materials)
            DeleteObject(material);
        if (m_Device != nullptr)
            DestroyGlobalShaderPassContext();
        ShaderObjectsPixelTest::TearDown();
        AttachCoreClassFactory(28, nullptr, 0);
    }

    // 2 x 2: red, green on the bottom row; blue, white on the top one.
    Texture2D* MakeTexture()
    {
        m_Texture = static_cast<Texture2D*>(
            ProduceObject(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Texture->Reset();
        m_Texture->SetColorSpaceNoApply(0);
        if (!m_Texture->InitTexture(2, 2, kTexFormatRGBA32))
            return nullptr;
        const std::uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        std::copy(texels, texels + 16, m_Texture->GetWritableImageData()->GetData());
        m_Texture->SetFilterMode(0);
        m_Texture->UploadToGfxDevice();
        return m_Texture;
    }

    Pixel At(int x, int y)
    {
        Pixel pixel{};
        m_Device->GetApi().ReadPixels(x, y, 1, 1, pixel.data());
        return pixel;
    }

    Texture2D* m_Texture = nullptr;
};

TEST_F(SplashQuadPixelTest, AQuadShowsItsTextureRectangleTintedInsideItsPixels)
{
    Shader* shader = MakeShader(kSplashQuadShaderName, {Property("_MainTex", kSerializedPropTexture)},
                                {SubShaderOf(0, {QuadPass()})});
    ASSERT_NE(shader, nullptr);
    Mapper().AddShader(*shader);
    Texture2D* texture = MakeTexture();
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(CanDrawSplashQuads());
    // The right column of the texture (green below, white above) over x 16..48, y 8..24, at half
    // brightness.
    DrawSplashQuad(Rectf{16.0f, 8.0f, 32.0f, 16.0f}, texture, Rectf{0.5f, 0.0f, 0.5f, 1.0f},
                   ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    const auto near = [](const Pixel& pixel, const Pixel& expected) {
        for (int c = 0; c < 4; ++c)
            if (std::abs(pixel[c] - expected[c]) > 1)
                return false;
        return true;
    };
    EXPECT_TRUE(near(At(20, 10), Pixel{0, 128, 0, 255}));
    EXPECT_TRUE(near(At(44, 22), Pixel{128, 128, 128, 255}));
    EXPECT_EQ(At(10, 10), (Pixel{0, 0, 0, 0})) << "left of the quad";
    EXPECT_EQ(At(20, 28), (Pixel{0, 0, 0, 0})) << "above the quad";
}

TEST_F(SplashQuadPixelTest, WithoutTheQuadShaderNothingIsDrawn)
{
    Texture2D* texture = MakeTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_FALSE(CanDrawSplashQuads());
    DrawSplashQuad(Rectf{0.0f, 0.0f, 64.0f, 32.0f}, texture, Rectf{0.0f, 0.0f, 1.0f, 1.0f},
                   ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(At(32, 16), (Pixel{0, 0, 0, 0}));
}
} // namespace
