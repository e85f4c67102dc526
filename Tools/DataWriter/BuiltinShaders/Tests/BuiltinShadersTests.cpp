// The data writer's built-in shaders, written and read back as the player reads them: on each
// device every variant's blob entry is found in that device's block and reads as a whole record of
// its program type (the Vulkan stages decode from SMOL-V into SPIR-V that spirv-val accepts); the
// other device's block is never decoded. On llvmpipe the read shaders draw: the error shader
// magenta, the unlit shader its material colour, the lit one by the light's direction, and the
// clear shader's passes the vertex colour under their colour mask, the GUI texture shader the
// splash screen's quads (texture times twice the vertex colour, blended by alpha) and the blit
// shader its texture times the material colour, also as the initialisation of a custom render
// texture.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Kits/SmolV/SmolV.h"
#include "Runtime/Camera/Tests/CustomRenderTexturePixelFixture.h"
#include "Runtime/Graphics/Tests/TextureConversionPixelFixture.h"
#include "Runtime/Graphics/TextureConversion.h"
#include "Runtime/Graphics/Textures/Tests/CubemapSamplingCases.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Graphics/SplashQuadDrawing.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Shaders/BinarySubProgram.h"
#include "Runtime/Shaders/SerializedSubProgram.h"
#include "Runtime/Shaders/Tests/ScriptedDeviceShaderTest.h"
#include "Runtime/Shaders/Tests/ShaderPassPixelFixture.h"
#include "Tools/DataWriter/BuiltinShaders/BuiltinShaderPrograms.h"
#include "Tools/DataWriter/BuiltinShaders/BuiltinShaders.h"
#include "Tools/DataWriter/BuiltinShaders/Tests/BuiltinShaderTestSupport.h"

using namespace shadertest;
using builtintest::Loaded;
using builtintest::WrittenAndRead;

