#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ParameterBlob.h"
#include "Runtime/GfxDevice/ShaderPropertySheetView.h"
#include "Runtime/GfxDevice/Tests/RecordingGeometryBuffer.h"
#include "Runtime/GfxDevice/Tests/TestPropertyNames.h"
#include "Runtime/GfxDevice/Tests/TestPropertySheet.h"

namespace
{
int Id(const char* name)
{
    return TestPropertyNames::Intern(name);
}

// A byte-level reader of the blob layout, written from the layout itself: value sections whose
// element sizes follow from the program's group counts, then textures, buffers and samplers.
struct DecodedBlob
{
    struct Entry
    {
        int index;
        int count;
        std::vector<std::uint8_t> bytes;
        std::vector<float> Floats() const
        {
            std::vector<float> values(bytes.size() / 4);
            std::memcpy(values.data(), bytes.data(), bytes.size());
            return values;
        }
    };
    std::vector<std::vector<Entry>> sections;
    std::vector<TextureBinding> textures;
    std::vector<std::pair<int, std::uint32_t>> buffers;
    std::vector<SamplerBinding> samplers;
    std::size_t size = 0;
};

struct GroupCounts
{
    std::uint32_t floats, vectors;
};

template <typename T>
T Read(const std::vector<std::uint8_t>& blob, std::size_t& at)
{
    T value;
    EXPECT_LE(at + sizeof(T), blob.size()) << "the blob ends inside a field";
    if (at + sizeof(T) > blob.size())
        return T{};
    std::memcpy(&value, blob.data() + at, sizeof(T));
    at += sizeof(T);
    return value;
}

DecodedBlob Decode(const std::vector<std::uint8_t>& blob, const std::vector<GroupCounts>& sections)
{
    DecodedBlob decoded;
    std::size_t at = 0;
    for (const GroupCounts& counts : sections)
    {
        std::vector<DecodedBlob::Entry> entries;
        for (;;)
        {
            const std::int16_t index = Read<std::int16_t>(blob, at);
            const std::uint16_t count = Read<std::uint16_t>(blob, at);
            if (index == -1)
            {
                EXPECT_EQ(count, 0);
                break;
            }
            const std::size_t element = static_cast<std::uint32_t>(index) < counts.floats ? 4
                                        : static_cast<std::uint32_t>(index) < counts.floats + counts.vectors ? 16
                                                                                                              : 64;
            DecodedBlob::Entry entry{index, count, {}};
            EXPECT_LE(at + element * count, blob.size());
            if (at + element * count > blob.size())
                return decoded;
            entry.bytes.assign(blob.begin() + at, blob.begin() + at + element * count);
            at += element * count;
            entries.push_back(entry);
        }
        decoded.sections.push_back(entries);
    }
    const std::uint32_t textureCount = Read<std::uint32_t>(blob, at);
    for (std::uint32_t i = 0; i < textureCount; ++i)
        decoded.textures.push_back(Read<TextureBinding>(blob, at));
    for (;;)
    {
        const std::int32_t index = Read<std::int32_t>(blob, at);
        if (index == -1 || at >= blob.size())
            break;
        decoded.buffers.emplace_back(index, Read<std::uint32_t>(blob, at));
    }
    const std::uint32_t samplerCount = Read<std::uint32_t>(blob, at);
    for (std::uint32_t i = 0; i < samplerCount; ++i)
        decoded.samplers.push_back(Read<SamplerBinding>(blob, at));
    decoded.size = at;
    return decoded;
}

std::vector<std::uint8_t> ToVector(const dynamic_array<std::uint8_t>& blob)
{
    return std::vector<std::uint8_t>(blob.begin(), blob.end());
}

TextureID DefaultTextureOf(int dimension)
{
    return 1000u + static_cast<TextureID>(dimension);
}

class ParameterBlobTest : public testing::Test
{
protected:
    void SetUp() override { SetDefaultTextureLookup(&DefaultTextureOf); }
    void TearDown() override { SetDefaultTextureLookup(nullptr); }

