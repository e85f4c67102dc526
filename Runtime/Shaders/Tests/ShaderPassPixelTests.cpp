// Passes applied for real on the OpenGL device over llvmpipe, read back pixel by pixel: an unlit
// pass colours a quad with its material colour, the pass's culling, colour mask and depth write
// change what lands in the target, a lit pass follows the light direction of the global
// properties, a global keyword picks its variant, and a property block copied to the device
// replaces the values the pass was applied with.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/Threaded/PropertySheetViews.h"
#include "Runtime/Graphics/Materials/Material.h"
#include "Runtime/Shaders/Tests/ShaderPassPixelFixture.h"

using namespace shadertest;

namespace
{
class ShaderPassPixelTest : public PassPixelFixture<GLContextTest<false>>
{
};

class ErrorShaderPixelTest : public ShaderObjectsPixelTest
{
};

SerializedPass UnlitPass(float culling = 0.0f, float colMask = 15.0f, float zWrite = 1.0f)
{
    SerializedPass pass = NormalPass("Unlit", "ALWAYS", UnlitCode(), "");
    pass.m_State.culling.val = culling;
    pass.m_State.rtBlend[0].colMask.val = colMask;
    pass.m_State.zWrite.val = zWrite;
    pass.m_State.zTest.val = 4.0f; // less or equal
    return pass;
}

TEST_F(ShaderPassPixelTest, UnlitPassColoursTheQuadWithTheMaterialColour)
{
    ShaderPass* pass = Build(UnlitPass());
    ASSERT_NE(pass, nullptr);
    ShaderPropertyStore colour(kMemShader);
    SetColour(colour, 1.0f, 0.5f, 0.0f);
    ShaderSubProgram* bound[6] = {};
    const int channels = pass->ApplyPass(0, &colour, m_Context, nullptr, 0, nullptr, bound);
    ASSERT_NE(bound[1], nullptr) << "the vertex variant is bound";
    ASSERT_NE(bound[1]->GetGpuProgram(), nullptr);
    EXPECT_TRUE(bound[1]->GetGpuProgram()->IsSupported());
    DrawQuad(channels, 0.0f);
    const std::vector<std::uint8_t> centre = Centre();
    EXPECT_EQ(centre[0], 255);
    EXPECT_NEAR(centre[1], 128, 1) << "0.5 within one step of rounding";
    EXPECT_EQ(centre[2], 0);
    std::vector<std::uint8_t> corner(4, 0xCD);
    m_Device->GetApi().ReadPixels(0, 0, 1, 1, corner.data());
    EXPECT_EQ(corner, std::vector<std::uint8_t>({0, 0, 0, 0})) << "outside the quad the clear stays";
}

TEST_F(ShaderPassPixelTest, CullingColourMaskAndDepthWriteChangeThePixels)
{
    ShaderPropertyStore red(kMemShader);
    SetColour(red, 1.0f, 0.0f, 0.0f);
    struct CullCase
    {
        float culling;
        bool backFacing;
        bool drawn;
    };
    // 0 off, 1 front faces culled, 2 back faces culled.
    for (const CullCase c : {CullCase{0, false, true}, CullCase{0, true, true}, CullCase{2, false, true},
                             CullCase{2, true, false}, CullCase{1, false, false}, CullCase{1, true, true}})
    {
        SCOPED_TRACE(testing::Message() << "culling " << c.culling << (c.backFacing ? " back" : " front"));
        ClearTarget();
        ShaderPass* pass = Build(UnlitPass(c.culling));
        DrawQuad(Apply(*pass, &red), 0.0f, c.backFacing);
        EXPECT_EQ(Centre()[0], c.drawn ? 255 : 0);
    }

    // The mask bits are alpha 1, blue 2, green 4, red 8.
    ShaderPropertyStore white(kMemShader);
    SetColour(white, 1.0f, 1.0f, 1.0f);
    struct MaskCase
    {
        float mask;
        std::vector<std::uint8_t> expected;
    };
    for (const MaskCase& c : {MaskCase{15, {255, 255, 255, 255}}, MaskCase{8, {255, 0, 0, 0}},
                              MaskCase{4, {0, 255, 0, 0}}, MaskCase{0, {0, 0, 0, 0}}})
    {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask);
        ClearTarget();
        ShaderPass* pass = Build(UnlitPass(0, c.mask));
        DrawQuad(Apply(*pass, &white), 0.0f);
        EXPECT_EQ(Centre(), c.expected);
    }