namespace
{
constexpr BuiltinShaderKind kKinds[] = {BuiltinShaderKind::kUnlit,      BuiltinShaderKind::kLit,
                                        BuiltinShaderKind::kError,      BuiltinShaderKind::kClear,
                                        BuiltinShaderKind::kGUITexture, BuiltinShaderKind::kBlitCopy,
                                        BuiltinShaderKind::kConvertTexture};

// spirv-val's verdict on one module.
bool SpirvValAccepts(const std::vector<std::uint8_t>& module)
{
    char path[] = "/tmp/moxel-builtin-stage-XXXXXX";
    const int descriptor = mkstemp(path);
    if (descriptor < 0)
        return false;
    const bool written = write(descriptor, module.data(), module.size()) == static_cast<ssize_t>(module.size());
    close(descriptor);
    const std::string command = std::string(MOXEL_TEST_SPIRV_VAL) + " " + path + " >/dev/null 2>&1";
    const bool accepted = written && std::system(command.c_str()) == 0;
    std::remove(path);
    return accepted;
}

// The stages of Vulkan program data, decoded.
std::vector<std::vector<std::uint8_t>> DecodeVulkanStages(const dynamic_array<std::uint8_t>& code)
{
    std::vector<std::vector<std::uint8_t>> stages;
    if (code.size() < 44)
        return stages;
    for (int stage = 0; stage < 5; ++stage)
    {
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
        std::memcpy(&offset, code.data() + 4 + 8 * stage, 4);
        std::memcpy(&size, code.data() + 8 + 8 * stage, 4);
        if (size == 0)
            continue;
        if (std::uint64_t(offset) + size > code.size())
            return {};
        std::vector<std::uint8_t> module(smolv::GetDecodedBufferSize(code.data() + offset, size));
        if (module.empty() || !smolv::Decode(code.data() + offset, size, module.data(), module.size()))
            return {};
        stages.push_back(module);
    }
    return stages;
}

struct DeviceCase
{
    GfxDeviceRenderer renderer;
    std::uint32_t programType;
};

class BuiltinShaderBlobTest : public ShaderTest, public testing::WithParamInterface<DeviceCase>
{
protected:
    void SetUp() override
    {
        ShaderTest::SetUp();
        m_Device = MOXEL_NEW(ScriptedDevice, kMemGfxDevice, GetParam().renderer);
        SetRealGfxDevice(m_Device);
    }
    void TearDown() override
    {
        ShaderTest::TearDown();
        SetRealGfxDevice(nullptr);
        MOXEL_DELETE(m_Device, kMemGfxDevice);
    }
    ScriptedDevice* m_Device = nullptr;
};

TEST_P(BuiltinShaderBlobTest, EveryVariantFindsItsRecordInTheDevicesBlock)
{
    for (BuiltinShaderKind kind : kKinds)
    {
        SCOPED_TRACE(GetBuiltinShaderName(kind));
        Shader* shader = WrittenAndRead(kind);
        ASSERT_NE(shader, nullptr);
        ASSERT_NE(shader->GetParsedForm(), nullptr);
        const SerializedShader& form = *shader->GetParsedForm();
        EXPECT_EQ(form.m_Name, core::string(GetBuiltinShaderName(kind)));
        ASSERT_EQ(form.m_SubShaders.size(), 1u);
        EXPECT_EQ(form.m_SubShaders[0].m_Passes.size(), kind == BuiltinShaderKind::kClear ? 8u : 1u);
        for (const SerializedPass& pass : form.m_SubShaders[0].m_Passes)
            for (int slot : {1, 2})
            {
                ASSERT_EQ(pass.m_Programs[slot].m_SubPrograms.size(), 1u);
                const SerializedSubProgram& variant = pass.m_Programs[slot].m_SubPrograms[0];
                const std::uint8_t* entry = nullptr;
                std::uint32_t length = 0;
                ASSERT_TRUE(shader->GetBlobEntry(variant.m_BlobIndex, &entry, &length));
                EXPECT_EQ(GetBinarySubProgramType(entry, entry + length), GetParam().programType);
                SerializedSubProgram* record = ReadBinarySubProgram(entry, entry + length);
                ASSERT_NE(record, nullptr) << "a whole record";
                EXPECT_EQ(record->m_KeywordSet, variant.m_KeywordSet);
                EXPECT_EQ(record->m_KeywordSet.IsEnabled(RegisterShaderKeyword(core::string("DIRECTIONAL"))),
                          kind == BuiltinShaderKind::kLit);
                if (slot == 2)
                    EXPECT_TRUE(record->m_ProgramCode.empty()) << "the vertex entry carries every stage";
                else if (GetParam().programType == kVulkanProgramType)
                {
                    const std::vector<std::vector<std::uint8_t>> stages = DecodeVulkanStages(record->m_ProgramCode);
                    EXPECT_EQ(stages.size(), 2u) << "a vertex and a fragment stage";
                    for (const std::vector<std::uint8_t>& module : stages)
                        EXPECT_TRUE(SpirvValAccepts(module));
                    EXPECT_EQ(record->m_ConstantBuffers.size(), 1u);
                    EXPECT_EQ(record->m_ConstantBufferBindings.size(), 1u);
                    const bool textured = kind == BuiltinShaderKind::kGUITexture ||
                                          kind == BuiltinShaderKind::kBlitCopy ||
                                          kind == BuiltinShaderKind::kConvertTexture;
                    ASSERT_EQ(record->m_TextureParams.size(), textured ? 1u : 0u);
                    if (textured)
                    {
                        EXPECT_EQ(record->m_TextureParams[0].m_Name, core::string("_MainTex"));
                        EXPECT_EQ(record->m_TextureParams[0].m_Dim,
                                  kind == BuiltinShaderKind::kConvertTexture ? kTexDimCube : kTexDim2D);
                        EXPECT_EQ(record->m_TextureParams[0].m_SamplerIndex, -1) << "sampled with the texture's own state";
                    }
                }
                else
                {
                    const std::string text(record->m_ProgramCode.begin(), record->m_ProgramCode.end());
                    EXPECT_EQ(text.rfind("#version 330\n", 0), 0u);
                    EXPECT_NE(text.find("#ifdef VERTEX"), std::string::npos);
                    EXPECT_NE(text.find("#ifdef FRAGMENT"), std::string::npos);
                }
                MOXEL_DELETE(record, kMemShader);
            }
        DeleteObject(shader);
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, BuiltinShaderBlobTest,
                         testing::Values(DeviceCase{kGfxRendererOpenGLCore, kOpenGLCoreProgramType},
                                         DeviceCase{kGfxRendererVulkan, kVulkanProgramType}),
                         [](const testing::TestParamInfo<DeviceCase>& info)
                         { return info.param.renderer == kGfxRendererVulkan ? "Vulkan" : "OpenGL"; });

class BuiltinShaderPixelTest : public ShaderObjectsPixelTest
{
protected:

    // A quad over the middle of the target in one vertex colour (positions and colours).
    void DrawColouredQuad(int channels, float r, float g, float b)
    {
        struct ColouredVertex
        {
            float position[3];
            float colour[4];
        };
        const ColouredVertex quad[4] = {{{-0.5f, -0.5f, 0}, {r, g, b, 1}},
                                        {{0.5f, -0.5f, 0}, {r, g, b, 1}},
                                        {{-0.5f, 0.5f, 0}, {r, g, b, 1}},
                                        {{0.5f, 0.5f, 0}, {r, g, b, 1}}};
        const std::uint16_t indices[6] = {0, 2, 1, 2, 3, 1};
        GfxBuffer* vertices = m_Device->CreateBuffer(
            GfxBufferDesc{sizeof(quad), kGfxBufferTargetVertex, kGfxBufferUsageStatic, sizeof(ColouredVertex)}, quad,
            0);
        GfxBuffer* index = m_Device->CreateBuffer(
            GfxBufferDesc{sizeof(indices), kGfxBufferTargetIndex, kGfxBufferUsageStatic, 2}, indices, 0);
        m_Buffers.push_back(vertices);
        m_Buffers.push_back(index);
        VertexDeclaration declaration = {};
        declaration.key.channels[0] = {0, 0, 0, 3};
        declaration.key.channels[2] = {0, 12, 0, 4};
        const VertexStreamSource streams[] = {{vertices, sizeof(ColouredVertex)}};
        const DrawBuffersRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 1, 0};
        m_Device->DrawBuffers(index, streams, 1, &range, 1, m_Device->GetVertexDeclaration(declaration.key),
                              static_cast<std::uint32_t>(channels));
    }

    int ApplyPass(Shader& shader, int pass, const ShaderPropertyStore& properties)
    {
        ShaderPass* applied = shader.GetRuntimeShader()->GetActiveSubShader()->GetPass(pass);
        return applied->ApplyPass(0, &properties, m_Context, &shader, pass, nullptr, nullptr);
    }
};

TEST_F(BuiltinShaderPixelTest, TheErrorAndUnlitShadersDrawTheirColours)
{
    Shader* error = Loaded(BuiltinShaderKind::kError);
    ASSERT_NE(error, nullptr);
    DrawQuad(ApplyPass(*error, 0, error->GetRuntimeShader()->m_DefaultProperties), 0.0f);
    EXPECT_EQ(Centre(), std::vector<std::uint8_t>({255, 0, 255, 255})) << "magenta";

    Shader* unlit = Loaded(BuiltinShaderKind::kUnlit);
    ASSERT_NE(unlit, nullptr);
    ShaderPropertyStore colour(kMemShader);
    SetColour(colour, 0.0f, 1.0f, 0.0f);
    ClearTarget();
    DrawQuad(ApplyPass(*unlit, 0, colour), 0.0f);
    EXPECT_EQ(Centre(), std::vector<std::uint8_t>({0, 255, 0, 255}));
    // Back faces are culled.
    ClearTarget();
    DrawQuad(ApplyPass(*unlit, 0, colour), 0.0f, true);
    EXPECT_EQ(Centre(), std::vector<std::uint8_t>({0, 0, 0, 0}));
}

TEST_F(BuiltinShaderPixelTest, TheLitShaderFollowsTheLightDirection)
{
    Shader* lit = Loaded(BuiltinShaderKind::kLit);
    ASSERT_NE(lit, nullptr);
    ShaderPropertyStore white(kMemShader);
    SetColour(white, 1.0f, 1.0f, 1.0f);
    BuiltinShaderParamValues& builtins = m_Device->GetBuiltinParamValues();
    Vector4f& lightPosition = builtins.vectors[PropertyID("_WorldSpaceLightPos0") & 0x3FFFFFFF];
    builtins.vectors[PropertyID("_LightColor0") & 0x3FFFFFFF] = Vector4f(1.0f, 0.5f, 0.25f, 1.0f);
    struct LightCase
    {
        Vector4f direction;
        int red;
    };
    // The quad faces +z; at 60 degrees the light gives half.
    for (const LightCase c : {LightCase{Vector4f(0, 0, 1, 0), 255}, LightCase{Vector4f(0.8660254f, 0, 0.5f, 0), 128},
                              LightCase{Vector4f(0, 0, -1, 0), 0}})
    {
        lightPosition = c.direction;
        ClearTarget();
        DrawQuad(ApplyPass(*lit, 0, white), 0.0f);
        const std::vector<std::uint8_t> centre = Centre();
        EXPECT_NEAR(centre[0], c.red, 1);
        EXPECT_NEAR(centre[1], c.red / 2, 1) << "the light's colour";
    }
}

TEST_F(BuiltinShaderPixelTest, ClearPassesWriteTheVertexColourUnderTheirColourMask)
{
    Shader* clear = Loaded(BuiltinShaderKind::kClear);
    ASSERT_NE(clear, nullptr);
    ASSERT_EQ(clear->GetRuntimeShader()->GetActiveSubShader()->GetValidPassCount(), 8);
    for (int flags = 0; flags < 8; ++flags)
    {
        SCOPED_TRACE(flags);
        ClearTarget();
        const int channels = ApplyPass(*clear, flags, clear->GetRuntimeShader()->m_DefaultProperties);
        EXPECT_EQ(channels, 0b101) << "positions and colours";
        DrawColouredQuad(channels, 0.0f, 0.0f, 1.0f);
        EXPECT_EQ(Centre(), (flags & 1) != 0 ? std::vector<std::uint8_t>({0, 0, 255, 255})
                                             : std::vector<std::uint8_t>({0, 0, 0, 0}));
    }
}

// The written textured shaders over the GUI fixture's textures; the fixture's own GUI texture
// shader is removed first, so that the name finds the written one.
class BuiltinTexturedShaderPixelTest : public builtintest::BuiltinTexturedShaderCases<guitest::GUITexturePixelTest>
{
protected:
    void SetUp() override
    {
        BuiltinTexturedShaderCases::SetUp();
        if (HasFatalFailure())
            return;
        DeleteObject(m_GUIShader);
        m_GUIShader = nullptr;
    }
};

TEST_F(BuiltinTexturedShaderPixelTest, TheGUITextureShaderDrawsTheSplashQuadsTintedAndBlended)
{
    DrawsTheSplashQuadsTintedAndBlended();
}

TEST_F(BuiltinTexturedShaderPixelTest, TheBlitShaderCopiesItsTextureTintedByTheMaterialColour)
{
    CopiesItsTextureTintedByTheMaterialColour();
}

using BuiltinBlitCustomRenderTextureTest = crttest::CustomRenderTexturePixelTest;

// The custom render texture manager finds the blit shader by name, as the player's data names it.
TEST_F(BuiltinBlitCustomRenderTextureTest, ACustomRenderTextureIsInitialisedThroughTheWrittenBlitShader)
{
    Shader* blit = Loaded(BuiltinShaderKind::kBlitCopy);
    ASSERT_NE(blit, nullptr);
    Mapper().AddShader(*blit);
    Texture2D* source = MakeTexture(4, 4);
    ASSERT_NE(source, nullptr);
    CustomRenderTexture* texture = MakeCustomTexture();
    texture->SetInitTexture(source->GetInstanceID());
    texture->SetInitColor(ColorRGBAf(1.0f, 0.5f, 1.0f, 1.0f));
    Frame();
    for (const auto& [x, y] : {std::pair<int, int>{0, 0}, {3, 1}, {2, 3}})
    {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        const guitest::Pixel texel = Texel(x, y);
        const guitest::Pixel drawn = PixelOf(texture, x, y);
        EXPECT_EQ(drawn[0], texel[0]);
        EXPECT_NEAR(drawn[1], texel[1] / 2, 1) << "tinted by the initialisation colour";
        EXPECT_EQ(drawn[2], texel[2]);
        EXPECT_EQ(drawn[3], 255);
    }
}
using BuiltinConvertTextureTest = convtest::TextureConversionTest;

// Texture conversion finds the written blit and cube conversion shaders by name; each face of the
// converted cube is its source face texel for texel (every texel of the source distinct).
TEST_F(BuiltinConvertTextureTest, ACubeIsConvertedTexelForTexelThroughTheWrittenShaders)
{
    for (BuiltinShaderKind kind : {BuiltinShaderKind::kBlitCopy, BuiltinShaderKind::kConvertTexture})
    {
        Shader* shader = Loaded(kind);
        ASSERT_NE(shader, nullptr) << GetBuiltinShaderName(kind);
        Mapper().AddShader(*shader);
    }
    Cubemap* source = Produce<Cubemap>();
    ASSERT_NE(source, nullptr);
    source->SetColorSpaceNoApply(0);
    cubesampling::FillAndUpload(*source);
    ASSERT_FALSE(HasFatalFailure());
    constexpr int kSize = cubesampling::kSize;
    Cubemap* destination = Produce<Cubemap>();
    ASSERT_NE(destination, nullptr);
    ASSERT_TRUE(destination->InitTexture(kSize, kSize, kTexFormatRGBA32, 0));
    destination->SetColorSpaceNoApply(0);
    destination->Apply(false, false);
    LogCapture log;
    ASSERT_TRUE(ConvertTextureFull(source, destination));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{});
    const SharedTextureData* data = source->GetWritableImageData();
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        const std::vector<std::uint8_t> texels = ReadLevel<std::uint8_t>(
            *destination, 0, kSize * kSize * 4, GL_UNSIGNED_BYTE, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face);
        const std::uint8_t* expected = data->GetLevelData(face, 0);
        EXPECT_EQ(texels, std::vector<std::uint8_t>(expected, expected + kSize * kSize * 4));
    }
}
} // namespace
