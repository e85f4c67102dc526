#include "Runtime/GfxDevice/vulkan/VKRenderState.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/vulkan/GpuProgramsVK.h"
#include "Runtime/GfxDevice/vulkan/TextureImageHolder.h"
#include "Runtime/GfxDevice/vulkan/VKSamplerCache.h"
#include "Runtime/GfxDevice/vulkan/VKTextureRegistry.h"

namespace
{
void SetKeyFlag(VKRenderState& state, std::uint8_t flag, bool on)
{
    std::uint8_t& flags = state.requested.key.flags;
    flags = static_cast<std::uint8_t>(on ? flags | flag : flags & ~flag);
}

// The rectangle as the target stores it: flipped vertically within its height when it is stored
// upside down, the part beyond the target cut off.
void OrientRectangle(const VKTargetOrientation& target, const RectInt& in, std::int32_t (&out)[4])
{
    out[0] = in.x;
    out[1] = in.y;
    out[2] = in.width;
    out[3] = in.height;
    if (!target.flipped)
        return;
    const std::int64_t height = target.height;
    const std::int64_t y = std::max<std::int64_t>(height - in.y - in.height, 0);
    out[1] = static_cast<std::int32_t>(y);
    out[3] = static_cast<std::int32_t>(std::max<std::int64_t>(height - in.y - y, 0));
}

RectInt ToRect(const std::int32_t (&rectangle)[4])
{
    return {rectangle[0], rectangle[1], rectangle[2], rectangle[3]};
}

bool ScissorEnabled(const VKRenderState& state)
{
    return (state.requested.flags & kVKDrawScissorEnabled) != 0;
}
} // namespace

void SetBlendState(VKRenderState& state, const GfxBlendState* blend)
{
    state.requested.key.blendState = blend;
}

void SetRasterState(VKRenderState& state, const GfxRasterState* raster)
{
    state.requested.key.rasterState = raster;
}

void SetDepthState(VKRenderState& state, const GfxDepthState* depth)
{
    state.requested.key.depthState = depth;
}

void SetStencilState(VKRenderState& state, const GfxStencilState* stencil, std::int32_t reference)
{
    state.requested.key.stencilState = stencil;
    state.requested.stencilRef = reference;
}

void SetInvertCulling(VKRenderState& state, bool invert)
{
    SetKeyFlag(state, kPipelineKeyInvertCulling, invert);
}

void SetOddNegativeScale(VKRenderState& state, bool odd)
{
    SetKeyFlag(state, kPipelineKeyOddNegativeScale, odd);
}

void SetWireframe(VKRenderState& state, bool wireframe, bool wireframeSupported)
{
    if (wireframeSupported)
        SetKeyFlag(state, kPipelineKeyWireframe, wireframe);
}

void SetForceCullMode(VKRenderState& state, std::int8_t mode)
{
    state.requested.key.forcedCullMode = mode;
}

void SetUserDepthBias(VKRenderState& state, float bias, float slopeBias)
{
    state.requested.key.extraDepthBias = bias;
    state.requested.key.extraSlopeBias = slopeBias;
}

void SetSRGBWrite(VKRenderState& state, bool sRGB)
{
    std::uint32_t& flags = state.requested.flags;
    flags = sRGB ? flags | kVKDrawSRGBWrite : flags & ~kVKDrawSRGBWrite;
}

void SetViewport(VKRenderState& state, const std::int32_t (&rectangle)[4])
{
    state.viewport = ToRect(rectangle);
    OrientRectangle(state.target, state.viewport, state.requested.viewport);
    state.storedViewport = ToRect(state.requested.viewport);
    if (!ScissorEnabled(state))
        std::memcpy(state.requested.scissor, state.requested.viewport, sizeof(state.requested.scissor));
}

void SetScissorRect(VKRenderState& state, const std::int32_t (&rectangle)[4])
{
    state.scissor = ToRect(rectangle);
    OrientRectangle(state.target, state.scissor, state.requested.scissor);
    state.requested.flags |= kVKDrawScissorEnabled;
}

