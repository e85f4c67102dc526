// Display lists whose recorded shader values came from the global sheet or the device's built-ins:
// every call writes that call's values over the recorded ones before its playback. What reached
// the recording device is compared with the values the parameter packer itself gives for the
// sheets and built-ins of that call.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GpuProgramState.h"
#include "Runtime/GfxDevice/Tests/TestPropertyNames.h"
#include "Runtime/GfxDevice/Tests/TestPropertySheet.h"
#include "Runtime/GfxDevice/Threaded/DisplayListPatches.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDisplayList.h"
#include "Runtime/GfxDevice/Threaded/PropertySheetViews.h"
#include "Runtime/GfxDevice/Threaded/Tests/TracedDeviceTest.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The tests hand their sheets to the device as property stores; the view source reads them back.
const ShaderPropertyStore* AsStore(const TestSheet& sheet)
{
    return reinterpret_cast<const ShaderPropertyStore*>(&sheet);
}

ShaderPropertySheetView ViewOfTestSheet(const ShaderPropertyStore& store)
{
    return reinterpret_cast<const TestSheet*>(&store)->View();
}

// The trace device's form of a stage's values: 32-bit words in hex.
std::string Words(const dynamic_array<std::uint8_t>& blob)
{
    std::string text;
    for (std::size_t at = 0; at + 4 <= blob.size(); at += 4)
    {
        std::uint32_t word = 0;
        std::memcpy(&word, blob.data() + at, sizeof(word));
        text += FormatString(at == 0 ? "%08x" : ",%08x", word).c_str();
    }
    return text;
}

class DisplayListPatchTest : public TracedDeviceTest
{
protected:
    void SetUp() override
    {
        SetPropertySheetViewSource(&ViewOfTestSheet);
        TracedDeviceTest::SetUp();
    }
    void TearDown() override
    {
        TracedDeviceTest::TearDown();
        SetPropertySheetViewSource(nullptr);
    }
    // A vertex-stage state for the parameters, with values packed as the caller packs them.
    GpuProgramState State(const GpuProgramParameters& params, const TestSheet& local, const TestSheet& global)
    {
        m_Packed.clear();
        params.PackParameters(local.View(), global.View(), m_Device->GetBuiltinParamValues(), m_Packed, 0, nullptr,
                              nullptr);
        GpuProgramState state;
        state.programs[kShaderStageVertex] = reinterpret_cast<GpuProgram*>(&m_ProgramStandIn);
        state.parameters[kShaderStageVertex] = &params;
        state.values[kShaderStageVertex] = m_Packed.data();
        state.valueSizes[kShaderStageVertex] = m_Packed.size();
        return state;
    }
    // The line the device receives for values packed from these sheets and the current built-ins.
    std::string Expected(const GpuProgramParameters& params, const TestSheet& local, const TestSheet& global)
    {
        dynamic_array<std::uint8_t> blob(kMemTempAlloc);
        params.PackParameters(local.View(), global.View(), m_Device->GetBuiltinParamValues(), blob, 0, nullptr,
                              nullptr);
        return "SetShadersThreadable 0 0 s1:" + Words(blob);
    }
    // A program reading one vector, and a sheet holding (1, 2, 3, 4) under its name.
    static void OneVector(const char* name, GpuProgramParameters& params, TestSheet& sheet)
    {
        params.AddValueParam(name, 0, 0, kShaderParamFloat, 4, -1, nullptr);
        ASSERT_TRUE(params.FinishSetup());
        const Vector4f value(1, 2, 3, 4);
        sheet.Add(kPropertyGroupVector, name, &value, 1);
    }
    GfxDisplayList* Record(const GpuProgramState& state, const TestSheet& local, const TestSheet& global)
    {
        EXPECT_TRUE(m_Device->BeginRecording());
        m_Device->SetShadersMainThread(state, AsStore(local), AsStore(global));
        GfxDisplayList* list = nullptr;
        EXPECT_TRUE(m_Device->EndRecording(&list, AsStore(global)));
        return list;
    }

