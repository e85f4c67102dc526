// Stage programs made from stored variants over a scripted device: tier and type filters,
// constant-buffer sizes, kinds and bind points, attribute slots and channel masks, samplers, the
// device limits, refused data and the blob-entry fallbacks.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/SerializedSubProgram.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderProgramCreation.h"
#include "Runtime/Shaders/Tests/ScriptedProgramDevice.h"

namespace
{
struct SubProgramDeleter
{
    void operator()(ShaderSubProgram* subProgram) const { DeleteShaderSubProgram(subProgram); }
};
typedef std::unique_ptr<ShaderSubProgram, SubProgramDeleter> SubProgramPtr;

class ProgramCreationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitPropertyNameTable();
        m_SavedCaps = *GetGraphicsCaps();
        UseDevice(kGfxRendererOpenGLCore);
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        m_Device.reset();
        *GetGraphicsCaps() = m_SavedCaps;
    }
    void UseDevice(GfxDeviceRenderer renderer)
    {
        SetGfxDevice(nullptr);
        m_Device = std::make_unique<ScriptedDevice>(renderer);
        SetGfxDevice(m_Device.get());
    }
    static SerializedSubProgram Stored(const char* code = "code")
    {
        SerializedSubProgram stored;
        stored.m_GpuProgramType = 0;
        stored.m_ProgramCode.assign(reinterpret_cast<const std::uint8_t*>(code),
                                    reinterpret_cast<const std::uint8_t*>(code) + std::strlen(code));
        return stored;
    }

    std::unique_ptr<ScriptedDevice> m_Device;
    GraphicsCaps m_SavedCaps;
};

TEST_F(ProgramCreationTest, OnlyTheActiveTierAndUsableTypesBecomeVariants)
{
    GetGraphicsCaps()->currentTier = 1;
    dynamic_array<SerializedSubProgram> stored(kMemTempAlloc);
    for (int tier : {0, 1, 2, 3, 1})
    {
        SerializedSubProgram& variant = *stored.emplace_back(Stored());
        variant.m_ShaderHardwareTier = tier;
        variant.m_KeywordSet.Enable(tier + 40);
    }
    // Another platform's program type is known and skipped.
    stored.emplace_back(Stored())->m_GpuProgramType = 12;
    PropertyNameSet names;
    Program* program = CreateProgram(stored, 1, 7, &names, nullptr);
    ASSERT_EQ(program->GetSubProgramCount(), 3u);
    EXPECT_TRUE(program->GetSubProgramAt(0)->GetKeywords().IsEnabled(41));
    EXPECT_TRUE(program->GetSubProgramAt(1)->GetKeywords().IsEnabled(43));
    EXPECT_EQ(program->GetGpuProgramID(), 7);
    EXPECT_EQ(program->GetStage(), 1);
    // Only the first variant's device program is made while loading.
    EXPECT_NE(program->GetSubProgramAt(0)->GetGpuProgram(), nullptr);
    EXPECT_EQ(program->GetSubProgramAt(1)->GetGpuProgram(), nullptr);
    EXPECT_EQ(m_Device->created.load(), 1);
    program->Release();
}

TEST_F(ProgramCreationTest, ConstantBuffersAreRoundedKindedAndBound)
{
    struct Case
    {
        GfxDeviceRenderer renderer;
        const char* name;
        std::int32_t size;
        std::int32_t roundedSize;
        int kind;
        bool warns;
    };
    const GfxDeviceRenderer d3d11 = static_cast<GfxDeviceRenderer>(2);
    const Case cases[] = {
        {kGfxRendererOpenGLCore, "MoxelInstancingProps", 100, 112, kConstantBufferInstancing, false},
        {d3d11, "MoxelStereoGlobals", 1088, 1088, kConstantBufferEngine, false},
        {d3d11, "MoxelStereoGlobals", 1080, 1088, kConstantBufferEngine, false},
        {d3d11, "MoxelStereoGlobals", 1100, 1104, kConstantBufferOrdinary, true},
        {kGfxRendererOpenGLCore, "MoxelStereoGlobals", 1100, 1104, kConstantBufferOrdinary, false},
        {kGfxRendererOpenGLCore, "PerDraw", 0, 0, kConstantBufferOrdinary, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::string(test.name) + " " + std::to_string(test.size));
        UseDevice(test.renderer);
        SerializedSubProgram stored = Stored();
        stored.AddConstantBuffer(test.name, test.size);
        stored.AddVectorParam("_Tint", 16, 0, 0, 4);
        stored.AddConstantBufferBinding(test.name, 3);
        stored.AddConstantBufferBinding("Other", 4);
        stored.AddConstantBufferBinding(test.name, 5);
        LogCapture log;
        SubProgramPtr made(CreateSubProgram(stored, nullptr, nullptr));
        ASSERT_NE(made, nullptr);
        const ConstantBufferInfo& buffer = made->GetParameters().GetConstantBuffers()[0];
        EXPECT_EQ(buffer.size, test.roundedSize);
        EXPECT_EQ(buffer.kind, test.kind);
        EXPECT_EQ(buffer.bindIndex, 5);
        EXPECT_EQ(buffer.values.size(), 1u);
        ASSERT_EQ(m_Device->announcedBuffers.size(), 1u);
        EXPECT_EQ(m_Device->announcedBuffers[0],
                  std::make_pair(PropertyNameToID(test.name), test.roundedSize));
        const std::string warning =
            "Expected size of MoxelStereoGlobals constant buffer is 1088, but found 1104 in "
            "shader '<unknown shader>'. Stereo rendering may not work.";
        EXPECT_EQ(!log.Entries().empty() && log.Entries()[0].message == warning, test.warns);
    }
}

