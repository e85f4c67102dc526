// The pass quad clears apply, drawn for real on the OpenGL device over llvmpipe: the clear flags
// choose the clear shader's pass, the pass reads the shader's own default properties, and a clear
// shader without exactly eight passes applies nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/ClearShaderPass.h"
#include "Runtime/Shaders/Tests/ShaderPassPixelFixture.h"

using namespace shadertest;

namespace
{
std::string ClearCode()
{
    return std::string(kMatrices) + "uniform vec4 _ClearTestColor;\n#ifdef VERTEX\nin vec3 in_POSITION0;\n" +
           "void main() { gl_Position = moxel_MatrixVP * (moxel_ObjectToWorld * vec4(in_POSITION0, 1.0)); }\n" +
           "#endif\n#ifdef FRAGMENT\nout vec4 c;\nvoid main() { c = _ClearTestColor; }\n#endif\n";
}

// Pass i writes colour only when i has the colour flag, as the built-in clear shader does; the
// colour is the shader's declared "_ClearTestColor".
std::vector<SerializedPass> ClearPasses(int count)
{
    std::vector<SerializedPass> passes;
    for (int i = 0; i < count; ++i)
    {
        SerializedPass pass = NormalPass("", "ALWAYS", ClearCode(), "");
        pass.m_State.culling.val = 0.0f;
        pass.m_State.zTest.val = 8.0f; // always
        pass.m_State.rtBlend[0].colMask.val = (i & kGfxClearColor) != 0 ? 15.0f : 0.0f;
        passes.push_back(pass);
    }
    return passes;
}

class ClearShaderPassPixelTest : public ShaderObjectsPixelTest
{
protected:
    Shader* MakeClearShader(int passes)
    {
        return MakeBuiltinShader(kClearShaderResourceName, "Hidden/InternalClear",
                                 {SubShaderOf(0, ClearPasses(passes))});
    }
};

TEST_F(ClearShaderPassPixelTest, ClearFlagsChooseThePassThatDraws)
{
    Shader* clear = MakeClearShader(8);
    ASSERT_NE(clear, nullptr);
    clear->GetRuntimeShader()->m_DefaultProperties.SetVector(PropertyID("_ClearTestColor"),
                                                             Vector4f(0.0f, 1.0f, 0.0f, 1.0f), 0);
    struct FlagCase
    {
        int flags;
        std::vector<std::uint8_t> expected;
    };
    for (const FlagCase& c : {FlagCase{kGfxClearColor, {0, 255, 0, 255}}, FlagCase{kGfxClearDepth, {0, 0, 0, 0}},
                              FlagCase{kGfxClearAll, {0, 255, 0, 255}}, FlagCase{0, {0, 0, 0, 0}}})
    {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags);
        ClearTarget();
        std::uint32_t channels = 0;
        ASSERT_TRUE(ApplyClearShaderPass(c.flags & 7, m_Context, channels));
        EXPECT_EQ(channels & 1u, 1u) << "the pass reads positions";
        DrawQuad(static_cast<int>(channels), 0.0f);
        EXPECT_EQ(Centre(), c.expected);
    }
}

TEST_F(ClearShaderPassPixelTest, AClearByQuadDrawsThePassOverTheWholeTargetThroughDynamicGeometry)
{
    // The quad goes through immediate mode, which the OpenGL device draws from its dynamic
    // geometry buffer; the pass colours every pixel, corners included.
    Shader* clear = MakeClearShader(8);
    ASSERT_NE(clear, nullptr);
    clear->GetRuntimeShader()->m_DefaultProperties.SetVector(PropertyID("_ClearTestColor"),
                                                             Vector4f(0.0f, 0.0f, 1.0f, 1.0f), 0);
    ASSERT_NE(m_Device->GetDynamicGeometryBuffer(), nullptr);
    SetClearQuadPassApply(&ApplyClearShaderPass);
    Matrix4x4f identity;
    identity.SetIdentity();
    m_Device->SetWorldMatrix(identity);
    ClearTarget();
    GraphicsHelper::ClearWithQuad(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 0, m_Context, 1.0f);
    SetClearQuadPassApply(nullptr);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4, 0xCD);
    m_Device->GetApi().ReadPixels(0, 0, kWidth, kHeight, pixels.data());
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ(std::vector<std::uint8_t>(pixels.begin() + i, pixels.begin() + i + 4),
                  (std::vector<std::uint8_t>{0, 0, 255, 255}))
            << "pixel " << i / 4;
}

TEST_F(ClearShaderPassPixelTest, ClearShaderWithoutEightPassesAppliesNothing)
{
    std::uint32_t channels = 0xFFu;
    Shader* clear = MakeClearShader(7);
    ASSERT_NE(clear, nullptr);
    ASSERT_EQ(GetClearShader(), clear);
    EXPECT_FALSE(ApplyClearShaderPass(1, m_Context, channels));
    EXPECT_EQ(channels, 0xFFu) << "nothing is reported back";
}
} // namespace
