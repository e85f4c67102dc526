// Pass render state: values turned into device descriptions with their ranges, named values looked
// up locally, globally and among the built-ins, stencil faces by cull mode, the render-state key,
// referenced properties and the state-object cache under concurrent readers.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderSubProgram.h"
#include "Runtime/Shaders/Tests/NullDeviceFixture.h"

namespace
{
using shadertest::NameID;

class PassStateTest : public shadertest::NullDeviceTest
{
protected:
    ShaderPropertyStore m_Local{kMemShader};
    ShaderPropertyStore m_Global{kMemShader};
};

TEST_F(PassStateTest, ValuesAreClampedAndNonFiniteOnesTakeTheDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float zTest, culling, colMask, srcBlend, offsetUnits, zWrite;
        int depthFunc, cullMode, writeMask, src, depthBias, depthWrite;
    };
    const Case cases[] = {
        {12.7f, -1.0f, 15.9f, 3.9f, -3.7f, 0.0f, 8, 0, 15, 3, -3, 0},
        {nan, nan, nan, nan, nan, nan, 2, 2, 15, 1, 0, 1},
        {inf, -inf, -inf, inf, inf, 0.5f, 2, 2, 15, 1, 0, 1},
        {-0.5f, 1.5f, 7.2f, 10.5f, 1e20f, 2.0f, 0, 1, 7, 10, 2147483520, 1},
    };
    for (const Case& test : cases)
    {
        PassState state;
        state.zTest.value = test.zTest;
        state.culling.value = test.culling;
        state.rtBlend[0].colMask.value = test.colMask;
        state.rtBlend[0].srcBlend.value = test.srcBlend;
        state.offsetUnits.value = test.offsetUnits;
        state.zWrite.value = test.zWrite;
        GfxDepthState depth;
        GfxRasterState raster;
        GfxBlendState blend;
        state.ResolveDepthDesc(nullptr, nullptr, depth);
        state.ResolveRasterDesc(nullptr, nullptr, raster);
        state.ResolveBlendDesc(nullptr, nullptr, blend);
        EXPECT_EQ(depth.depthFunc, test.depthFunc) << test.zTest;
        EXPECT_EQ(raster.cullMode, test.cullMode) << test.culling;
        EXPECT_EQ(blend.renderTargets[0].writeMask, test.writeMask) << test.colMask;
        EXPECT_EQ(blend.renderTargets[0].srcBlend, test.src) << test.srcBlend;
        EXPECT_EQ(raster.depthBias, test.depthBias) << test.offsetUnits;
        EXPECT_EQ(depth.depthWrite, test.depthWrite) << test.zWrite;
    }
}

TEST_F(PassStateTest, OnlyTheFirstTargetIsResolvedWithoutSeparateBlending)
{
    PassState state;
    state.rtBlend[3].srcBlend.value = 5.0f;
    for (bool separate : {false, true})
    {
        state.rtSeparateBlend = separate;
        GfxBlendState blend;
        state.ResolveBlendDesc(nullptr, nullptr, blend);
        const GfxBlendTargetState& target = blend.renderTargets[3];
        EXPECT_EQ(target.writeMask, separate ? 0 : 15);
        EXPECT_EQ(target.srcBlend, separate ? 5 : 1);
        EXPECT_EQ(target.srcBlendAlpha, separate ? 0 : 1);
        EXPECT_EQ(target.dstBlend, 0);
        EXPECT_EQ(target.spare, 0);
        EXPECT_EQ(blend.flags & 1u, separate ? 1u : 0u);
    }
}

