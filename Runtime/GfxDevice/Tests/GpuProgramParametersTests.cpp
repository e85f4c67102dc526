#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Tests/TestPropertyNames.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class GpuProgramParametersTest : public testing::Test
{
protected:
    TestPropertyNames m_Names;
    GpuProgramParameters m_Params;
};

TEST_F(GpuProgramParametersTest, ValuesAreGroupedIntoFloatsVectorsAndMatrices)
{
    m_Params.AddValueParam("_Tint", 0, 0, kShaderParamFloat, 3, -1, nullptr);
    m_Params.AddValueParam("_Cutoff", 1, 0, kShaderParamFloat, 1, -1, nullptr);
    m_Params.AddMatrixParam("_Bones", 2, 0, kShaderParamFloat, 4, 4, -1, nullptr);
    m_Params.AddValueParam("_Weights", 3, 8, kShaderParamFloat, 1, -1, nullptr);
    ASSERT_TRUE(m_Params.FinishSetup());
    EXPECT_EQ(m_Params.GetFloatCount(), 2u);
    EXPECT_EQ(m_Params.GetVectorCount(), 1u);
    EXPECT_EQ(m_Params.GetMatrixCount(), 1u);
    const dynamic_array<ValueParameter>& values = m_Params.GetValueParams();
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0].columnCount, 1);
    EXPECT_EQ(values[1].columnCount, 1);
    EXPECT_EQ(values[2].nameID, TestPropertyNames::Intern("_Tint"));
    EXPECT_EQ(values[3].nameID, TestPropertyNames::Intern("_Bones"));
    EXPECT_EQ(values[3].flags, kValueParamMatrix);
    // Floats 8 + 36, the vector 20, the matrix 68, the terminator 4; empty texture, buffer and
    // sampler sections 4 each.
    EXPECT_EQ(m_Params.GetParameterBlockSize(), 148u);
}

TEST_F(GpuProgramParametersTest, AnEmptyProgramNeedsSixteenBytes)
{
    ASSERT_TRUE(m_Params.FinishSetup());
    EXPECT_EQ(m_Params.GetParameterBlockSize(), 16u);
}

TEST_F(GpuProgramParametersTest, TheBlockSizeCountsEverySection)
{
    const int buffer = m_Params.AddConstantBuffer("PerMaterial", 48, 0, kConstantBufferOrdinary);
    m_Params.AddValueParam("_Color", 0, 0, kShaderParamFloat, 4, buffer, nullptr);
    m_Params.AddValueParam("_Gloss", 16, 0, kShaderParamFloat, 1, buffer, nullptr);
    m_Params.AddTextureParam("_MainTex", 0, -1, kTexDim2D, nullptr);
    m_Params.AddTextureParam("_Cube", 1, 0, kTexDimCube, nullptr);
    m_Params.AddBufferParam("_Data", 3, nullptr, -1, 0);
    m_Params.samplers.push_back(SamplerParameter{0, 0x1234});
    ASSERT_TRUE(m_Params.FinishSetup());
    const ConstantBufferInfo& info = m_Params.GetConstantBuffers()[0];
    EXPECT_EQ(info.floatCount, 1u);
    EXPECT_EQ(info.vectorCount, 1u);
    EXPECT_EQ(info.matrixCount, 0u);
    EXPECT_EQ(info.values[0].nameID, TestPropertyNames::Intern("_Gloss"));
    // Global 4; buffer 8 + 20 + 4; textures 4 + 24; buffers 4 + 20; samplers 4 + 8.
    EXPECT_EQ(m_Params.GetParameterBlockSize(), 4u + 32u + 28u + 24u + 12u);
    EXPECT_EQ(m_Params.FindTextureParam(TestPropertyNames::Intern("_Cube"), kTexDimCube),
              &m_Params.GetTextureParams()[1]);
    EXPECT_EQ(m_Params.FindTextureParam(TestPropertyNames::Intern("_Cube"), kTexDim2D), nullptr);
}