    // A near quad, then a far one under the less-equal test: it hides the far one only when it
    // wrote its depth.
    ShaderPropertyStore blue(kMemShader);
    SetColour(blue, 0.0f, 0.0f, 1.0f);
    for (float zWrite : {1.0f, 0.0f})
    {
        SCOPED_TRACE(testing::Message() << "depth write " << zWrite);
        ClearTarget();
        ShaderPass* near = Build(UnlitPass(0, 15, zWrite));
        DrawQuad(Apply(*near, &red), -0.5f);
        ShaderPass* far = Build(UnlitPass(0, 15, 1));
        DrawQuad(Apply(*far, &blue), 0.5f);
        const std::vector<std::uint8_t> centre = Centre();
        EXPECT_EQ(centre[0], zWrite != 0 ? 255 : 0);
        EXPECT_EQ(centre[2], zWrite != 0 ? 0 : 255);
    }
}

TEST_F(ShaderPassPixelTest, APropertyBlockCopiedToTheDeviceReplacesTheValuesThePassWasAppliedWith)
{
    // The materials layer hands the device a store's values through its sheet view.
    SetPropertySheetViewSource([](const ShaderPropertyStore& store) { return store.GetSheetView(); });
    ShaderPass* pass = Build(UnlitPass());
    ASSERT_NE(pass, nullptr);
    ShaderPropertyStore red(kMemShader);
    SetColour(red, 1.0f, 0.0f, 0.0f);
    const int channels = Apply(*pass, &red);
    ShaderPropertyStore green(kMemShader);
    SetColour(green, 0.0f, 1.0f, 0.0f);
    m_Device->SetShaderPropertiesCopied(green);
    DrawQuad(channels, 0.0f);
    EXPECT_EQ(Centre(), (std::vector<std::uint8_t>{0, 255, 0, 255}));

    // A block without values, or without the program's, changes nothing.
    ShaderPropertyStore empty(kMemShader);
    ShaderPropertyStore unrelated(kMemShader);
    unrelated.SetVector(PropertyID("_NotInTheProgram"), Vector4f(0.0f, 0.0f, 1.0f, 1.0f), 0);
    for (const ShaderPropertyStore* block : {&empty, &unrelated})
    {
        ClearTarget();
        m_Device->SetShaderPropertiesCopied(*block);
        DrawQuad(channels, 0.0f);
        EXPECT_EQ(Centre(), (std::vector<std::uint8_t>{0, 255, 0, 255}));
    }
    SetPropertySheetViewSource(nullptr);
}

TEST_F(ShaderPassPixelTest, LitPassFollowsTheLightDirection)
{
    SerializedPass stored = NormalPass("Lit", "FORWARDBASE", LitCode(), "");
    // The variant reads positions and normals: the mesh channels the draw must bind.
    stored.m_Programs[1].m_SubPrograms[0].m_Channels.m_SourceMap = 0x3;
    stored.m_State.culling.val = 0.0f;
    stored.m_State.zTest.val = 8.0f;
    ShaderPass* pass = Build(stored);
    ShaderPropertyStore white(kMemShader);
    SetColour(white, 1.0f, 1.0f, 1.0f);
    const int light = PropertyID("_TestLightDir");
    struct LightCase
    {
        Vector4f direction;
        int red; // 255 x the cosine between the normal (0, 0, 1) and the light
    };
    for (const LightCase& c : {LightCase{Vector4f(0, 0, 1, 0), 255}, LightCase{Vector4f(1, 0, 1, 0), 180},
                               LightCase{Vector4f(1, 0, 0, 0), 0}, LightCase{Vector4f(0, 0, -1, 0), 0}})
    {
        SCOPED_TRACE(testing::Message() << "light " << c.direction.x << " " << c.direction.z);
        m_Context.properties.SetVector(light, c.direction, 0);
        ClearTarget();
        DrawQuad(Apply(*pass, &white), 0.0f);
        EXPECT_NEAR(Centre()[0], c.red, 1);
    }
}