    TestPropertyNames m_Names;
    dynamic_array<std::uint8_t> m_Packed = dynamic_array<std::uint8_t>(kMemTempAlloc);
    std::uint64_t m_ProgramStandIn = 0;
};

TEST_P(DisplayListPatchTest, EachCallPlaysTheGlobalAndBuiltinValuesOfThatCallAndKeepsTheLocalOnes)
{
    GpuProgramParameters params;
    params.AddValueParam("_Local", 0, 0, kShaderParamFloat, 4, -1, nullptr);
    params.AddValueParam("_Tint", 1, 0, kShaderParamFloat, 4, -1, nullptr);
    params.AddMatrixParam("moxel_MatrixV", 2, 0, kShaderParamFloat, 4, 4, -1, nullptr);
    ASSERT_TRUE(params.FinishSetup());
    Vector4f localValue = Vector4f(1, 2, 3, 4);
    TestSheet local;
    local.Add(kPropertyGroupVector, "_Local", &localValue, 1);
    TestSheet global;
    const Vector4f tint = Vector4f(0.5f, 0.25f, 0, 1);
    global.Add(kPropertyGroupVector, "_Tint", &tint, 1);
    Matrix4x4f& view = m_Device->GetBuiltinParamValues().matrices[GetBuiltinParamIndex(TestPropertyNames::Intern("moxel_MatrixV"))];
    for (int i = 0; i < 16; ++i)
        view.m_Data[i] = static_cast<float>(i);

    GfxDisplayList* list = Record(State(params, local, global), local, global);
    ASSERT_NE(list, nullptr);
    const std::string recorded = Expected(params, local, global);
    EXPECT_EQ(list->GetPatches().patches[kPatchVectors].size(), 1u) << "the local value is not patched";
    EXPECT_EQ(list->GetPatches().patches[kPatchMatrices].size(), 1u);

    // Two calls, queued together in the threaded mode: each plays its own values.
    const TestSheet before = local;
    localValue = Vector4f(9, 9, 9, 9);
    local.Set(0, &localValue);
    TestSheet first;
    const Vector4f tintFirst = Vector4f(7, 6, 5, 4);
    first.Add(kPropertyGroupVector, "_Tint", &tintFirst, 1);
    view.m_Data[3] = 100;
    const std::string expectFirst = Expected(params, before, first);
    list->Call(AsStore(first));
    TestSheet second;
    const Vector4f tintSecond = Vector4f(-1, -2, -3, -4);
    second.Add(kPropertyGroupVector, "_Tint", &tintSecond, 1);
    view.m_Data[3] = 200;
    const std::string expectSecond = Expected(params, before, second);
    list->Call(AsStore(second));

    const std::vector<std::string> expected = {recorded, expectFirst, expectSecond};
    EXPECT_EQ(Calls(), expected);
    EXPECT_NE(expectFirst, expectSecond);
    list->Release();
}