TEST_F(GpuProgramParametersTest, PerDrawMatricesRecordWhereTheProgramWantsThem)
{
    m_Params.AddMatrixParam("moxel_ObjectToWorld", 4, 0, kShaderParamFloat, 4, 4, -1, nullptr);
    EXPECT_TRUE(m_Params.GetValueParams().empty()) << "object-to-world never enters a value list";
    EXPECT_EQ(m_Params.GetPerDrawMatrix(kPerDrawMatrixObjectToWorld).index, 4);

    m_Params.AddMatrixParam("moxel_ObjectToWorld", 9, 0, kShaderParamFloat, 4, 4, -1,
                            kValueParamMatrix | kValueParamMatrixAsVectorArray, nullptr);
    EXPECT_EQ(m_Params.GetPerDrawMatrix(kPerDrawMatrixObjectToWorld).index, 9);
    EXPECT_EQ(m_Params.GetPerDrawMatrix(kPerDrawMatrixObjectToWorld).declaredAsVectorArray, 1);
    EXPECT_EQ(m_Params.GetPerDrawMatrixExtra(kPerDrawMatrixObjectToWorld, 0).index, 4);
    EXPECT_EQ(m_Params.GetPerDrawMatrixExtra(kPerDrawMatrixObjectToWorld, 1).index, -1);

    PropertyNameSet names;
    m_Params.AddMatrixParam("moxel_MatrixV", 2, 0, kShaderParamFloat, 4, 4, -1, &names);
    EXPECT_EQ(m_Params.GetPerDrawMatrix(kPerDrawMatrixView).index, 2);
    ASSERT_EQ(m_Params.GetValueParams().size(), 1u) << "the view matrix is also a value parameter";
    EXPECT_EQ(m_Params.GetValueParams()[0].nameID, TestPropertyNames::Intern("moxel_MatrixV"));
    EXPECT_TRUE(names.GetNames().empty()) << "built-in names stay out of the name set";
    EXPECT_EQ(m_Params.GetPerDrawMatrix(kPerDrawMatrixProjection).index, -1);
}

TEST_F(GpuProgramParametersTest, AMatrixDeclaredSixTimesKeepsItsFirstFourEarlierPlacesAndTheLatest)
{
    for (int index = 10; index < 16; ++index)
        m_Params.AddMatrixParam("moxel_WorldToObject", index, 0, kShaderParamFloat, 4, 4, -1, nullptr);
    EXPECT_EQ(m_Params.GetPerDrawMatrix(kPerDrawMatrixWorldToObject).index, 15);
    for (int i = 0; i < kPerDrawMatrixExtraLocations; ++i)
        EXPECT_EQ(m_Params.GetPerDrawMatrixExtra(kPerDrawMatrixWorldToObject, i).index, 10 + i);
}

TEST_F(GpuProgramParametersTest, ConstantBufferKeysComparePairsBeyondSixteenBits)
{
    const int a = m_Params.AddConstantBuffer("PerDraw", 64, 0, kConstantBufferOrdinary);
    m_Params.AddMatrixParam("moxel_MatrixVP", 0, 0, kShaderParamFloat, 4, 4, a, nullptr);
    const PerDrawMatrixSlot& slot = m_Params.GetPerDrawMatrix(kPerDrawMatrixViewProjection);
    EXPECT_EQ(slot.key.size, 64);
    EXPECT_EQ(slot.key.nameID, TestPropertyNames::Intern("PerDraw"));

    const ConstantBufferKey low{64, 7};
    // Packed as (size << 16) | id, these two would collide: 64 << 16 | 0x10007 == 65 << 16 | 7.
    const ConstantBufferKey high{64, 7 + 0x10000};
    const ConstantBufferKey other{65, 7};
    EXPECT_FALSE(low == high);
    EXPECT_FALSE(low == other);
    EXPECT_FALSE(high == other);
    EXPECT_TRUE(low == (ConstantBufferKey{64, 7}));
}