TEST_F(ShaderPassPixelTest, GlobalKeywordSelectsItsVariant)
{
    SerializedPass stored = NormalPass("Keyed", "ALWAYS", UnlitCode("vec4(1.0, 0.0, 0.0, 1.0)"), "");
    stored.m_Programs[1].m_SubPrograms.push_back(
        TestSubProgram(UnlitCode("vec4(0.0, 1.0, 0.0, 1.0)"), "PIXEL_TEST_GREEN"));
    stored.m_Programs[2].m_SubPrograms.push_back(TestSubProgram("", "PIXEL_TEST_GREEN"));
    stored.m_State.culling.val = 0.0f;
    stored.m_State.zTest.val = 8.0f;
    ShaderPass* pass = Build(stored);
    const int green = RegisterShaderKeyword(core::string("PIXEL_TEST_GREEN"));
    ASSERT_GE(green, 0);
    DrawQuad(Apply(*pass, nullptr), 0.0f);
    EXPECT_EQ(Centre(), std::vector<std::uint8_t>({255, 0, 0, 255})) << "no keyword: the plain variant";
    m_Context.keywords.Enable(green);
    ClearTarget();
    DrawQuad(Apply(*pass, nullptr), 0.0f);
    EXPECT_EQ(Centre(), std::vector<std::uint8_t>({0, 255, 0, 255})) << "the keyword's variant";
}
} // namespace

namespace
{
TEST_F(ErrorShaderPixelTest, AVariantTheDeviceRejectsDrawsTheErrorShaderUntilTheShaderIsUnsupported)
{
    SerializedPass errorPass = NormalPass("", "ALWAYS", UnlitCode("vec4(1.0, 0.0, 1.0, 1.0)"), "");
    errorPass.m_State.culling.val = 0.0f;
    errorPass.m_State.zTest.val = 8.0f;
    Shader* error = MakeBuiltinShader(kErrorShaderResourceName, "Hidden/InternalErrorShader",
                                      {SubShaderOf(0, {errorPass})});
    ASSERT_EQ(GetErrorShader(), error);

    // The plain variant links; the keyed one does not compile, which the device finds out only
    // when the keyword first asks for it.
    SerializedPass stored = NormalPass("P", "ALWAYS", UnlitCode("vec4(0.0, 0.0, 1.0, 1.0)"), "");
    stored.m_Programs[1].m_SubPrograms[0].m_KeywordSet.FromString(core::string("PIXEL_PLAIN"));
    stored.m_Programs[1].m_SubPrograms.push_back(TestSubProgram("#version 330\nthis does not compile\n", "PIXEL_BROKEN"));
    stored.m_Programs[2].m_SubPrograms.push_back(TestSubProgram("", "PIXEL_BROKEN"));
    stored.m_State.culling.val = 0.0f;
    stored.m_State.zTest.val = 8.0f;
    Shader* shader = MakeShader("Pixel/Broken", {}, {SubShaderOf(0, {stored})});
    ASSERT_TRUE(shader->IsSupported());
    ShaderPass& pass = *shader->GetRuntimeShader()->GetSubShader(0).GetPass(0);

    DrawQuad(pass.ApplyPass(0, nullptr, m_Context, shader, 0, nullptr, nullptr), 0.0f);
    EXPECT_EQ(Centre(), std::vector<std::uint8_t>({0, 0, 255, 255})) << "the plain variant";

    // The keyword asks for the broken variant: it is rejected and the plain one draws instead.
    m_Context.keywords.Enable(RegisterShaderKeyword(core::string("PIXEL_BROKEN")));
    ClearTarget();
    DrawQuad(pass.ApplyPass(0, nullptr, m_Context, shader, 0, nullptr, nullptr), 0.0f);
    EXPECT_EQ(Centre(), std::vector<std::uint8_t>({0, 0, 255, 255})) << "retried with the next variant";
    EXPECT_FALSE(HasDeferredShaderWork());
    Program& vertex = *pass.GetState().GetProgram(1);
    ASSERT_EQ(vertex.GetSubProgramCount(), 1u) << "the rejected variant is gone";

    // With no vertex variant left only the fragment stage has a program, which the OpenGL device
    // cannot draw alone: the error shader's programs draw, and the shader is invalidated.
    vertex.RemoveVariants(dynamic_array<ShaderKeywordSet>(1, vertex.GetSubProgramAt(0)->GetKeywords(), kMemTempAlloc));
    ClearTarget();
    DrawQuad(pass.ApplyPass(0, nullptr, m_Context, shader, 0, nullptr, nullptr), 0.0f);
    EXPECT_EQ(Centre(), std::vector<std::uint8_t>({255, 0, 255, 255})) << "magenta from the error shader";
    EXPECT_TRUE(HasDeferredShaderWork());
    ProcessDeferredShaderWork();
    EXPECT_FALSE(shader->IsSupported());
}
} // namespace

