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

using namespace shadertest;

namespace
{
constexpr BuiltinShaderKind kKinds[] = {BuiltinShaderKind::kUnlit,      BuiltinShaderKind::kLit,
                                        BuiltinShaderKind::kError,      BuiltinShaderKind::kClear,
                                        BuiltinShaderKind::kGUITexture, BuiltinShaderKind::kBlitCopy};

// The writer's shader of that kind, written as a file stores it and read into a new shader on the
// current real device.
Shader* WrittenAndRead(BuiltinShaderKind kind)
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
Shader* Loaded(BuiltinShaderKind kind)
{
    Shader* shader = WrittenAndRead(kind);
    if (shader == nullptr)
        return nullptr;
    shader->AwakeFromLoad(0);
    return shader->IsSupported() ? shader : nullptr;
}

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
                    const bool textured =
                        kind == BuiltinShaderKind::kGUITexture || kind == BuiltinShaderKind::kBlitCopy;
                    ASSERT_EQ(record->m_TextureParams.size(), textured ? 1u : 0u);
                    if (textured)
                    {
                        EXPECT_EQ(record->m_TextureParams[0].m_Name, core::string("_MainTex"));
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

// The written textured shaders over the GUI fixture's textures, drawn in target pixels; the
// fixture's own GUI texture shader is removed first, so that the name finds the written one.
class BuiltinTexturedShaderPixelTest : public guitest::GUITexturePixelTest
{
protected:
    using Pixel = guitest::Pixel;

    void SetUp() override
    {
        GUITexturePixelTest::SetUp();
        if (HasFatalFailure())
            return;
        DeleteObject(m_GUIShader);
        m_GUIShader = nullptr;
        LoadTargetPixelMatrix();
        m_Texture = MakeTexture(2, 2);
        ASSERT_NE(m_Texture, nullptr);
    }


    Pixel PixelAt(int x, int y) { return At(ReadTarget(), x, y); }

    // Each channel within tolerance steps.
    static testing::AssertionResult Near(const Pixel& pixel, const std::array<float, 4>& expected, float tolerance)
    {
        for (int c = 0; c < 4; ++c)
            if (std::fabs(pixel[c] - expected[c]) > tolerance)
                return testing::AssertionFailure() << int(pixel[0]) << ", " << int(pixel[1]) << ", "
                                                   << int(pixel[2]) << ", " << int(pixel[3]) << " for "
                                                   << expected[0] << ", " << expected[1] << ", " << expected[2]
                                                   << ", " << expected[3];
        return testing::AssertionSuccess();
    }

    Texture2D* m_Texture = nullptr;
};

TEST_F(BuiltinTexturedShaderPixelTest, TheGUITextureShaderDrawsTheSplashQuadsTintedAndBlended)
{
    Shader* shader = Loaded(BuiltinShaderKind::kGUITexture);
    ASSERT_NE(shader, nullptr);
    Mapper().AddShader(*shader);
    ASSERT_TRUE(CanDrawSplashQuads()) << "found by the name the splash screen asks for";
    // An opaque background of the top-right texel over the target at full brightness (the colour
    // halved for the quad and doubled by the shader), then the texture's right column over
    // x 16..48, y 8..24 at half brightness and half opacity.
    DrawSplashQuad(Rectf{0.0f, 0.0f, float(kWidth), float(kHeight)}, m_Texture, Rectf{0.5f, 0.5f, 0.5f, 0.5f},
                   ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    const Pixel background = Texel(1, 1);
    EXPECT_TRUE(ShowsTexel(PixelAt(4, 4), background));
    DrawSplashQuad(Rectf{16.0f, 8.0f, 32.0f, 16.0f}, m_Texture, Rectf{0.5f, 0.0f, 0.5f, 1.0f},
                   ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    // Source times its alpha over the background times one minus it, the alpha channel alike.
    const auto blended = [&](const Pixel& texel)
    {
        std::array<float, 4> out;
        for (int c = 0; c < 3; ++c)
            out[c] = texel[c] * 0.5f * 0.5f + background[c] * 0.5f;
        out[3] = 255.0f * (0.5f * 0.5f + 0.5f);
        return out;
    };
    EXPECT_TRUE(Near(PixelAt(20, 10), blended(Texel(1, 0)), 2.0f)) << "the bottom of the column";
    EXPECT_TRUE(Near(PixelAt(44, 22), blended(Texel(1, 1)), 2.0f)) << "the top of the column";
    EXPECT_TRUE(ShowsTexel(PixelAt(10, 10), background)) << "left of the quad";
    EXPECT_TRUE(ShowsTexel(PixelAt(20, 28), background)) << "above the quad";
}

TEST_F(BuiltinTexturedShaderPixelTest, TheBlitShaderCopiesItsTextureTintedByTheMaterialColour)
{
    Shader* shader = Loaded(BuiltinShaderKind::kBlitCopy);
    ASSERT_NE(shader, nullptr);
    ShaderPropertyStore properties(kMemShader);
    properties.CopyFrom(shader->GetRuntimeShader()->m_DefaultProperties);
    properties.SetTextureByID(PropertyID("_MainTex"), m_Texture);
    for (const float blue : {1.0f, 0.5f})
    {
        SCOPED_TRACE(blue);
        properties.SetVector(PropertyID("_Color"), Vector4f(1.0f, 1.0f, blue, 1.0f), 0);
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        ShaderPass* pass = shader->GetRuntimeShader()->GetActiveSubShader()->GetPass(0);
        const int channels = pass->ApplyPass(0, &properties, *GetGlobalShaderPassContext(), shader, 0, nullptr, nullptr);
        EXPECT_EQ(channels, (1 << 0) | (1 << 3)) << "positions and the first texture coordinate";
        m_Device->ImmediateBegin(kPrimitiveQuads, static_cast<std::uint32_t>(channels));
        const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (const auto& corner : corners)
        {
            m_Device->ImmediateTexCoordAll(corner[0], corner[1], 0.0f);
            m_Device->ImmediateVertex(corner[0] * kWidth, corner[1] * kHeight, 0.0f);
        }
        m_Device->ImmediateEnd();
        for (const auto& [x, y] : {std::pair<int, int>{0, 0}, {1, 0}, {0, 1}, {1, 1}})
        {
            const Pixel texel = Texel(x, y);
            const std::array<float, 4> tinted = {float(texel[0]), float(texel[1]), texel[2] * blue, 255.0f};
            EXPECT_TRUE(Near(PixelAt(4 + x * (kWidth - 8), 4 + y * (kHeight - 8)), tinted, 1.0f)) << x << ", " << y;
        }
    }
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
} // namespace
