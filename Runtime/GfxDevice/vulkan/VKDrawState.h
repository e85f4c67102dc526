#pragma once
// What a draw needs beyond its buffers: the pipeline key, the graphics descriptor bindings, the
// random-write targets, and the dynamic viewport, scissor and stencil reference. The device keeps
// two: the requested record, which its state setters write, and the applied record, which
// remembers what the current command buffer last received. Apply, before every draw, issues only
// the commands whose values changed and binds the pipeline found or made for the key. One pair
// belongs to one recording thread.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/vulkan/DescriptorBindingState.h"
#include "Runtime/GfxDevice/vulkan/GraphicsPipelineKey.h"

class BufferVK;
class TextureImageHolder;
class VKCommandBuffer;

enum VKDrawStateFlags : std::uint32_t
{
    kVKDrawScissorEnabled = 1,
    kVKDrawSRGBWrite = 2,
    // The target is stored top row first (the back buffer): the viewport is issued with a negative
    // height, so that clip-space y points up on it as it does on every other target.
    kVKDrawFlipY = 4,
};

enum VKRandomWriteKind : std::uint32_t
{
    kVKRandomWriteNone = 0,
    kVKRandomWriteTexture = 1,
    kVKRandomWriteBuffer = 2,
};

struct VKRandomWriteSlot
{
    std::uint32_t kind;
    TextureImageHolder* texture;
    BufferVK* buffer;
};

constexpr int kVKRandomWriteSlotCount = 8;

struct VKDrawState
{
    VKDrawState();

    GraphicsPipelineKey key;
    DescriptorBindingState bindings;
    VKRandomWriteSlot randomWriteSlots[kVKRandomWriteSlotCount];
    bool randomWriteDirty;
    std::int32_t viewport[4]; // x, y, width, height
    std::int32_t scissor[4];
    std::int32_t stencilRef; // -1: none recorded yet
    std::uint32_t flags;     // VKDrawStateFlags
    VkPipeline boundPipeline;
};

// The state after a change of command-buffer mode: no program or state objects, default overrides,
// no random-write targets, nothing recorded, every set to be bound again. The strides, vertex
// declaration and render pass stay.
void Reset(VKDrawState& state);
// The applied record after a render pass restart: the next Apply issues everything again.
void Invalidate(VKDrawState& state);
// The key's render pass becomes the compatible key of the bound targets.
void SetRenderTargetInfo(VKDrawState& state, const RenderTargetSetup& setup);

// Issues what differs between the records into the command buffer and binds the pipeline; false
// (nothing bound) when the requested program has no pipeline for the key.
bool Apply(VKDrawState& applied, VkCommandBuffer commandBuffer, const VKDrawState& requested,
           VKRenderPassCache& renderPasses);

VKRandomWriteSlot& SetRandomWriteTexture(VKDrawState& state, TextureImageHolder* holder, int slot);
VKRandomWriteSlot& SetRandomWriteBuffer(VKDrawState& state, BufferVK* buffer, int slot);
void ClearRandomWriteSlots(VKDrawState& state);
// Binds the random-write buffers into the bindings under their codes (one per slot, 0 unused),
// made ready for shader reads and writes of the code's stages; a buffer with a counter binds it at
// the next code.
void ApplyRandomWriteSlots(VKDrawState& state, const BindingCode (&codes)[kVKRandomWriteSlotCount],
                           VKCommandBuffer& commandBuffer);