void DisableScissor(VKRenderState& state)
{
    state.requested.flags &= ~kVKDrawScissorEnabled;
    std::memcpy(state.requested.scissor, state.requested.viewport, sizeof(state.requested.scissor));
}

bool IsShaderActive(const VKRenderState& state, int stage)
{
    static const int kStages[] = {-1, kVulkanStageVertex, kVulkanStageFragment, kVulkanStageGeometry,
                                  kVulkanStageHull, kVulkanStageDomain};
    if (state.program == nullptr || stage < 1 || stage > 5)
        return false;
    return state.program->HasStage(kStages[stage]);
}

void SetTextures(VKRenderState& state, VKTextureRegistry& textures, const VKTextureBinding* bindings, int count,
                 VKCommandBuffer& commandBuffer)
{
    for (int i = 0; i < count; ++i)
    {
        TextureImageHolder* holder = textures.Lookup(bindings[i].textureID);
        if (holder == nullptr || holder->GetSampler() == nullptr)
            continue;
        state.requested.bindings.BindTexture(bindings[i].code, *holder, holder->GetSampler()->GetHandle(),
                                             commandBuffer);
    }
}

void PrepareDraw(VKRenderState& state, bool invertProjection, const std::uint32_t* strides, int streamCount,
                 const VertexDeclarationVK* declaration, std::int8_t primitiveType)
{
    SetKeyFlag(state, kPipelineKeyInvertProjection, invertProjection);
    GraphicsPipelineKey& key = state.requested.key;
    for (int stream = 0; stream < kPipelineKeyStreamCount; ++stream)
        key.strides[stream] = stream < streamCount ? static_cast<std::uint16_t>(strides[stream]) : 0;
    key.vertexDeclaration = declaration;
    key.primitiveType = primitiveType;
}

void BindProgram(VKRenderState& state, GpuProgramVK* program)
{
    state.program = program;
    state.requested.key.program = program;
    DescriptorBindingState& bindings = state.requested.bindings;
    if (program == nullptr)
        return;
    for (std::uint32_t set = 0; set < program->m_SetCount; ++set)
    {
        if (program->m_SetLayouts[set] != VK_NULL_HANDLE)
            bindings.SetLayout(static_cast<int>(set), program->m_SetLayouts[set], program->m_BindingTypes[set],
                               &program->m_TypeCounts[set], program->m_HighestBinding[set]);
        else
            bindings.SetLayout(static_cast<int>(set), VK_NULL_HANDLE, nullptr, nullptr, 0);
    }
    bindings.SetPipelineLayout(program->m_PipelineLayout, program->m_SetCount);
    bindings.SetPushConstantCode(program->GetPushConstantCode());
}

void OnRenderTargetsChanged(VKRenderState& state, const RenderTargetSetup& setup, const VKTargetOrientation& target)
{
    state.target = target;
    OrientRectangle(target, state.viewport, state.requested.viewport);
    state.storedViewport = ToRect(state.requested.viewport);
    // A target stored top row first gets its picture the right way up through a flipped viewport,
    // which also mirrors the winding the rasterizer sees.
    std::uint32_t& flags = state.requested.flags;
    flags = target.flipped ? flags | kVKDrawFlipY : flags & ~kVKDrawFlipY;
    SetKeyFlag(state, kPipelineKeyFlippedTarget, target.flipped);
    if (ScissorEnabled(state))
        OrientRectangle(target, state.scissor, state.requested.scissor);
    else
        std::memcpy(state.requested.scissor, state.requested.viewport, sizeof(state.requested.scissor));
    SetRenderTargetInfo(state.requested, setup);
    std::fill(std::begin(state.colors), std::end(state.colors), nullptr);
    state.colorCount = std::clamp(setup.colorCount, 0, kMaxColorRenderTargets);
    std::copy(setup.color, setup.color + state.colorCount, state.colors);
    state.depthSurface = setup.depth;
}
