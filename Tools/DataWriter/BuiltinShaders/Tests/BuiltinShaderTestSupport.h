#pragma once
// Test helpers for the data writer's built-in shaders: a shader of a kind written as a file stores
// it and read back on the current real device, and the pixel cases of the textured shaders (the
// GUI texture shader's splash quads, the blit shader's tinted copy) over any device's textured
// pixel fixture (Base: MakeTexture, LoadTargetPixelMatrix, ReadTarget, ShowPoints and a target of
// kTargetWidth x kTargetHeight).

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Camera/Tests/TexturePixelSupport.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Graphics/SplashQuadDrawing.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/Tests/ShaderTestFixture.h"
#include "Tools/DataWriter/BuiltinShaders/BuiltinShaders.h"

namespace builtintest
{
using guitest::ExpectedPoint;
using guitest::Pixel;

// The writer's shader of that kind, written as a file stores it and read into a new shader on the
// current real device.
inline Shader* WrittenAndRead(BuiltinShaderKind kind)
{
    Shader* source = static_cast<Shader*>(ProduceObject(TypeOf<Shader>(), 0, kMemShader, kCreateObjectDefault));
    if (source == nullptr)
        return nullptr;
    const bool filled = FillBuiltinShader(*source, kind);
    EXPECT_TRUE(filled);
    const TestBytes bytes = WriteObjectStream(*source, kTransferReadWriteFromSerializedFile);
    DeleteObject(source);
    Shader* read = static_cast<Shader*>(ProduceObject(TypeOf<Shader>(), 0, kMemShader, kCreateObjectDefault));
    if (read == nullptr || !filled)
        return read;
    const TestReadResult result = ReadObjectStream(*read, bytes, kTransferReadWriteFromSerializedFile);
    EXPECT_EQ(result.consumed, bytes.size());
    EXPECT_FALSE(result.outOfBounds);
    read->AwakeFromLoadThreaded();
    return read;
}

// The kind's shader read on the current real device and built; null when it is not supported.
inline Shader* Loaded(BuiltinShaderKind kind)
{
    Shader* shader = WrittenAndRead(kind);
    if (shader == nullptr)
        return nullptr;
    shader->AwakeFromLoad(0);
    return shader->IsSupported() ? shader : nullptr;
}

// Each channel within tolerance steps of the expected values.
inline testing::AssertionResult Near(const Pixel& pixel, const std::array<float, 4>& expected, float tolerance)
{
    for (int c = 0; c < 4; ++c)
        if (std::fabs(pixel[c] - expected[c]) > tolerance)
            return testing::AssertionFailure() << int(pixel[0]) << ", " << int(pixel[1]) << ", " << int(pixel[2])
                                               << ", " << int(pixel[3]) << " for " << expected[0] << ", "
                                               << expected[1] << ", " << expected[2] << ", " << expected[3];
    return testing::AssertionSuccess();
}

// The written textured shaders over a 2 x 2 texture of the fixture's, drawn in target pixels.
template <class Base>
class BuiltinTexturedShaderCases : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (testing::Test::HasFatalFailure())
            return;
        this->LoadTargetPixelMatrix();
        m_Texture = this->MakeTexture(2, 2);
        ASSERT_NE(m_Texture, nullptr);
    }

    // An opaque background of the top-right texel over the target at full brightness (the colour
    // halved for the quad and doubled by the shader), then the texture's right column over
    // x 16..48, y 8..24 at half brightness and half opacity, blended over it.
    void DrawsTheSplashQuadsTintedAndBlended()
    {
        const float width = static_cast<float>(Base::kTargetWidth);
        const float height = static_cast<float>(Base::kTargetHeight);
        Shader* shader = Loaded(BuiltinShaderKind::kGUITexture);
        ASSERT_NE(shader, nullptr);
        this->Mapper().AddShader(*shader);
        ASSERT_TRUE(CanDrawSplashQuads()) << "found by the name the splash screen asks for";
        DrawSplashQuad(Rectf{0.0f, 0.0f, width, height}, m_Texture, Rectf{0.5f, 0.5f, 0.5f, 0.5f},
                       ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        const Pixel background = guitest::Texel(1, 1);
        const auto showsBackground = [background](const Pixel& drawn) { return guitest::ShowsTexel(drawn, background); };
        EXPECT_TRUE(this->ShowPoints(this->ReadTarget(), {{4, 4, showsBackground}}));
        DrawSplashQuad(Rectf{16.0f, 8.0f, 32.0f, 16.0f}, m_Texture, Rectf{0.5f, 0.0f, 0.5f, 1.0f},
                       ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
        // Source times its alpha over the background times one minus it, the alpha channel alike.
        const auto blended = [&](const Pixel& texel)
        {
            std::array<float, 4> out;
            for (int c = 0; c < 3; ++c)
                out[c] = texel[c] * 0.5f * 0.5f + background[c] * 0.5f;
            out[3] = 255.0f * (0.5f * 0.5f + 0.5f);
            return [out](const Pixel& drawn) { return Near(drawn, out, 2.0f); };
        };
        // The bottom and the top of the column, left of the quad and above it.
        EXPECT_TRUE(this->ShowPoints(this->ReadTarget(), {{20, 10, blended(guitest::Texel(1, 0))},
                                                          {44, 22, blended(guitest::Texel(1, 1))},
                                                          {10, 10, showsBackground},
                                                          {20, 28, showsBackground}}));
    }

    // The texture over the whole target through the blit shader's pass, tinted by "_Color".
    void CopiesItsTextureTintedByTheMaterialColour()
    {
        const int width = Base::kTargetWidth;
        const int height = Base::kTargetHeight;
        Shader* shader = Loaded(BuiltinShaderKind::kBlitCopy);
        ASSERT_NE(shader, nullptr);
        ShaderPropertyStore properties(kMemShader);
        properties.CopyFrom(shader->GetRuntimeShader()->m_DefaultProperties);
        properties.SetTextureByID(shadertest::PropertyID("_MainTex"), m_Texture);
        GfxDevice& device = *this->m_Device;
        for (const float blue : {1.0f, 0.5f})
        {
            SCOPED_TRACE(blue);
            properties.SetVector(shadertest::PropertyID("_Color"), Vector4f(1.0f, 1.0f, blue, 1.0f), 0);
            device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
            ShaderPass* pass = shader->GetRuntimeShader()->GetActiveSubShader()->GetPass(0);
            const int channels =
                pass->ApplyPass(0, &properties, *GetGlobalShaderPassContext(), shader, 0, nullptr, nullptr);
            EXPECT_EQ(channels, (1 << 0) | (1 << 3)) << "positions and the first texture coordinate";
            device.ImmediateBegin(kPrimitiveQuads, static_cast<std::uint32_t>(channels));
            const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            for (const auto& corner : corners)
            {
                device.ImmediateTexCoordAll(corner[0], corner[1], 0.0f);
                device.ImmediateVertex(corner[0] * width, corner[1] * height, 0.0f);
            }
            device.ImmediateEnd();
            std::vector<ExpectedPoint> points;
            for (const auto& [x, y] : {std::pair<int, int>{0, 0}, {1, 0}, {0, 1}, {1, 1}})
            {
                const Pixel texel = guitest::Texel(x, y);
                const std::array<float, 4> tinted = {float(texel[0]), float(texel[1]), texel[2] * blue, 255.0f};
                points.push_back({4 + x * (width - 8), 4 + y * (height - 8),
                                  [tinted](const Pixel& drawn) { return Near(drawn, tinted, 1.0f); }});
            }
            EXPECT_TRUE(this->ShowPoints(this->ReadTarget(), points));
        }
    }

    Texture2D* m_Texture = nullptr;
};
} // namespace builtintest