namespace
{
class MaterialPixelTest : public ShaderObjectsPixelTest
{
};

// A material's SetPass draws with its own colour, its keywords pick the variant, and the global
// context's keywords stay as they were.
TEST_F(MaterialPixelTest, SetPassDrawsTheMaterialColourAndKeywordVariant)
{
    SerializedPass stored = NormalPass("Base", "ALWAYS", UnlitCode(), "");
    stored.m_Programs[1].m_SubPrograms.push_back(TestSubProgram(UnlitCode("_Color.bgra"), "PIXEL_MATERIAL_SWAP"));
    stored.m_Programs[2].m_SubPrograms.push_back(TestSubProgram("", "PIXEL_MATERIAL_SWAP"));
    stored.m_State.culling.val = 0.0f;
    stored.m_State.zTest.val = 8.0f;
    SerializedPass second = NormalPass("Second", "ALWAYS", UnlitCode("vec4(0.0, 1.0, 0.0, 1.0)"), "");
    second.m_State.culling.val = 0.0f;
    second.m_State.zTest.val = 8.0f;
    Shader* shader = MakeShader("Pixel/MaterialColour", {Property("_Color", kSerializedPropColor, 1, 1, 1, 1)},
                                {SubShaderOf(0, {stored, second})});
    ASSERT_TRUE(shader->IsSupported());
    Material* material = Material::CreateMaterial(shader, 0);
    ASSERT_NE(material, nullptr);
    material->SetName("PixelMat");
    EXPECT_EQ(material->GetPassCount(), 2);
    EXPECT_EQ(material->GetPassName(1), core::string("Second"));
    EXPECT_EQ(material->FindPass(core::string("Second")), 1);
    material->SetColor(PropertyID("_Color"), ColorRGBAf(1.0f, 0.0f, 0.5f, 1.0f));

    const int channels = material->SetPass(0, m_Context, 0, 0);
    EXPECT_EQ(channels & 1, 1) << "the vertex variant reads positions";
    DrawQuad(channels, 0.0f);
    std::vector<std::uint8_t> centre = Centre();
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[1], 0);
    EXPECT_NEAR(centre[2], 128, 1);

    material->EnableKeyword(core::string("PIXEL_MATERIAL_SWAP"));
    const ShaderKeywordSet before = m_Context.keywords;
    ClearTarget();
    DrawQuad(material->SetPass(0, m_Context, 0, 0), 0.0f);
    centre = Centre();
    EXPECT_NEAR(centre[0], 128, 1) << "the keyed variant swaps red and blue";
    EXPECT_EQ(centre[1], 0);
    EXPECT_EQ(centre[2], 255);
    EXPECT_TRUE(m_Context.keywords == before) << "the material's keywords only last for the call";

    ClearTarget();
    DrawQuad(material->SetPass(1, m_Context, 0, 0), 0.0f);
    EXPECT_EQ(Centre(), std::vector<std::uint8_t>({0, 255, 0, 255})) << "the pass the index names";

    // Indices the shader lacks apply nothing and say so.
    for (const auto& indices : {std::pair<int, int>(2, 0), std::pair<int, int>(0, 1), std::pair<int, int>(-1, 0)})
    {
        LogCapture log;
        EXPECT_EQ(material->SetPass(indices.first, m_Context, indices.second, 0), -1);
        EXPECT_EQ(log.Entries().size(), 1u);
    }
}
} // namespace
