// A run-time pass state filled from a stored state: fixed and named values, separate blending,
// the shadow-caster offsets, the stencil reference's used property and the key-0 state objects.

#include <gtest/gtest.h>

#include <memory>

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/PassStateFromSerialized.h"
#include "Runtime/Shaders/SerializedShaderState.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/NullDeviceFixture.h"

namespace
{
using shadertest::NameID;

typedef shadertest::NullDeviceTest PassStateFromSerializedTest;

TEST_F(PassStateFromSerializedTest, ValuesKeepTheirFixedNumberOrTheirPropertyName)
{
    SerializedShaderState stored;
    stored.zTest.val = 4.0f;
    stored.zTest.name.index = NameID("_StoredZTest");
    stored.culling.val = 1.0f;
    stored.stencilOpBack.comp.val = 3.0f;
    stored.rtBlend[0].colMask.val = 7.0f;
    stored.rtBlend[2].srcBlend.val = 6.0f;
    stored.gpuProgramID = 12;
    for (bool separate : {false, true})
    {
        stored.rtSeparateBlend = separate;
        PassState state;
        state.rtBlend[2].srcBlend.value = 9.0f;
        BuildPassStateFromSerialized(state, stored, nullptr, nullptr);
        EXPECT_EQ(state.zTest.value, 0.0f);
        EXPECT_EQ(state.zTest.name, NameID("_StoredZTest"));
        EXPECT_EQ(state.culling.value, 1.0f);
        EXPECT_EQ(state.culling.name, -1);
        EXPECT_EQ(state.stencilOpBack.comp.value, 3.0f);
        EXPECT_EQ(state.rtBlend[0].colMask.value, 7.0f);
        EXPECT_EQ(state.rtBlend[2].srcBlend.value, separate ? 6.0f : 9.0f);
        EXPECT_EQ(state.rtSeparateBlend, separate);
        EXPECT_EQ(state.gpuProgramID, 12);
        PassStateObjects objects;
        ASSERT_TRUE(state.GetStateObjects(0, objects));
        EXPECT_NE(objects.blend, nullptr);
    }
}

TEST_F(PassStateFromSerializedTest, ShadowCastersDropTheirFixedUnitOffsets)
{
    struct Case
    {
        const char* lightMode;
        float units, factor;
        bool namedUnits;
        float expectedUnits, expectedFactor;
    };
    const Case cases[] = {
        {"ShadowCaster", 1.0f, 1.0f, false, 0.0f, 0.0f}, {"SHADOWCASTER", 1.0f, 1.0f, false, 0.0f, 0.0f},
        {"ShadowCaster", 1.0f, 2.0f, false, 1.0f, 2.0f}, {"ShadowCaster", 1.0f, 1.0f, true, 0.0f, 1.0f},
        {"ForwardBase", 1.0f, 1.0f, false, 1.0f, 1.0f},  {nullptr, 1.0f, 1.0f, false, 1.0f, 1.0f},
    };
    for (const Case& test : cases)
    {
        SerializedShaderState stored;
        if (test.lightMode != nullptr)
            stored.m_Tags.tags.push_back(
                {kShaderTagLightMode, ShaderTagNameToID(core::string(test.lightMode))});
        stored.offsetUnits.val = test.units;
        stored.offsetFactor.val = test.factor;
        if (test.namedUnits)
            stored.offsetUnits.name.index = NameID("_ShadowBias");
        PassState state;
        BuildPassStateFromSerialized(state, stored, nullptr, nullptr);
        EXPECT_EQ(state.offsetUnits.value, test.expectedUnits);
        EXPECT_EQ(state.offsetFactor.value, test.expectedFactor);
    }
}

TEST_F(PassStateFromSerializedTest, APropertyStencilReferenceIsAUsedPropertyOnce)
{
    PropertyNameSet used;
    SerializedShaderState stored;
    stored.stencilRef.name.index = NameID("_StencilRefProp");
    for (int pass = 0; pass < 2; ++pass)
    {
        PassState state;
        BuildPassStateFromSerialized(state, stored, &used, nullptr);
    }
    ASSERT_EQ(used.GetNames().size(), 1u);
    EXPECT_EQ(used.GetNames()[0], NameID("_StencilRefProp"));
    stored.stencilRef.name.index = NameID("_Time");
    PassState state;
    BuildPassStateFromSerialized(state, stored, &used, nullptr);
    EXPECT_EQ(used.GetNames().size(), 1u);
}
} // namespace
