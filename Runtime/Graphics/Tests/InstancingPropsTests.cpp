// InstancingProps: the instance capacity and built-in flags from a pass's instancing buffers, the
// 1023 cap, the entries of instanced and other properties, property-block compatibility and the
// quantised LOD fade, and the cached instancing support of the device.

#include <gtest/gtest.h>

#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/Tests/GLProgramTestSupport.h"
#include "Runtime/Graphics/InstancingProps.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"

namespace
{
class InstancingPropsTest : public testing::Test
{
protected:
    void SetUp() override { SetShaderPropertyNameInterner(&InternTestName); }
    void TearDown() override { SetShaderPropertyNameInterner(nullptr); }

    // An instancing buffer with the given arrays, plus a plain float "_Plain" and an ordinary
    // buffer holding "_Shared".
    void Build(GpuProgramParameters& program, int colorArray, int matrixArray, int fadeArray)
    {
        const int instanced = program.AddConstantBuffer("InstancingBuffer", 4096, 0, kConstantBufferInstancing);
        program.AddValueParam("_Color", 0, colorArray, kShaderParamFloat, 4, instanced, nullptr);
        program.AddMatrixParam("moxel_ObjectToWorldArray", 16, matrixArray, kShaderParamFloat, 4, 4, instanced, nullptr);
        if (fadeArray != 0)
            program.AddValueParam("moxel_LODFadeArray", 32, fadeArray, kShaderParamFloat, 1, instanced, nullptr);
        program.AddValueParam("_Scale", 48, colorArray, kShaderParamFloat, 1, instanced, nullptr);
        const int ordinary = program.AddConstantBuffer("Ordinary", 64, 1, kConstantBufferOrdinary);
        program.AddValueParam("_Shared", 0, 0, kShaderParamFloat, 4, ordinary, nullptr);
        program.AddValueParam("_Color", 16, 0, kShaderParamFloat, 4, ordinary, nullptr);
        program.AddValueParam("_Plain", 0, 0, kShaderParamFloat, 1, -1, nullptr);
        ASSERT_TRUE(program.FinishSetup());
    }
};

TEST_F(InstancingPropsTest, TheSmallestArrayGivesTheCapacityAndBuiltinsSetTheirFlags)
{
    GpuProgramParameters vertex;
    Build(vertex, 500, 250, 0);
    GpuProgramParameters fragment;
    Build(fragment, 500, 500, 400);
    const GpuProgramParameters* programs[kInstancingStageCount] = {&vertex, &fragment};
    InstancingProps props;
    props.Init(programs);
    EXPECT_EQ(props.maxInstanceCount, 250u);
    EXPECT_EQ(props.builtinFlags, kInstancingObjectToWorld | kInstancingLODFade);
    EXPECT_EQ(props.instancedPropertyCount, 4u);
    EXPECT_EQ(props.bytesPerInstance, 64u + 4 + 16 + 4);
    ASSERT_NE(props.FindEntry(InternTestName("_Color")), nullptr);
    EXPECT_EQ(props.FindEntry(InternTestName("_Color"))->type, kInstancedVectorArray);
    EXPECT_EQ(props.FindEntry(InternTestName("_Scale"))->type, kInstancedFloatArray);
    EXPECT_EQ(props.FindEntry(InternTestName("_Shared"))->type, kInstancedNotInBuffer);
    EXPECT_EQ(props.FindEntry(InternTestName("_Plain"))->type, kInstancedNotInBuffer);
    EXPECT_EQ(props.FindEntry(InternTestName("_Missing")), nullptr);
    for (std::size_t i = 1; i < props.entries.size(); ++i)
        EXPECT_LT(props.entries[i - 1].nameID, props.entries[i].nameID);
}

// The owner's cache of its applied pass: the same programs keep the layout and the material
// properties the owner set; other programs rebuild it (the material properties kept), and after a
// Reset the same programs rebuild it again.
TEST_F(InstancingPropsTest, TheSameProgramsKeepTheLayoutAndOtherProgramsRebuildIt)
{
    GpuProgramParameters first;
    Build(first, 500, 250, 0);
    GpuProgramParameters second;
    Build(second, 100, 100, 100);
    const GpuProgramParameters* firstPass[kInstancingStageCount] = {&first};
    const GpuProgramParameters* secondPass[kInstancingStageCount] = {nullptr, &second};
    ShaderPropertyStore material(kMemTempAlloc);
    InstancingProps props;
    props.InitIfChanged(firstPass);
    EXPECT_EQ(props.maxInstanceCount, 250u);
    props.materialProperties = &material;
    props.InitIfChanged(firstPass);
    EXPECT_EQ(props.maxInstanceCount, 250u);
    EXPECT_EQ(props.materialProperties, &material);

    props.InitIfChanged(secondPass);
    EXPECT_EQ(props.maxInstanceCount, 100u);
    EXPECT_EQ(props.builtinFlags, kInstancingObjectToWorld | kInstancingLODFade);
    EXPECT_EQ(props.materialProperties, &material) << "the owner's material stays";

    props.Reset();
    props.InitIfChanged(secondPass);
    EXPECT_EQ(props.maxInstanceCount, 100u) << "a reset forgets the programs";
}

TEST_F(InstancingPropsTest, CapacitiesAboveTheArrayLimitAreCappedAndPassesWithoutABufferAreNotInstanced)
{
    GpuProgramParameters large;
    Build(large, 4000, 2000, 0);
    const GpuProgramParameters* programs[kInstancingStageCount] = {&large};
    InstancingProps props;
    props.Init(programs);
    EXPECT_EQ(props.maxInstanceCount, kMaxInstanceCount);

    GpuProgramParameters plain;
    plain.AddValueParam("_Plain", 0, 0, kShaderParamFloat, 1, -1, nullptr);
    ASSERT_TRUE(plain.FinishSetup());
    const GpuProgramParameters* none[kInstancingStageCount] = {&plain};
    props.Init(none);
    EXPECT_EQ(props.maxInstanceCount, 0u);
    EXPECT_TRUE(props.entries.empty());
}

TEST_F(InstancingPropsTest, PropertyBlocksAreCompatibleOnlyWithPlainValuesOfTheInstancedKind)
{
    GpuProgramParameters program;
    Build(program, 100, 100, 0);
    const GpuProgramParameters* programs[kInstancingStageCount] = {&program};
    InstancingProps props;
    props.Init(programs);

    ShaderPropertyStore empty(kMemDefault);
    EXPECT_TRUE(props.IsPropertyBlockCompatible(empty));
    ShaderPropertyStore colors(kMemDefault);
    colors.SetVector(InternTestName("_Color"), Vector4f(1, 0, 0, 1), 0);
    colors.SetFloat(InternTestName("_Unused"), 0, 2.0f);
    EXPECT_TRUE(props.IsPropertyBlockCompatible(colors));
    ShaderPropertyStore wrongKind(kMemDefault);
    wrongKind.SetFloat(InternTestName("_Color"), 0, 1.0f);
    EXPECT_FALSE(props.IsPropertyBlockCompatible(wrongKind));
    ShaderPropertyStore notInstanced(kMemDefault);
    notInstanced.SetVector(InternTestName("_Shared"), Vector4f(1, 1, 1, 1), 0);
    EXPECT_FALSE(props.IsPropertyBlockCompatible(notInstanced));
    ShaderPropertyStore texture(kMemDefault);
    texture.AddTextureProperty(FastTexturePropertyName(InternTestName("_MainTex")));
    EXPECT_FALSE(props.IsPropertyBlockCompatible(texture));
    ShaderPropertyStore array(kMemDefault);
    array.AddProperty(InternTestName("_Scale"), kShaderPropFloat, 3);
    EXPECT_FALSE(props.IsPropertyBlockCompatible(array));
}

TEST_F(InstancingPropsTest, LODFadeIsQuantisedToSixteenthsWhenPositive)
{
    EXPECT_FLOAT_EQ(QuantizeLODFade(0.99f), 15.0f / 16.0f);
    EXPECT_FLOAT_EQ(QuantizeLODFade(0.5f), 8.0f / 16.0f);
    EXPECT_FLOAT_EQ(QuantizeLODFade(1.0f), 15.0f / 16.0f);
    EXPECT_FLOAT_EQ(QuantizeLODFade(-0.3f), 0.3f);
    EXPECT_FLOAT_EQ(QuantizeLODFade(0.0f), 0.0f);
}
} // namespace