TEST_F(GpuProgramParametersTest, ArraysBeyondWhatBlobEntriesCountAreRejected)
{
    m_Params.AddValueParam("_Huge", 0, 70000, kShaderParamFloat, 4, -1, nullptr);
    LogCapture log;
    EXPECT_FALSE(m_Params.FinishSetup());
    EXPECT_FALSE(m_Params.IsValid());
    EXPECT_EQ(m_Params.GetParameterBlockSize(), 0u);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("70000 elements"), std::string::npos) << log.Entries()[0].message;

    GpuProgramParameters largest;
    largest.AddValueParam("_Largest", 0, kMaxValueParameterArraySize, kShaderParamFloat, 1, -1, nullptr);
    EXPECT_TRUE(largest.FinishSetup());
    EXPECT_EQ(largest.GetParameterBlockSize(), 4u + 4u * 0xFFFF + 4u + 12u);
}

TEST_F(GpuProgramParametersTest, AMemberOfAMissingConstantBufferIsRefused)
{
    LogCapture log;
    m_Params.AddValueParam("_Lost", 0, 0, kShaderParamFloat, 4, 3, nullptr);
    EXPECT_TRUE(m_Params.GetValueParams().empty());
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST_F(GpuProgramParametersTest, TheNameSetStaysSortedAcrossThreads)
{
    PropertyNameSet names;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&names, t] {
            for (int i = 0; i < 50; ++i)
                names.Insert((i * 7 + t * 13) % 97);
        });
    for (std::thread& thread : threads)
        thread.join();
    names.Insert(-1);
    std::set<int> expected{-1};
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 50; ++i)
            expected.insert((i * 7 + t * 13) % 97);
    const dynamic_array<int>& ids = names.GetNames();
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), std::vector<int>(expected.begin(), expected.end()));

    // Through the add operations, -1 is inserted but tagged built-in ids are not.
    PropertyNameSet added;
    GpuProgramParameters params;
    SetShaderPropertyNameInterner(nullptr);
    params.AddTextureParam("_Unnamed", 0, -1, kTexDim2D, &added);
    SetShaderPropertyNameInterner(&TestPropertyNames::Intern);
    params.AddTextureParam("moxel_Lightmap", 1, -1, kTexDim2D, &added);
    params.AddUAVParam("_Output", 0, 0, &added);
    ASSERT_EQ(added.GetNames().size(), 2u);
    EXPECT_EQ(added.GetNames()[0], -1);
    EXPECT_EQ(added.GetNames()[1], TestPropertyNames::Intern("_Output"));
}

TEST_F(GpuProgramParametersTest, TheValueCacheStartsAsNaN)
{
    m_Params.AddValueParam("_Alpha", 0, 0, kShaderParamFloat, 1, -1, nullptr);
    m_Params.AddMatrixParam("_Pair", 1, 2, kShaderParamFloat, 4, 4, -1, nullptr);
    ASSERT_TRUE(m_Params.FinishSetup());
    GpuProgramValueCache cache;
    ASSERT_TRUE(InitParameterValueCache(cache, m_Params));
    ASSERT_EQ(cache.offsets.size(), 2u);
    EXPECT_EQ(cache.offsets[0], 0u);
    EXPECT_EQ(cache.offsets[1], 1u);
    ASSERT_EQ(cache.values.size(), 33u);
    for (float value : cache.values)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        EXPECT_EQ(bits, 0x7FC00000u);
    }
}

TEST_F(GpuProgramParametersTest, CreationHandsTheObjectToTheCaller)
{
    CreateGpuProgramOutput output;
    GpuProgramParameters* params = CreateGpuProgramParameters(output);
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(output.parameters, params);
    MOXEL_DELETE(params, kMemGfxDevice);
}
} // namespace