    std::vector<std::uint8_t> PackMain(const GpuProgramParameters& params, const TestSheet& local,
                                       const TestSheet& global, ParameterPatchList* patches = nullptr,
                                       bool* missing = nullptr, std::uint64_t base = 0)
    {
        dynamic_array<std::uint8_t> blob(kMemGfxDevice);
        params.PackParameters(local.View(), global.View(), m_Builtins, blob, base, patches, missing);
        return ToVector(blob);
    }
    std::vector<std::uint8_t> PackBlock(const GpuProgramParameters& params, const TestSheet& sheet)
    {
        dynamic_array<std::uint8_t> blob(kMemGfxDevice);
        params.PackPropertyBlock(sheet.View(), blob);
        return ToVector(blob);
    }

    TestPropertyNames m_Names;
    BuiltinShaderParamValues m_Builtins;
    TestSheet m_Empty;
};

TEST_F(ParameterBlobTest, AnEmptyProgramIsSixteenBytes)
{
    GpuProgramParameters params;
    ASSERT_TRUE(params.FinishSetup());
    const std::vector<std::uint8_t> expected = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    EXPECT_EQ(PackMain(params, m_Empty, m_Empty), expected);
    EXPECT_EQ(PackBlock(params, m_Empty), expected);
}

TEST_F(ParameterBlobTest, ArrayCountsFollowTheWriter)
{
    GpuProgramParameters params;
    params.AddValueParam("_Weights", 0, 3, kShaderParamFloat, 1, -1, nullptr);
    ASSERT_TRUE(params.FinishSetup());
    const float five[5] = {1, 2, 3, 4, 5};
    const float two[2] = {7, 8};
    struct Case
    {
        const float* values;
        int count;
        std::vector<float> main;
        std::vector<float> block;
    } cases[] = {
        {five, 5, {1, 2, 3}, {1, 2, 3}}, // more values than the array: the array's count
        {two, 2, {7, 8, 0}, {7, 8}},     // fewer: zeros on the main thread, a short entry on the render thread
    };
    for (const Case& c : cases)
    {
        TestSheet sheet;
        sheet.Add(kPropertyGroupFloat, "_Weights", c.values, c.count);
        const DecodedBlob main = Decode(PackMain(params, sheet, m_Empty), {{1, 0}});
        ASSERT_EQ(main.sections[0].size(), 1u);
        EXPECT_EQ(main.sections[0][0].count, 3);
        EXPECT_EQ(main.sections[0][0].Floats(), c.main);
        const DecodedBlob block = Decode(PackBlock(params, sheet), {{1, 0}});
        ASSERT_EQ(block.sections[0].size(), 1u);
        EXPECT_EQ(block.sections[0][0].Floats(), c.block);
    }
}

TEST_F(ParameterBlobTest, AMissingPropertyIsZeroedOnTheMainThreadAndLeftOutOnTheRenderThread)
{
    GpuProgramParameters params;
    params.AddValueParam("_Here", 0, 0, kShaderParamFloat, 4, -1, nullptr);
    params.AddValueParam("_Absent", 1, 0, kShaderParamFloat, 4, -1, nullptr);
    ASSERT_TRUE(params.FinishSetup());
    const float here[4] = {1, 2, 3, 4};
    TestSheet local;
    local.Add(kPropertyGroupVector, "_Here", here, 1);

    ParameterPatchList patches;
    const std::vector<std::uint8_t> blob = PackMain(params, local, m_Empty, &patches, nullptr, 100);
    const DecodedBlob main = Decode(blob, {{0, 2}});
    ASSERT_EQ(main.sections[0].size(), 2u);
    const int absent = params.GetValueParams()[0].nameID == Id("_Absent") ? 0 : 1;
    EXPECT_EQ(main.sections[0][absent].Floats(), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(main.sections[0][1 - absent].Floats(), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(main.size, blob.size());
    EXPECT_LE(blob.size(), params.GetParameterBlockSize());

    ASSERT_EQ(patches.patches[kPatchVectors].size(), 1u);
    const ParameterPatch& patch = patches.patches[kPatchVectors][0];
    EXPECT_EQ(patch.nameID, Id("_Absent"));
    EXPECT_EQ(patch.available, 0);
    EXPECT_EQ(patch.written, 1);
    EXPECT_EQ(patch.blobOffset, 100u + 4u + static_cast<std::uint64_t>(absent) * 20u);
    EXPECT_EQ(patches.elementTotals[kPatchVectors], 1u);

    const DecodedBlob block = Decode(PackBlock(params, local), {{0, 2}});
    ASSERT_EQ(block.sections[0].size(), 1u);
    EXPECT_EQ(block.sections[0][0].index, 1 - absent);
}

TEST_F(ParameterBlobTest, PatchesPointAtValuesFromTheGlobalSheetAndTheBuiltins)
{
    GpuProgramParameters params;
    params.AddValueParam("_Fog", 0, 0, kShaderParamFloat, 4, -1, nullptr);
    params.AddMatrixParam("moxel_MatrixV", 1, 0, kShaderParamFloat, 4, 4, -1, nullptr);
    ASSERT_TRUE(params.FinishSetup());
    const float fog[4] = {0.5f, 0.25f, 0, 1};
    TestSheet global;
    global.Add(kPropertyGroupVector, "_Fog", fog, 1);
    Matrix4x4f& view = m_Builtins.matrices[GetBuiltinParamIndex(Id("moxel_MatrixV"))];
    for (int i = 0; i < 16; ++i)
        view.m_Data[i] = static_cast<float>(i + 1);

    ParameterPatchList patches;
    const std::vector<std::uint8_t> blob = PackMain(params, m_Empty, global, &patches);
    ASSERT_EQ(patches.patches[kPatchVectors].size(), 1u);
    ASSERT_EQ(patches.patches[kPatchMatrices].size(), 1u);
    float read[16];
    std::memcpy(read, blob.data() + patches.patches[kPatchVectors][0].blobOffset, 16);
    EXPECT_EQ(read[1], 0.25f);
    EXPECT_EQ(patches.patches[kPatchVectors][0].sourceIndex, 0);
    std::memcpy(read, blob.data() + patches.patches[kPatchMatrices][0].blobOffset, 64);
    EXPECT_EQ(read[15], 16.0f);
    EXPECT_EQ(patches.patches[kPatchMatrices][0].sourceIndex, GetBuiltinParamIndex(Id("moxel_MatrixV")));
}

TEST_F(ParameterBlobTest, TextureDimensionsDecideWhatBinds)
{
    GpuProgramParameters params;
    params.AddTextureParam("_AnyTex", 0, -1, kTexDimAny, nullptr);
    params.AddTextureParam("_FlatTex", 1, 2, kTexDim2D, nullptr);
    ASSERT_TRUE(params.FinishSetup());
    TestSheet local;
    local.AddTexture("_AnyTex", 51, kTexDimCube).AddTexture("_FlatTex", 52, kTexDimCube);

    bool missing = false;
    ParameterPatchList patches;
    const DecodedBlob main = Decode(PackMain(params, local, m_Empty, &patches, &missing), {{0, 0}});
    ASSERT_EQ(main.textures.size(), 2u);
    EXPECT_EQ(main.textures[0].textureID, 51u) << "any dimension takes a cube map";
    EXPECT_EQ(main.textures[1].textureID, DefaultTextureOf(kTexDim2D)) << "a 2-D slot gets the 2-D default";
    EXPECT_EQ(main.textures[1].textureUnit, 1);
    EXPECT_EQ(main.textures[1].samplerIndex, 2);
    EXPECT_TRUE(missing);
    EXPECT_TRUE(patches.patches[kPatchTextures].empty()) << "not-found textures are not patched";

    const DecodedBlob block = Decode(PackBlock(params, local), {{0, 0}});
    ASSERT_EQ(block.textures.size(), 1u) << "the render thread binds only what fits";
    EXPECT_EQ(block.textures[0].textureID, 51u);
}

TEST_F(ParameterBlobTest, TexturesFallBackToBuiltinsAndTheGlobalSheet)
{
    GpuProgramParameters params;
    params.AddTextureParam("_Lit", 0, -1, kTexDim2D, nullptr);
    params.AddTextureParam("_Shared", 1, -1, kTexDim2D, nullptr);
    params.AddTextureParam("moxel_Lightmap", 2, -1, kTexDim2D, nullptr);
    ASSERT_TRUE(params.FinishSetup());
    const int lightmap = Id("moxel_Lightmap");
    m_Builtins.textures[GetBuiltinParamIndex(lightmap)] = BuiltinTextureSlot{77, kTexDim2D, 1, 0, -1};
    TestSheet local;
    local.AddTexture("_Lit", 0, 0, lightmap); // nothing bound: its stand-in built-in
    TestSheet global;
    global.AddTexture("_Shared", 88, kTexDim2D);

    bool missing = true;
    ParameterPatchList patches;
    const std::vector<std::uint8_t> blob = PackMain(params, local, global, &patches, &missing);
    const DecodedBlob main = Decode(blob, {{0, 0}});
    ASSERT_EQ(main.textures.size(), 3u);
    EXPECT_EQ(main.textures[0].textureID, 77u);
    EXPECT_EQ(main.textures[1].textureID, 88u);
    EXPECT_EQ(main.textures[2].textureID, 77u);
    EXPECT_FALSE(missing);
    ASSERT_EQ(patches.patches[kPatchTextures].size(), 3u);
    EXPECT_EQ(patches.patches[kPatchTextures][0].nameID, lightmap) << "a built-in source names its tagged id";
    EXPECT_EQ(patches.patches[kPatchTextures][1].nameID, Id("_Shared"));
    EXPECT_EQ(patches.patches[kPatchTextures][1].textureUnit, 1);
    TextureBinding entry;
    std::memcpy(&entry, blob.data() + patches.patches[kPatchTextures][1].blobOffset, sizeof(entry));
    EXPECT_EQ(entry.textureID, 88u);
    EXPECT_EQ(patches.texturePatchCount, 3u);
}

TEST_F(ParameterBlobTest, ConstantBufferKindsDifferBetweenTheWriters)
{
    GpuProgramParameters params;
    const int ordinary = params.AddConstantBuffer("Ordinary", 16, 0, kConstantBufferOrdinary);
    const int instanced = params.AddConstantBuffer("MoxelInstancing_Props", 16, 1, kConstantBufferInstancing);
    const int engine = params.AddConstantBuffer("Engine", 16, 2, kConstantBufferEngine);
    params.AddValueParam("_A", 0, 0, kShaderParamFloat, 1, ordinary, nullptr);
    params.AddValueParam("_B", 0, 0, kShaderParamFloat, 1, instanced, nullptr);
    params.AddValueParam("_C", 0, 0, kShaderParamFloat, 1, engine, nullptr);
    ASSERT_TRUE(params.FinishSetup());
    const float a = 1, b = 2, c = 3;
    TestSheet sheet;
    sheet.Add(kPropertyGroupFloat, "_A", &a, 1).Add(kPropertyGroupFloat, "_B", &b, 1).Add(kPropertyGroupFloat, "_C", &c, 1);
    const std::vector<GroupCounts> sections = {{0, 0}, {1, 0}, {1, 0}, {1, 0}};

    const DecodedBlob main = Decode(PackMain(params, sheet, m_Empty), sections);
    ASSERT_EQ(main.sections.size(), 4u);
    EXPECT_TRUE(main.sections[0].empty());
    ASSERT_EQ(main.sections[1].size(), 1u);
    EXPECT_EQ(main.sections[1][0].Floats(), std::vector<float>{1});
    EXPECT_TRUE(main.sections[2].empty()) << "per-instance data is not the main thread's";
    EXPECT_TRUE(main.sections[3].empty());

    const DecodedBlob block = Decode(PackBlock(params, sheet), sections);
    ASSERT_EQ(block.sections[2].size(), 1u);
    EXPECT_EQ(block.sections[2][0].Floats(), std::vector<float>{2}) << "per-instance data is packed";
    EXPECT_TRUE(block.sections[3].empty()) << "engine-filled buffers are not";
}

TEST_F(ParameterBlobTest, BuffersAndSamplers)
{
    GpuProgramParameters params;
    params.AddBufferParam("_Local", 0, nullptr, -1, 0);
    params.AddBufferParam("_Global", 1, nullptr, -1, 0);
    params.AddBufferParam("_Nowhere", 2, nullptr, -1, 0);
    params.samplers.push_back(SamplerParameter{3, 0xABCD});
    ASSERT_TRUE(params.FinishSetup());
    const std::uint32_t localHandle = 5, globalHandle = 6;
    TestSheet local;
    local.Add(kPropertyGroupBuffer, "_Local", &localHandle, 1);
    TestSheet global;
    global.Add(kPropertyGroupBuffer, "_Global", &globalHandle, 1);

    ParameterPatchList patches;
    const DecodedBlob main = Decode(PackMain(params, local, global, &patches), {{0, 0}});
    EXPECT_EQ(main.buffers, (std::vector<std::pair<int, std::uint32_t>>{{0, 5}, {1, 6}, {2, 0}}));
    EXPECT_EQ(patches.patches[kPatchBuffers].size(), 2u) << "the global and the missing buffer";
    ASSERT_EQ(main.samplers.size(), 1u);
    EXPECT_EQ(main.samplers[0].samplerState, 0xABCDu);

    const DecodedBlob block = Decode(PackBlock(params, local), {{0, 0}});
    EXPECT_EQ(block.buffers, (std::vector<std::pair<int, std::uint32_t>>{{0, 5}}));
    EXPECT_TRUE(block.samplers.empty()) << "the render-thread writer writes no samplers";
}

TEST_F(ParameterBlobTest, RefusedParametersPackEmptySections)
{
    GpuProgramParameters params;
    params.AddConstantBuffer("Buffer", 16, 0, kConstantBufferOrdinary);
    params.AddValueParam("_TooMany", 0, 100000, kShaderParamFloat, 4, -1, nullptr);
    params.AddTextureParam("_MainTex", 0, -1, kTexDim2D, nullptr);
    EXPECT_FALSE(params.FinishSetup());
    const DecodedBlob main = Decode(PackMain(params, m_Empty, m_Empty), {{0, 0}, {0, 0}});
    EXPECT_TRUE(main.sections[0].empty());
    EXPECT_TRUE(main.textures.empty());
    EXPECT_EQ(main.size, 20u);
}

TEST_F(ParameterBlobTest, TheTextureAndSamplerSectionsApplyToTheDevice)
{
    GpuProgramParameters params;
    params.AddTextureParam("_MainTex", 4, -1, kTexDim2D, nullptr);
    params.samplers.push_back(SamplerParameter{1, 9});
    ASSERT_TRUE(params.FinishSetup());
    TestSheet local;
    local.AddTexture("_MainTex", 31, kTexDim2D);
    const std::vector<std::uint8_t> blob = PackMain(params, local, m_Empty);
    RecordingGfxDevice device;
    const std::uint8_t* textures = blob.data() + 4; // after the empty global section
    const std::uint8_t* buffers = ApplyTextureSection(textures, device, kShaderStageFragment);
    EXPECT_EQ(buffers, textures + 16);
    const std::uint8_t* end = ApplySamplerSection(buffers + 4, device, kShaderStageFragment);
    EXPECT_EQ(end, blob.data() + blob.size());
    ASSERT_EQ(device.boundTextures.size(), 1u);
    EXPECT_EQ(device.boundTextures[0].first, kShaderStageFragment);
    EXPECT_EQ(device.boundTextures[0].second[0].textureID, 31u);
    EXPECT_EQ(device.boundTextures[0].second[0].textureUnit, 4);
    ASSERT_EQ(device.boundSamplers.size(), 1u);
    EXPECT_EQ(device.boundSamplers[0].second[0].samplerState, 9u);

    // Empty sections bind nothing.
    GpuProgramParameters empty;
    ASSERT_TRUE(empty.FinishSetup());
    const std::vector<std::uint8_t> nothing = PackMain(empty, m_Empty, m_Empty);
    ApplyTextureSection(nothing.data() + 4, device, kShaderStageVertex);
    ApplySamplerSection(nothing.data() + 12, device, kShaderStageVertex);
    EXPECT_EQ(device.boundTextures.size(), 1u);
    EXPECT_EQ(device.boundSamplers.size(), 1u);
}
} // namespace