namespace
{
// The start-up hook caches the instancing bit of each device's capabilities when they are
// initialised, and the clean-up removes it.
TEST(InstancingSupportTest, TheCapabilitiesEventCachesTheInstancingBitUntilCleanup)
{
    GraphicsCaps& caps = *GetGraphicsCaps();
    const std::uint32_t savedFeatures = caps.shaderFeatureBits;
    ExecuteRuntimeInitializations();
    caps.shaderFeatureBits = savedFeatures | kShaderFeatureInstancing;
    GetGlobalCallbackLists().graphicsCapsInitialized.Invoke();
    EXPECT_TRUE(IsGPUInstancingSupported());
    caps.shaderFeatureBits = savedFeatures & ~kShaderFeatureInstancing;
    GetGlobalCallbackLists().graphicsCapsInitialized.Invoke();
    EXPECT_FALSE(IsGPUInstancingSupported()) << "a device without instancing";

    caps.shaderFeatureBits = savedFeatures | kShaderFeatureInstancing;
    GetGlobalCallbackLists().graphicsCapsInitialized.Invoke();
    // The clean-up also frees the capabilities; the next access makes fresh ones.
    ExecuteRuntimeCleanups();
    EXPECT_FALSE(IsGPUInstancingSupported()) << "cleared at clean-up";
    GraphicsCaps& fresh = *GetGraphicsCaps();
    fresh.shaderFeatureBits |= kShaderFeatureInstancing;
    GetGlobalCallbackLists().graphicsCapsInitialized.Invoke();
    EXPECT_FALSE(IsGPUInstancingSupported()) << "the hook is gone";
    fresh.shaderFeatureBits &= ~kShaderFeatureInstancing;
}
} // namespace