TEST_F(PassStateTest, NamedValuesComeFromLocalThenGlobalThenBuiltins)
{
    const int zTest = NameID("_PassZTest");
    PassState state;
    state.zTest.name = zTest;
    GfxDepthState depth;
    state.ResolveDepthDesc(&m_Local, &m_Global, depth);
    EXPECT_EQ(depth.depthFunc, 0); // found nowhere: 0
    m_Global.SetFloat(zTest, 0, 6.0f);
    state.ResolveDepthDesc(&m_Local, &m_Global, depth);
    EXPECT_EQ(depth.depthFunc, 6);
    m_Local.SetFloat(zTest, 0, 4.0f);
    state.ResolveDepthDesc(&m_Local, &m_Global, depth);
    EXPECT_EQ(depth.depthFunc, 4);

    // A built-in vector answers with its first component; an index past the table is not found.
    m_Device->GetBuiltinParamValues().vectors[73] = Vector4f(3.0f, 9.0f, 9.0f, 9.0f);
    state.zTest.name = NameID("_Time");
    state.ResolveDepthDesc(&m_Local, &m_Global, depth);
    EXPECT_EQ(depth.depthFunc, 3);
    state.zTest.name = static_cast<int>(0x40000000u | 5000u);
    state.ResolveDepthDesc(&m_Local, &m_Global, depth);
    EXPECT_EQ(depth.depthFunc, 0);
}

TEST_F(PassStateTest, TheTwoSidedStencilBlockFollowsTheCullMode)
{
    struct Case
    {
        float culling;
        bool frontFromTwoSided, backFromTwoSided;
    };
    for (const Case& test : {Case{1.0f, false, true}, Case{0.0f, true, true}, Case{2.0f, true, false}})
    {
        PassState state;
        state.culling.value = test.culling;
        state.stencilOp.comp.value = 3.0f;
        state.stencilOp.pass.value = 2.0f;
        state.stencilOpBack.fail.value = 9.0f; // clamped to 7 where it is used
        GfxStencilState stencil;
        state.ResolveStencilDesc(nullptr, nullptr, stencil);
        EXPECT_EQ(stencil.enabled, 1);
        EXPECT_EQ(stencil.front.func, test.frontFromTwoSided ? 3 : 8);
        EXPECT_EQ(stencil.front.passOp, test.frontFromTwoSided ? 2 : 0);
        EXPECT_EQ(stencil.back.func, test.backFromTwoSided ? 3 : 8);
        EXPECT_EQ(stencil.back.passOp, test.backFromTwoSided ? 2 : 0);
        EXPECT_EQ(stencil.back.failOp, test.backFromTwoSided ? 0 : 7);
    }
    PassState plain;
    plain.stencilReadMask.value = 300.0f;
    plain.stencilWriteMask.value = 15.0f;
    GfxStencilState stencil;
    plain.ResolveStencilDesc(nullptr, nullptr, stencil);
    EXPECT_EQ(stencil.enabled, 0);
    EXPECT_EQ(stencil.readMask, 255);
    EXPECT_EQ(stencil.writeMask, 15);
    EXPECT_EQ(stencil.front.func, 8);
}

TEST_F(PassStateTest, StateKeysFollowTheListedValues)
{
    dynamic_array<int> names(kMemTempAlloc);
    EXPECT_EQ(ComputeStateKey(names, &m_Local, &m_Global), 0);
    const int cull = NameID("_KeyCull");
    const int blend = NameID("_KeyBlend");
    names.push_back(cull);
    names.push_back(blend);
    ShaderPropertyStore other(kMemShader);
    m_Local.SetFloat(cull, 0, 1.0f);
    other.SetFloat(blend, 0, 0.0f);
    other.SetFloat(cull, 0, 1.0f);
    const std::int32_t key = ComputeStateKey(names, &m_Local, &m_Global);
    EXPECT_EQ(ComputeStateKey(names, &other, &m_Global), key);
    other.SetFloat(blend, 0, 2.0f);
    EXPECT_NE(ComputeStateKey(names, &other, &m_Global), key);
}

