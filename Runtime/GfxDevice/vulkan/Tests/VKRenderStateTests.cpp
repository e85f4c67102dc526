#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxBuffers.h"
#include "Runtime/GfxDevice/vulkan/Tests/VulkanProgramTest.h"
#include "Runtime/GfxDevice/vulkan/VKRenderState.h"
#include "Shaders/DrawOffset.h"
#include "Shaders/HighSetTexture.h"

namespace
{
template <class Rectangle>
std::vector<std::int32_t> Values(const Rectangle& rectangle)
{
    return std::vector<std::int32_t>(std::begin(rectangle), std::end(rectangle));
}
} // namespace

TEST(VKRenderState, FixedFunctionSettersFillTheKey)
{
    VKRenderState state;
    const GraphicsPipelineKey before = state.requested.key;
    SetWireframe(state, true, false);
    EXPECT_TRUE(state.requested.key == before);
    SetWireframe(state, true, true);
    EXPECT_EQ(state.requested.key.flags, kPipelineKeyWireframe);
    SetInvertCulling(state, true);
    SetOddNegativeScale(state, true);
    SetInvertCulling(state, false);
    EXPECT_EQ(state.requested.key.flags, kPipelineKeyWireframe | kPipelineKeyOddNegativeScale);
    SetForceCullMode(state, 2);
    SetUserDepthBias(state, 1.5f, -2.0f);
    const GfxDepthState depth = {1, 4};
    SetDepthState(state, &depth);
    const GfxStencilState stencil = {};
    SetStencilState(state, &stencil, 7);
    EXPECT_EQ(state.requested.key.forcedCullMode, 2);
    EXPECT_EQ(state.requested.key.extraDepthBias, 1.5f);
    EXPECT_EQ(state.requested.key.extraSlopeBias, -2.0f);
    EXPECT_EQ(state.requested.key.depthState, &depth);
    EXPECT_EQ(state.requested.key.stencilState, &stencil);
    EXPECT_EQ(state.requested.stencilRef, 7);
    const std::uint32_t strides[2] = {32, 12};
    PrepareDraw(state, true, strides, 2, nullptr, kPrimitiveLines);
    EXPECT_EQ(state.requested.key.strides[0], 32);
    EXPECT_EQ(state.requested.key.strides[1], 12);
    EXPECT_EQ(state.requested.key.strides[2], 0);
    EXPECT_EQ(state.requested.key.primitiveType, kPrimitiveLines);
    EXPECT_NE(state.requested.key.flags & kPipelineKeyInvertProjection, 0);
    SetSRGBWrite(state, true);
    EXPECT_EQ(state.requested.flags, kVKDrawSRGBWrite);
}

TEST(VKRenderState, TheScissorFollowsTheViewportWhileItIsDisabled)
{
    VKRenderState state;
    SetViewport(state, {1, 2, 30, 40});
    EXPECT_EQ(Values(state.requested.scissor), (std::vector<std::int32_t>{1, 2, 30, 40}));
    SetScissorRect(state, {5, 6, 7, 8});
    SetViewport(state, {0, 0, 64, 64});
    EXPECT_EQ(Values(state.requested.scissor), (std::vector<std::int32_t>{5, 6, 7, 8}));
    EXPECT_EQ(Values(state.requested.viewport), (std::vector<std::int32_t>{0, 0, 64, 64}));
    DisableScissor(state);
    EXPECT_EQ(Values(state.requested.scissor), (std::vector<std::int32_t>{0, 0, 64, 64}));
    SetViewport(state, {2, 2, 8, 8});
    EXPECT_EQ(Values(state.requested.scissor), (std::vector<std::int32_t>{2, 2, 8, 8}));
}

TEST(VKRenderState, UpsideDownTargetsFlipRectanglesAndCutWhatLiesBeyond)
{
    VKRenderState state;
    RenderTargetSetup setup = {};
    OnRenderTargetsChanged(state, setup, {16, true});
    struct Case
    {
        std::int32_t in[4];
        std::int32_t out[4];
    };
    const Case cases[] = {
        {{0, 2, 10, 4}, {0, 10, 10, 4}},
        {{0, 10, 10, 8}, {0, 0, 10, 6}},
        {{3, 0, 5, 16}, {3, 0, 5, 16}},
    };
    for (const Case& c : cases)
    {
        SetViewport(state, c.in);
        EXPECT_EQ(Values(state.requested.viewport), Values(c.out));
        EXPECT_EQ(state.viewport, (RectInt{c.in[0], c.in[1], c.in[2], c.in[3]}));
        // The switcher's clears cover the rectangle as the target stores it.
        EXPECT_EQ(state.storedViewport, (RectInt{c.out[0], c.out[1], c.out[2], c.out[3]}));
    }
    // The picture is flipped with the rectangles (a negative viewport height), and so is the
    // winding the pipeline sees.
    EXPECT_NE(state.requested.flags & kVKDrawFlipY, 0u);
    EXPECT_NE(state.requested.key.flags & kPipelineKeyFlippedTarget, 0);
    // Back to a target the right way up: the requested rectangle comes back as it was.
    OnRenderTargetsChanged(state, setup, {16, false});
    EXPECT_EQ(Values(state.requested.viewport), (std::vector<std::int32_t>{3, 0, 5, 16}));
    EXPECT_EQ(state.requested.flags & kVKDrawFlipY, 0u);
    EXPECT_EQ(state.requested.key.flags & kPipelineKeyFlippedTarget, 0);
}

class VKRenderStateProgramTest : public VulkanProgramTest
{
};

TEST_F(VKRenderStateProgramTest, BindingAProgramHandsItsLayoutsToTheBindings)
{
    GpuProgramParameters* parameters = MOXEL_NEW(GpuProgramParameters, kMemGfxDevice);
    parameters->AddConstantBuffer("PerDraw", 48, Code(0, 0, kVertexUse), kConstantBufferOrdinary);
    parameters->AddTextureParam("_Albedo", Code(2, 0, kFragmentUse), -1, kTexDim2D, nullptr);
    GpuProgramVK* program = MakeProgram(
        MakeVulkanProgramData({StageCode(kDrawOffsetSpirv), StageCode(kHighSetTextureSpirv), {}, {}, {}}), parameters, 0);
    ASSERT_TRUE(program->IsSupported());
    VKRenderState state;
    EXPECT_FALSE(IsShaderActive(state, 1));
    BindProgram(state, program);
    const DescriptorBindingState& bindings = state.requested.bindings;
    EXPECT_EQ(bindings.GetPipelineLayout(), program->m_PipelineLayout);
    EXPECT_EQ(bindings.GetSet(0).layout, program->m_SetLayouts[0]);
    EXPECT_EQ(bindings.GetSet(0).bindingTypes[0], VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC);
    EXPECT_EQ(bindings.GetSet(1).layout, program->m_SetLayouts[1]);
    EXPECT_EQ(bindings.GetSet(1).bindingTypes[0], -1);
    EXPECT_EQ(bindings.GetSet(2).layout, program->m_SetLayouts[2]);
    EXPECT_EQ(bindings.GetSet(2).bindingTypes[0], VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER);
    EXPECT_EQ(bindings.GetSet(3).layout, VK_NULL_HANDLE);
    EXPECT_EQ(state.requested.key.program, program);
    EXPECT_TRUE(IsShaderActive(state, 1));
    EXPECT_TRUE(IsShaderActive(state, 2));
    EXPECT_FALSE(IsShaderActive(state, 3));
    EXPECT_FALSE(IsShaderActive(state, 4));
    MOXEL_DELETE(program, kMemGfxDevice);
}
