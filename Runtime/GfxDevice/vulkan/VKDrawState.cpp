#include "Runtime/GfxDevice/vulkan/VKDrawState.h"

#include <cstring>

#include "Runtime/GfxDevice/vulkan/BufferVK.h"
#include "Runtime/GfxDevice/vulkan/GpuProgramsVK.h"
#include "Runtime/GfxDevice/vulkan/VKCommandBuffer.h"

namespace
{
bool SameRectangle(const std::int32_t (&a)[4], const std::int32_t (&b)[4])
{
    return std::memcmp(a, b, sizeof(a)) == 0;
}

void ForgetRecordedState(VKDrawState& state)
{
    std::memset(state.viewport, 0, sizeof(state.viewport));
    std::memset(state.scissor, 0, sizeof(state.scissor));
    state.stencilRef = -1;
    state.flags = 0;
    state.boundPipeline = VK_NULL_HANDLE;
}
} // namespace

VKDrawState::VKDrawState() : bindings(VK_PIPELINE_BIND_POINT_GRAPHICS)
{
    key.Clear();
    Reset(*this);
}

void Reset(VKDrawState& state)
{
    state.key.flags &= static_cast<std::uint8_t>(~0x70u);
    state.key.program = nullptr;
    state.key.blendState = nullptr;
    state.key.rasterState = nullptr;
    state.key.depthState = nullptr;
    state.key.stencilState = nullptr;
    state.key.primitiveType = 0;
    state.key.forcedCullMode = -1;
    state.key.extraDepthBias = 0.0f;
    state.key.extraSlopeBias = 0.0f;
    ClearRandomWriteSlots(state);
    ForgetRecordedState(state);
    state.bindings.Reset();
}

void Invalidate(VKDrawState& state)
{
    ForgetRecordedState(state);
    state.bindings.InvalidateSets();
}

void SetRenderTargetInfo(VKDrawState& state, const RenderTargetSetup& setup)
{
    state.key.renderPass = BuildCompatibleRenderPassKey(setup);
}

bool Apply(VKDrawState& applied, VkCommandBuffer commandBuffer, const VKDrawState& requested,
           VKRenderPassCache& renderPasses)
{
    applied.flags = (applied.flags & ~kVKDrawScissorEnabled) | (requested.flags & kVKDrawScissorEnabled);
    if (!SameRectangle(applied.scissor, requested.scissor))
    {
        const VkRect2D rectangle = {{requested.scissor[0], requested.scissor[1]},
                                    {static_cast<std::uint32_t>(requested.scissor[2]),
                                     static_cast<std::uint32_t>(requested.scissor[3])}};
        g_VulkanAPI.vkCmdSetScissor(commandBuffer, 0, 1, &rectangle);
        std::memcpy(applied.scissor, requested.scissor, sizeof(applied.scissor));
    }
    const std::uint32_t flip = requested.flags & kVKDrawFlipY;
    if (!SameRectangle(applied.viewport, requested.viewport) || (applied.flags & kVKDrawFlipY) != flip)
    {
        const float y = static_cast<float>(requested.viewport[1]);
        const float height = static_cast<float>(requested.viewport[3]);
        // Flipped: from the rectangle's bottom edge upwards (a negative height, Vulkan 1.1).
        const VkViewport viewport = {static_cast<float>(requested.viewport[0]),
                                     flip != 0 ? y + height : y,
                                     static_cast<float>(requested.viewport[2]),
                                     flip != 0 ? -height : height,
                                     0.0f,
                                     1.0f};
        g_VulkanAPI.vkCmdSetViewport(commandBuffer, 0, 1, &viewport);
        std::memcpy(applied.viewport, requested.viewport, sizeof(applied.viewport));
        applied.flags = (applied.flags & ~kVKDrawFlipY) | flip;
    }
    if (applied.stencilRef != requested.stencilRef)
    {
        if (requested.stencilRef != -1)
            g_VulkanAPI.vkCmdSetStencilReference(commandBuffer, VK_STENCIL_FACE_FRONT_AND_BACK,
                                                 static_cast<std::uint32_t>(requested.stencilRef));
        applied.stencilRef = requested.stencilRef;
    }
    if (requested.key.program == nullptr)
        return false;
    const VkPipeline pipeline = requested.key.program->GetPipeline(requested.key, renderPasses);
    if (pipeline == VK_NULL_HANDLE)
        return false;
    if (pipeline != applied.boundPipeline)
    {
        g_VulkanAPI.vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
        applied.boundPipeline = pipeline;
    }
    return true;
}

VKRandomWriteSlot& SetRandomWriteTexture(VKDrawState& state, TextureImageHolder* holder, int slot)
{
    VKRandomWriteSlot& record = state.randomWriteSlots[slot & (kVKRandomWriteSlotCount - 1)];
    record = {kVKRandomWriteTexture, holder, nullptr};
    if (holder != nullptr)
        state.randomWriteDirty = true;
    return record;
}

VKRandomWriteSlot& SetRandomWriteBuffer(VKDrawState& state, BufferVK* buffer, int slot)
{
    VKRandomWriteSlot& record = state.randomWriteSlots[slot & (kVKRandomWriteSlotCount - 1)];
    record = {kVKRandomWriteBuffer, nullptr, buffer};
    if (buffer != nullptr)
        state.randomWriteDirty = true;
    return record;
}

void ClearRandomWriteSlots(VKDrawState& state)
{
    std::memset(state.randomWriteSlots, 0, sizeof(state.randomWriteSlots));
    state.randomWriteDirty = false;
}

void ApplyRandomWriteSlots(VKDrawState& state, const BindingCode (&codes)[kVKRandomWriteSlotCount],
                           VKCommandBuffer& commandBuffer)
{
    if (!state.randomWriteDirty)
        return;
    constexpr VkAccessFlags kAccess = VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT;
    for (int i = 0; i < kVKRandomWriteSlotCount; ++i)
    {
        const VKRandomWriteSlot& slot = state.randomWriteSlots[i];
        if (codes[i] == 0 || slot.kind != kVKRandomWriteBuffer || slot.buffer == nullptr)
            continue;
        const VkPipelineStageFlags stages = GetBindingPipelineStages(codes[i]);
        if (VKBufferResource* version = slot.buffer->AccessForRead(commandBuffer, stages, kAccess))
            state.bindings.BindStorageBuffer(codes[i], {version->GetBuffer(), 0, slot.buffer->GetBufferSize()});
        if (VKBufferResource* counter = slot.buffer->AccessCounter(commandBuffer, stages, kAccess))
            state.bindings.BindStorageBuffer(codes[i] + 1, {counter->GetBuffer(), 0, counter->GetSize()});
    }
}