TEST_F(PassStateTest, ReferencedPropertiesMakeTheStateDynamicOnlyWhenUndeclared)
{
    const int declared = NameID("_DeclaredCull");
    const int undeclared = NameID("_UndeclaredBlend");
    ShaderPropertyStore defaults(kMemShader);
    defaults.SetFloat(declared, 0, 2.0f);
    PassState state;
    state.culling.name = declared;
    state.zTest.name = NameID("_Time");
    dynamic_array<int> names(kMemTempAlloc);
    EXPECT_FALSE(state.CollectReferencedProperties(&defaults, names));
    ASSERT_EQ(names.size(), 1u);
    state.rtBlend[0].srcBlend.name = undeclared;
    state.rtBlend[0].destBlend.name = undeclared;
    EXPECT_TRUE(state.CollectReferencedProperties(&defaults, names));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], declared);
    EXPECT_EQ(names[1], undeclared);
}

TEST_F(PassStateTest, StateObjectsAreMadeOncePerKeyWhileRenderJobsRead)
{
    PassState state;
    EXPECT_TRUE(state.EnsureStateObjects(0, nullptr, nullptr));
    EXPECT_FALSE(state.EnsureStateObjects(0, nullptr, nullptr));
    std::atomic<bool> done{false};
    std::atomic<int> misses{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back(
            [&]
            {
                while (!done.load())
                {
                    PassStateObjects objects;
                    if (!state.GetStateObjects(17, objects) || objects.blend == nullptr)
                        misses.fetch_add(1);
                }
            });
    for (int key = 1; key <= 200; ++key)
        EXPECT_TRUE(state.EnsureStateObjects(key, nullptr, nullptr));
    done.store(true);
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(misses.load(), 0);
    PassStateObjects objects;
    ASSERT_TRUE(state.GetStateObjects(17, objects));
    EXPECT_EQ(objects.key, 17);
    ASSERT_TRUE(state.GetStateObjects(999, objects));
    EXPECT_EQ(objects.key, 0); // an unknown key falls back to the first entry
}

ShaderSubProgram* Variant(std::initializer_list<int> keywords)
{
    ShaderKeywordSet set;
    for (int keyword : keywords)
        set.Enable(keyword);
    dynamic_array<std::uint8_t> code(kMemShader);
    code.push_back('x');
    return MOXEL_NEW(ShaderSubProgram, kMemShader, "Test/Pass", 6, code, set);
}

TEST_F(PassStateTest, StagesKeepProgramsWithVariantsAndFailedVariantsAreRemoved)
{
    Program* vertex = Program::Create(kMemShader, 2, 1);
    vertex->AddSubProgram(Variant({6}));
    vertex->AddSubProgram(Variant({40}));
    vertex->AddFailedVariant(ShaderKeywordSet());
    Program* fragment = Program::Create(kMemShader, 1, 2);
    fragment->AddSubProgram(Variant({40}));
    Program* empty = Program::Create(kMemShader, 0, 3);
    {
        PassState state;
        state.SetProgram(1, vertex);
        state.SetProgram(2, fragment);
        EXPECT_FALSE(state.IsUnsupported());
        EXPECT_TRUE(state.HasShadowVariants());
        // The pass holds its own references: the creation references can go.
        vertex->Release();
        fragment->Release();
        EXPECT_EQ(state.GetProgram(1), vertex);
        EXPECT_FALSE(state.HasFailedVariantMatch());

        ShaderKeywordSet failed;
        failed.Enable(40);
        fragment->AddFailedVariant(failed);
        PassState other;
        other.SetProgram(2, fragment);
        EXPECT_TRUE(other.HasFailedVariantMatch());
        other.RemoveFailedVariants();
        EXPECT_EQ(fragment->GetSubProgramCount(), 0u);
        EXPECT_TRUE(other.IsUnsupported());

        state.SetProgram(3, empty);
        EXPECT_TRUE(state.IsUnsupported());
        EXPECT_EQ(state.GetProgram(3), nullptr);
    }
    empty->Release();
}
} // namespace