TEST_P(DisplayListPatchTest, ValuesThatChangedShapeOrPlaceAreTakenAsTheSheetHoldsThemNow)
{
    GpuProgramParameters params;
    params.AddValueParam("_Fade", 0, 0, kShaderParamFloat, 1, -1, nullptr);
    params.AddValueParam("_Colors", 1, 4, kShaderParamFloat, 4, -1, nullptr);
    params.AddMatrixParam("_Bones", 2, 2, kShaderParamFloat, 4, 4, -1, nullptr);
    params.AddBufferParam("_Lights", 0, nullptr, -1, -1);
    params.AddTextureParam("_Ramp", 3, 1, kTexDim2D, nullptr);
    ASSERT_TRUE(params.FinishSetup());
    TestSheet empty;
    TestSheet global;
    const float fade = 0.75f;
    const Vector4f colors[4] = {Vector4f(1, 1, 1, 1), Vector4f(2, 2, 2, 2), Vector4f(3, 3, 3, 3), Vector4f(4, 4, 4, 4)};
    Matrix4x4f bones[2];
    for (int i = 0; i < 16; ++i)
        bones[0].m_Data[i] = bones[1].m_Data[i] = static_cast<float>(i + 1);
    const std::uint32_t lights = 77;
    global.Add(kPropertyGroupFloat, "_Fade", &fade, 1)
        .Add(kPropertyGroupVector, "_Colors", colors, 4)
        .Add(kPropertyGroupMatrix, "_Bones", bones, 2)
        .AddTexture("_Ramp", 41, kTexDim2D)
        .Add(kPropertyGroupBuffer, "_Lights", &lights, 1);
    GfxDisplayList* list = Record(State(params, empty, global), empty, global);
    ASSERT_NE(list, nullptr);
    const std::string recorded = Expected(params, empty, global);

    // Now: _Fade is gone, _Colors holds 2 vectors behind a new entry (so at another index), the
    // ramp is another texture and the buffer is gone; the bones are changed, then one is gone.
    const float other = 5;
    const Vector4f extra = Vector4f(8, 8, 8, 8);
    const std::uint32_t rampNow[8] = {42, kTexDim2D, 1, 0, static_cast<std::uint32_t>(-1), 0, 0, 0};
    bones[0].m_Data[15] = 16;
    bones[1].m_Data[0] = -1;
    auto sheetNow = [&](int boneCount) {
        TestSheet sheet;
        sheet.Add(kPropertyGroupFloat, "_Other", &other, 1)
            .Add(kPropertyGroupVector, "_Extra", &extra, 1)
            .Add(kPropertyGroupVector, "_Colors", colors + 2, 2)
            .Add(kPropertyGroupMatrix, "_Bones", bones, boneCount)
            .Add(kPropertyGroupTexture, "_Ramp", rampNow, 1);
        return sheet;
    };
    const TestSheet now = sheetNow(2);
    list->Call(AsStore(now));
    const std::string called = Expected(params, empty, now);
    const std::vector<std::string> expected = {recorded, called};
    EXPECT_EQ(Calls(), expected);
    EXPECT_NE(recorded, called);

    // Read field by field with one bone gone: zeros, the two vectors then zeros, one matrix then
    // the identity, the new texture on its unit and sampler, a buffer of 0.
    const TestSheet shrunk = sheetNow(1);
    const ParameterPatchList& patches = list->GetPatches();
    ASSERT_EQ(patches.texturePatchCount, 1u);
    ASSERT_EQ(patches.bufferPatchCount, 1u);
    ASSERT_EQ(patches.elementTotals[kPatchVectors], 4u);
    std::vector<std::uint8_t> fetched(PatchValueBytes(patches, kPatchVectors));
    FetchPatchValues(patches, kPatchVectors, shrunk.View(), m_Device->GetBuiltinParamValues(), fetched.data());
    const float expectVectors[16] = {3, 3, 3, 3, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(fetched.data(), expectVectors, sizeof(expectVectors)), 0);
    fetched.assign(PatchValueBytes(patches, kPatchMatrices), 0xFF);
    FetchPatchValues(patches, kPatchMatrices, shrunk.View(), m_Device->GetBuiltinParamValues(), fetched.data());
    const Matrix4x4f* matrices = reinterpret_cast<const Matrix4x4f*>(fetched.data());
    EXPECT_EQ(matrices[0].m_Data[15], 16.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(matrices[1].m_Data[i], i % 5 == 0 ? 1.0f : 0.0f) << "a missing matrix is the identity";
    TextureBinding ramp{};
    FetchPatchValues(patches, kPatchTextures, shrunk.View(), m_Device->GetBuiltinParamValues(),
                     reinterpret_cast<std::uint8_t*>(&ramp));
    EXPECT_EQ(ramp.textureUnit, 3);
    EXPECT_EQ(ramp.samplerIndex, 1);
    EXPECT_EQ(ramp.textureID, 42u);
    std::uint32_t buffer = 1;
    FetchPatchValues(patches, kPatchBuffers, shrunk.View(), m_Device->GetBuiltinParamValues(),
                     reinterpret_cast<std::uint8_t*>(&buffer));
    EXPECT_EQ(buffer, 0u);
    list->Release();
}

TEST_P(DisplayListPatchTest, AListWithoutPatchesCarriesOnlyItsPointerAndAShaderBindingIsKept)
{
    GpuProgramParameters params;
    TestSheet local;
    OneVector("_Local", params, local);
    TestSheet global;
    GfxDisplayList* list = Record(State(params, local, global), local, global);
    ASSERT_NE(list, nullptr) << "a recording that binds shaders is kept";
    for (const dynamic_array<ParameterPatch>& kind : list->GetPatches().patches)
        EXPECT_TRUE(kind.empty());
    EXPECT_TRUE(m_Device->IsShaderActive(kShaderStageVertex));
    EXPECT_FALSE(m_Device->IsShaderActive(kShaderStageFragment));
    list->Call(AsStore(global));
    const std::string line = Expected(params, local, global);
    const std::vector<std::string> expected = {line, line};
    EXPECT_EQ(Calls(), expected);
    list->Release();
}

TEST_P(DisplayListPatchTest, WithoutAWayToReadTheSheetsARecordingThatBindsParametersIsNotKept)
{
    GpuProgramParameters params;
    TestSheet empty;
    TestSheet global;
    OneVector("_Tint", params, global);
    const GpuProgramState state = State(params, empty, global);
    SetPropertySheetViewSource(nullptr);
    ASSERT_TRUE(m_Device->BeginRecording());
    m_Device->SetShadersMainThread(state, AsStore(empty), AsStore(global));
    GfxDisplayList* list = nullptr;
    EXPECT_FALSE(m_Device->EndRecording(&list, AsStore(global)));
    EXPECT_EQ(list, nullptr);
    const std::vector<std::string> expected = {Expected(params, empty, global)};
    EXPECT_EQ(Calls(), expected) << "the recording is played once";
}

TEST_P(DisplayListPatchTest, PatchedValuesLargerThanHalfTheRingPlayEachCallsValuesAndKeepTheWorkerInStep)
{
    // 70 program arrays of 1,000 matrices, all read from one global entry (a sheet entry holds at
    // most 1,023 values): 4.5 MB of patched matrices in one item, more than half of the 8 MiB ring.
    constexpr int kArrays = 70;
    constexpr int kBones = 1000;
    GpuProgramParameters params;
    for (int i = 0; i < kArrays; ++i)
        params.AddMatrixParam("_Bones", i * kBones, kBones, kShaderParamFloat, 4, 4, -1, nullptr);
    ASSERT_TRUE(params.FinishSetup());
    std::vector<Matrix4x4f> bones(kBones);
    auto sheetOf = [&bones](float mark) {
        for (Matrix4x4f& bone : bones)
            bone.m_Data[7] = mark;
        TestSheet sheet;
        sheet.Add(kPropertyGroupMatrix, "_Bones", bones.data(), kBones);
        return sheet;
    };
    TestSheet empty;
    const TestSheet recordedSheet = sheetOf(1);
    GfxDisplayList* list = Record(State(params, empty, recordedSheet), empty, recordedSheet);
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->GetLargestPatchItem(), 4u * 1024 * 1024);
    const std::string recorded = Expected(params, empty, recordedSheet);
    const TestSheet first = sheetOf(2);
    const TestSheet second = sheetOf(3);
    list->Call(AsStore(first));
    list->Call(AsStore(second));
    m_Device->SetViewport(RectInt{1, 2, 3, 4});
    const std::vector<std::string> calls = Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_TRUE(calls[0] == recorded);
    EXPECT_TRUE(calls[1] == Expected(params, empty, first));
    EXPECT_TRUE(calls[2] == Expected(params, empty, second));
    EXPECT_EQ(calls[3], "SetViewport 1 2 3 4") << "the commands after the calls still read in step";
    EXPECT_TRUE(m_Device->IsValidState());
    list->Release();
}

INSTANTIATE_TEST_SUITE_P(Modes, DisplayListPatchTest, testing::Values(kThreaded, kClientOnCallingThread));
} // namespace