TEST_F(ProgramCreationTest, AttributeSlotsChannelMaskAndSamplers)
{
    SerializedSubProgram stored = Stored();
    stored.m_Channels.Bind(3, 12);
    stored.m_Channels.Bind(4, 11);
    stored.m_Channels.Bind(5, 28);
    stored.m_Channels.Bind(0, 27);
    stored.m_Channels.m_SourceMap = 0;
    stored.AddSamplerParam(2, 5);
    SubProgramPtr made(CreateSubProgram(stored, nullptr, nullptr));
    ASSERT_NE(made, nullptr);
    const std::int32_t* slots = made->GetAttributeSlots();
    EXPECT_EQ(slots[3], 0);
    EXPECT_EQ(slots[0], 15);
    EXPECT_EQ(slots[4], -1);
    EXPECT_EQ(slots[5], -1);
    EXPECT_EQ(made->GetChannelMask(), 1u);
    ASSERT_EQ(made->GetParameters().samplers.size(), 1u);
    EXPECT_EQ(made->GetParameters().samplers[0].bindPoint, 5);
    EXPECT_EQ(made->GetParameters().samplers[0].samplerState, 2u);

    stored.m_Channels.m_SourceMap = 0x9;
    SubProgramPtr masked(CreateSubProgram(stored, nullptr, nullptr));
    EXPECT_EQ(masked->GetChannelMask(), 0x9u);
}

TEST_F(ProgramCreationTest, DeviceLimitsDropTheVariantWithAWarning)
{
    GetGraphicsCaps()->textureUnitLimit = 2;
    GetGraphicsCaps()->maxRandomWriteTargets = 1;
    SerializedSubProgram stored = Stored();
    stored.AddTextureParam("_A", 0, -1, 2);
    stored.AddTextureParam("_B", 1, -1, 2);
    stored.AddUAVParam("_U", 0, 0);
    SubProgramPtr atLimit(CreateSubProgram(stored, nullptr, nullptr));
    EXPECT_NE(atLimit, nullptr);

    for (bool textures : {true, false})
    {
        SerializedSubProgram over = stored;
        if (textures)
            over.AddTextureParam("_C", 2, -1, 2);
        else
            over.AddUAVParam("_V", 1, 1);
        LogCapture log;
        EXPECT_EQ(CreateSubProgram(over, nullptr, nullptr), nullptr);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(
            log.Entries()[0].message,
            textures
                ? "Shader '<unknown shader>' uses 3 texture parameters, more than the 2 supported by the "
                  "current graphics device."
                : "Shader '<unknown shader>' uses 2 random write textures, more than the 1 supported by "
                  "the current graphics device.");
    }
}

TEST_F(ProgramCreationTest, SizesAndBindingsFromDataAreChecked)
{
    struct Case
    {
        const char* what;
        void (*spoil)(SerializedSubProgram&);
    };
    const Case cases[] = {
        {"negative buffer", [](SerializedSubProgram& s) { s.AddConstantBuffer("B", -16); }},
        {"huge buffer", [](SerializedSubProgram& s) { s.AddConstantBuffer("B", 0x7FFFFFF8); }},
        {"negative array", [](SerializedSubProgram& s) { s.AddVectorParam("_V", 0, -2, 0, 4); }},
        {"negative index", [](SerializedSubProgram& s) { s.AddMatrixParam("_M", -64, 0, 0, 4); }},
        {"negative unit", [](SerializedSubProgram& s) { s.AddTextureParam("_T", -1, -1, 2); }},
        {"negative sampler", [](SerializedSubProgram& s) { s.AddSamplerParam(0, -3); }},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        SerializedSubProgram stored = Stored();
        test.spoil(stored);
        LogCapture log;
        EXPECT_EQ(CreateSubProgram(stored, nullptr, nullptr), nullptr);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_NE(log.Entries()[0].message.find("the variant is skipped"), std::string::npos);
    }
    EXPECT_EQ(m_Device->announcedBuffers.size(), 0u);
}

TEST_F(ProgramCreationTest, AMissingBlobEntryLeavesOnlyAVariantWithCodeOfItsOwn)
{
    for (bool ownCode : {false, true})
    {
        SerializedSubProgram stored = Stored(ownCode ? "own code" : "");
        stored.m_BlobIndex = 4;
        LogCapture log;
        SubProgramPtr made(CreateSubProgram(stored, nullptr, nullptr));
        EXPECT_EQ(made != nullptr, ownCode);
        ASSERT_FALSE(log.Entries().empty());
        EXPECT_EQ(log.Entries()[0].message,
                  "Failed to find expected binary shader data in '<unknown shader>'.");
    }
    // The null device expects no blob data.
    UseDevice(kGfxRendererNull);
    SerializedSubProgram stored = Stored("own code");
    stored.m_BlobIndex = 4;
    LogCapture log;
    SubProgramPtr made(CreateSubProgram(stored, nullptr, nullptr));
    EXPECT_NE(made, nullptr);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ProgramCreationTest, ParameterNamesEnterTheUsedPropertySet)
{
    SerializedSubProgram stored = Stored();
    stored.AddVectorParam("_UsedColor", 0, 0, 0, 4);
    stored.AddTextureParam("_UsedTex", 0, -1, 2);
    PropertyNameSet names;
    SubProgramPtr made(CreateSubProgram(stored, &names, nullptr));
    ASSERT_NE(made, nullptr);
    const dynamic_array<int>& ids = names.GetNames();
    auto has = [&](const char* name)
    {
        const int id = PropertyNameToID(name);
        for (int entry : ids)
            if (entry == id)
                return true;
        return false;
    };
    EXPECT_TRUE(has("_UsedColor"));
    EXPECT_TRUE(has("_UsedTex"));
}
} // namespace
