#pragma once
// Where a draw's or a dispatch's shader resources are gathered before they reach descriptor sets:
// four sets of sixteen binding slots, the pipeline layout and the push constants. Binding only
// records; Flush, right before the draw, fetches a set from the program's cache for every set
// whose contents changed and binds the sets with as few vkCmdBindDescriptorSets as possible.
// Uniform buffers are bound with dynamic offsets, so a constant buffer that moved inside the same
// buffer (the per-frame ring) only rebinds the set it already has, without a cache lookup. One state
// belongs to one recording thread.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/vulkan/BindingCode.h"
#include "Runtime/GfxDevice/vulkan/DescriptorSetWrite.h"

class BufferVK;
class TextureImageHolder;
class VKCommandBuffer;
class VKProgramResources;

enum DescriptorDirtyLevel : std::int32_t
{
    kDescriptorsClean = 0,
    kDescriptorOffsetsChanged = 1,
    kDescriptorContentsChanged = 2,
};

struct DescriptorSlot
{
    std::int32_t type; // VkDescriptorType of what was bound
    VkPipelineStageFlags stages;
    DescriptorInfo info;
};

struct DescriptorSetBindings
{
    DescriptorSlot slots[kDescriptorBindingCount];
    VkDescriptorSetLayout layout;
    std::int32_t highestBinding;
    const DescriptorTypeCounts* typeCounts;
    const std::int32_t* bindingTypes; // the layout's type per binding number, -1 unused
    VkDescriptorSet current;          // null: resolved at the next flush
    std::uint32_t boundMask;
    std::int32_t dirty; // DescriptorDirtyLevel
};

class DescriptorBindingState
{
public:
    explicit DescriptorBindingState(VkPipelineBindPoint bindPoint);

    void Reset();
    // Every set is bound again at the next flush (a new command buffer has none bound).
    void InvalidateSets();
    void SetLayout(int setIndex, VkDescriptorSetLayout layout, const std::int32_t* bindingTypes,
                   const DescriptorTypeCounts* typeCounts, std::int32_t highestBinding);
    void SetPipelineLayout(VkPipelineLayout layout, std::uint32_t setCount);
    void SetPushConstantCode(std::int32_t code) { m_PushConstantCode = code; }

    // A uniform buffer; the push-constant code only records the data to push (range bytes).
    void BindUniformBuffer(BindingCode code, const VkDescriptorBufferInfo& buffer, const void* data);
    // An image of the type (combined image sampler or storage image) as the caller prepared it.
    void BindImage(BindingCode code, const VkDescriptorImageInfo& image, VkDescriptorType type);
    // The holder's image for sampling by the code's stages, stamped for the command buffer.
    void BindTexture(BindingCode code, TextureImageHolder& holder, VkSampler sampler, VKCommandBuffer& commandBuffer);
    // The buffer's current version stamped for the command buffer: a texel buffer through its view
    // of the code's kind, else a whole storage buffer.
    void BindBuffer(BindingCode code, BufferVK& buffer, VKCommandBuffer& commandBuffer);
    // A storage buffer range the caller made ready and stamped.
    void BindStorageBuffer(BindingCode code, const VkDescriptorBufferInfo& buffer);
    void UnbindConstantBuffers();
    void UnbindResources();

    // Binds what changed; false when a set could not be had (the draw must be skipped).
    bool Flush(VKCommandBuffer& commandBuffer, VKProgramResources& program);

    std::uint32_t GetUsedSetMask() const { return m_UsedSetMask; }
    const DescriptorSetBindings& GetSet(int setIndex) const { return m_Sets[setIndex]; }
    std::int32_t GetPushConstantCode() const { return m_PushConstantCode; }
    VkPipelineLayout GetPipelineLayout() const { return m_PipelineLayout; }

private:
    // Records the descriptor in the code's slot; codes of a set or slot out of range bind nothing.
    void Bind(BindingCode code, VkDescriptorType type, const DescriptorInfo& info);
    void Store(DescriptorSetBindings& set, DescriptorSlot& slot, BindingCode code, VkDescriptorType type,
               const DescriptorInfo& info);
    // Appends the offsets of a set whose only change is offsets; false when a layout binding is
    // not dynamic, so the set must be written anew.
    bool AppendDynamicOffsets(const DescriptorSetBindings& set);
    VkDescriptorSet ResolveSet(int setIndex, VKCommandBuffer& commandBuffer, VKProgramResources& program);
    void EndRun(VkCommandBuffer commandBuffer, std::uint32_t nextFirstSet);

    DescriptorSetBindings m_Sets[kDescriptorSetCount];
    std::uint32_t m_UsedSetMask = 0;
    std::uint32_t m_SetCount = 0;
    VkPipelineLayout m_PipelineLayout = VK_NULL_HANDLE;
    VkPipelineBindPoint m_BindPoint;
    std::int32_t m_PushConstantCode = -1;
    const void* m_PushConstantData = nullptr;
    std::uint32_t m_PushConstantSize = 0;
    // The pending run of sets to bind in one call, with their dynamic offsets.
    dynamic_array<std::uint32_t> m_DynamicOffsets = dynamic_array<std::uint32_t>(kMemGfxDevice);
    dynamic_array<VkDescriptorSet> m_RunSets = dynamic_array<VkDescriptorSet>(kMemGfxDevice);
    std::uint32_t m_RunFirstSet = 0;
};
