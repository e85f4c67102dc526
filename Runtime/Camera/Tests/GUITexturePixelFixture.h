#pragma once
// Drawing textures on screen for real on the OpenGL device over llvmpipe: the shader objects'
// pixel fixture with the Texture2D class, the global pass context and the resolved vertex formats,
// a "Hidden/Internal-GUITexture" shader of the test's own (the texture times twice the vertex
// colour, as the built-in one tints) found by name through the script mapper, textures uploaded to
// the device, and the target read back pixel by pixel (64 x 32, row 0 at the bottom).

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Camera/LegacyGUI/GUITextureDrawing.h"
#include "Runtime/Camera/Tests/TexturePixelSupport.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Shaders/Tests/ShaderPassPixelFixture.h"

namespace guitest
{
// colourMask: which channels the pass writes (8 red, 4 green, 2 blue, 1 alpha).
inline SerializedPass TexturePass(int colourMask = 15)
{
    const std::string code =
        std::string(shadertest::kMatrices) +
        "uniform sampler2D _MainTex;\nuniform vec4 _MainTex_ST;\n#ifdef VERTEX\n"
        "in vec3 in_POSITION0;\nin vec4 in_COLOR0;\nin vec2 in_TEXCOORD0;\n"
        "out vec4 tint;\nout vec2 uv;\n"
        "void main() { tint = in_COLOR0; uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw; "
        "gl_Position = moxel_MatrixVP * (moxel_ObjectToWorld * vec4(in_POSITION0, 1.0)); }\n"
        "#endif\n#ifdef FRAGMENT\nin vec4 tint;\nin vec2 uv;\nout vec4 c;\n"
        "void main() { c = texture(_MainTex, uv) * tint * 2.0; }\n#endif\n";
    SerializedPass pass = shadertest::NormalPass("", "ALWAYS", code, "");
    // The vertex program reads position, colour and the first texture coordinate.
    ParserBindChannels& channels = pass.m_Programs[1].m_SubPrograms[0].m_Channels;
    channels.Bind(kShaderChannelVertex, 0);
    channels.Bind(kShaderChannelColor, 1);
    channels.Bind(kShaderChannelTexCoord0, 3);
    pass.m_State.culling.val = 0.0f;
    pass.m_State.zTest.val = 8.0f; // always
    pass.m_State.zWrite.val = 0.0f;
    pass.m_State.rtBlend[0].colMask.val = static_cast<float>(colourMask);
    return pass;
}

// A pass of the image blits: the vertex program reads position and the first texture coordinate,
// as the blit quad gives them, and hands the coordinate to the fragment code as "uv"; the fragment
// code writes "c". uniforms are declared for both stages.
inline SerializedPass BlitPass(const std::string& fragment, const std::string& uniforms)
{
    const std::string code = std::string(shadertest::kMatrices) + uniforms +
                             "#ifdef VERTEX\nin vec3 in_POSITION0;\nin vec2 in_TEXCOORD0;\nout vec2 uv;\n"
                             "void main() { uv = in_TEXCOORD0; "
                             "gl_Position = moxel_MatrixVP * (moxel_ObjectToWorld * vec4(in_POSITION0, 1.0)); }\n"
                             "#endif\n#ifdef FRAGMENT\nin vec2 uv;\nout vec4 c;\nvoid main() { " +
                             fragment + " }\n#endif\n";
    SerializedPass pass = shadertest::NormalPass("", "ALWAYS", code, "");
    ParserBindChannels& channels = pass.m_Programs[1].m_SubPrograms[0].m_Channels;
    channels.Bind(kShaderChannelVertex, 0);
    channels.Bind(kShaderChannelTexCoord0, 3);
    pass.m_State.culling.val = 0.0f;
    pass.m_State.zTest.val = 8.0f;
    pass.m_State.zWrite.val = 0.0f;
    return pass;
}

class GUITexturePixelTest : public TexturedObjectsOver<shadertest::ShaderObjectsPixelTest>
{
protected:
    static constexpr int kTargetWidth = kWidth;
    static constexpr int kTargetHeight = kHeight;

    void SetUp() override
    {
        TexturedObjectsOver::SetUp();
        if (HasFatalFailure())
            return;
        m_GUIShader = MakeGUIShader(kGUITextureShaderName, {TexturePass()});
        ASSERT_NE(m_GUIShader, nullptr);
    }

    // A shader of the given passes that declares "_MainTex", known to the script mapper by name.
    Shader* MakeGUIShader(const char* name, std::vector<SerializedPass> passes)
    {
        Shader* shader = MakeShader(name, {shadertest::Property("_MainTex", kSerializedPropTexture)},
                                    {shadertest::SubShaderOf(0, std::move(passes))});
        if (shader != nullptr)
            Mapper().AddShader(*shader);
        return shader;
    }

    std::vector<Pixel> ReadTarget()
    {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kWidth) * kHeight * 4, 0xCD);
        m_Device->GetApi().ReadPixels(0, 0, kWidth, kHeight, bytes.data());
        std::vector<Pixel> pixels(static_cast<std::size_t>(kWidth) * kHeight);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = {bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2], bytes[4 * i + 3]};
        return pixels;
    }

    static const Pixel& At(const std::vector<Pixel>& pixels, int x, int y) { return pixels[y * kWidth + x]; }

    // The bounds of the pixels with alpha, as {x0, y0, x1, y1} (exclusive ends); all 0 when none.
    static std::array<int, 4> DrawnBounds(const std::vector<Pixel>& pixels)
    {
        std::array<int, 4> bounds = {kWidth, kHeight, 0, 0};
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (At(pixels, x, y)[3] != 0)
                {
                    bounds[0] = std::min(bounds[0], x);
                    bounds[1] = std::min(bounds[1], y);
                    bounds[2] = std::max(bounds[2], x + 1);
                    bounds[3] = std::max(bounds[3], y + 1);
                }
        if (bounds[2] == 0)
            bounds = {0, 0, 0, 0};
        return bounds;
    }

    static testing::AssertionResult ShowPoints(const std::vector<Pixel>& pixels,
                                               const std::vector<ExpectedPoint>& points)
    {
        return guitest::ShowPoints(pixels, kWidth, kHeight, points, false);
    }

    // The pixel projection over the target, as the screen-space drawing sets it.
    void LoadTargetPixelMatrix() { LoadPixelMatrix(*m_Device, kWidth, kHeight); }

    Shader* m_GUIShader = nullptr;
};
} // namespace guitest
