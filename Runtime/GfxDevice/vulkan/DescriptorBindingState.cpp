#include "Runtime/GfxDevice/vulkan/DescriptorBindingState.h"

#include <cstring>

#include "Runtime/GfxDevice/vulkan/BufferVK.h"
#include "Runtime/GfxDevice/vulkan/TextureImageHolder.h"
#include "Runtime/GfxDevice/vulkan/VKCommandBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKProgramResources.h"

namespace
{
bool IsUniformBufferType(std::int32_t type)
{
    return type == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER || type == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
}

// Whether what a slot holds may be written into a binding of the layout's type.
bool FitsLayoutType(std::int32_t slotType, std::int32_t layoutType)
{
    return slotType == layoutType || (IsUniformBufferType(slotType) && IsUniformBufferType(layoutType));
}

void ClearSet(DescriptorSetBindings& set)
{
    set.current = VK_NULL_HANDLE;
    set.dirty = kDescriptorContentsChanged;
}
} // namespace

DescriptorBindingState::DescriptorBindingState(VkPipelineBindPoint bindPoint) : m_BindPoint(bindPoint)
{
    std::memset(m_Sets, 0, sizeof(m_Sets));
    for (DescriptorSetBindings& set : m_Sets)
        ClearSet(set);
    m_DynamicOffsets.reserve(48);
    m_RunSets.reserve(kDescriptorSetCount);
}

void DescriptorBindingState::Reset()
{
    m_UsedSetMask = 0;
    m_SetCount = 0;
    m_PipelineLayout = VK_NULL_HANDLE;
    m_PushConstantCode = -1;
    for (DescriptorSetBindings& set : m_Sets)
    {
        ClearSet(set);
        set.boundMask = 0;
    }
}

void DescriptorBindingState::InvalidateSets()
{
    for (DescriptorSetBindings& set : m_Sets)
        ClearSet(set);
}

void DescriptorBindingState::SetLayout(int setIndex, VkDescriptorSetLayout layout, const std::int32_t* bindingTypes,
                                       const DescriptorTypeCounts* typeCounts, std::int32_t highestBinding)
{
    if (setIndex < 0 || setIndex >= kDescriptorSetCount)
        return;
    DescriptorSetBindings& set = m_Sets[setIndex];
    if (set.layout != layout)
        ClearSet(set);
    set.layout = layout;
    set.bindingTypes = bindingTypes;
    set.typeCounts = typeCounts;
    set.highestBinding = highestBinding < kDescriptorBindingCount ? highestBinding : kDescriptorBindingCount - 1;
}

void DescriptorBindingState::SetPipelineLayout(VkPipelineLayout layout, std::uint32_t setCount)
{
    if (layout == m_PipelineLayout)
        return;
    m_PipelineLayout = layout;
    m_SetCount = setCount < kDescriptorSetCount ? setCount : kDescriptorSetCount;
    for (DescriptorSetBindings& set : m_Sets)
        ClearSet(set);
}

void DescriptorBindingState::Bind(BindingCode code, VkDescriptorType type, const DescriptorInfo& info)
{
    const std::uint32_t setIndex = GetBindingSet(code);
    const std::uint32_t slotIndex = GetBindingSlot(code);
    if (setIndex >= kDescriptorSetCount || slotIndex >= kDescriptorBindingCount)
        return;
    m_UsedSetMask |= 1u << setIndex;
    DescriptorSetBindings& set = m_Sets[setIndex];
    DescriptorSlot& slot = set.slots[slotIndex];
    slot.stages = GetBindingPipelineStages(code);
    Store(set, slot, code, type, info);
}

void DescriptorBindingState::Store(DescriptorSetBindings& set, DescriptorSlot& slot, BindingCode code,
                                   VkDescriptorType type, const DescriptorInfo& info)
{
    const std::uint32_t bit = 1u << GetBindingSlot(code);
    if ((set.boundMask & bit) != 0 && slot.type == type)
    {
        if (type == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER && slot.info.buffer.buffer == info.buffer.buffer &&
            slot.info.buffer.range == info.buffer.range)
        {
            if (slot.info.buffer.offset != info.buffer.offset)
            {
                slot.info.buffer.offset = info.buffer.offset;
                if (set.dirty < kDescriptorOffsetsChanged)
                    set.dirty = kDescriptorOffsetsChanged;
            }
            return;
        }
        if (type != VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER && std::memcmp(&slot.info, &info, sizeof(info)) == 0)
            return;
    }
    set.boundMask |= bit;
    slot.type = type;
    slot.info = info;
    ClearSet(set);
}

void DescriptorBindingState::BindUniformBuffer(BindingCode code, const VkDescriptorBufferInfo& buffer, const void* data)
{
    if (static_cast<std::int32_t>(code) == m_PushConstantCode)
    {
        m_PushConstantData = data;
        m_PushConstantSize = static_cast<std::uint32_t>(buffer.range);
        return;
    }
    DescriptorInfo info = {};
    info.buffer = buffer;
    Bind(code, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, info);
}

void DescriptorBindingState::BindImage(BindingCode code, const VkDescriptorImageInfo& image, VkDescriptorType type)
{
    DescriptorInfo info = {};
    info.image = image;
    Bind(code, type, info);
}

void DescriptorBindingState::BindTexture(BindingCode code, TextureImageHolder& holder, VkSampler sampler,
                                         VKCommandBuffer& commandBuffer)
{
    const VkDescriptorImageInfo image =
        holder.GetSampledImageInfo(commandBuffer, GetBindingPipelineStages(code), sampler);
    if (image.imageView != VK_NULL_HANDLE)
        BindImage(code, image, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER);
}

void DescriptorBindingState::BindBuffer(BindingCode code, BufferVK& buffer, VKCommandBuffer& commandBuffer)
{
    const VkBuffer handle = buffer.GetHandleForDraw(commandBuffer);
    if (handle == VK_NULL_HANDLE)
        return;
    const std::uint32_t viewKind = GetBindingViewKind(code);
    if (viewKind == 0)
    {
        BindStorageBuffer(code, {handle, 0, buffer.GetBufferSize()});
        return;
    }
    DescriptorInfo info = {};
    info.texelBufferView = buffer.GetCurrentVersion()->GetTexelView(static_cast<int>(viewKind));
    Bind(code, IsStorageBinding(code) ? VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER : VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER,
         info);
}

void DescriptorBindingState::BindStorageBuffer(BindingCode code, const VkDescriptorBufferInfo& buffer)
{
    DescriptorInfo info = {};
    info.buffer = buffer;
    Bind(code, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, info);
}

void DescriptorBindingState::UnbindConstantBuffers()
{
    for (DescriptorSetBindings& set : m_Sets)
        for (int j = 0; j < kDescriptorBindingCount; ++j)
            if (IsUniformBufferType(set.slots[j].type))
                set.boundMask &= ~(1u << j);
}

void DescriptorBindingState::UnbindResources()
{
    for (DescriptorSetBindings& set : m_Sets)
        for (int j = 0; j < kDescriptorBindingCount; ++j)
            if (!IsUniformBufferType(set.slots[j].type))
                set.boundMask &= ~(1u << j);
}

bool DescriptorBindingState::AppendDynamicOffsets(const DescriptorSetBindings& set)
{
    const std::size_t first = m_DynamicOffsets.size();
    for (std::int32_t j = 0; j <= set.highestBinding; ++j)
    {
        if ((set.boundMask & (1u << j)) == 0 || set.bindingTypes == nullptr || set.bindingTypes[j] == -1)
            continue;
        if (set.bindingTypes[j] == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER)
        {
            m_DynamicOffsets.resize(first);
            return false;
        }
        if (set.bindingTypes[j] == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC &&
            IsUniformBufferType(set.slots[j].type))
            m_DynamicOffsets.push_back(static_cast<std::uint32_t>(set.slots[j].info.buffer.offset));
    }
    return true;
}

VkDescriptorSet DescriptorBindingState::ResolveSet(int setIndex, VKCommandBuffer& commandBuffer,
                                                   VKProgramResources& program)
{
    const DescriptorSetBindings& set = m_Sets[setIndex];
    DescriptorSetWrite write;
    write.Clear();
    write.layout = set.layout;
    write.usedLength = static_cast<std::uint16_t>((set.highestBinding + 1) * sizeof(DescriptorInfo));
    for (std::int32_t j = 0; j <= set.highestBinding && (set.boundMask >> j) != 0; ++j)
    {
        if ((set.boundMask & (1u << j)) == 0 || set.bindingTypes == nullptr)
            continue;
        const std::int32_t type = set.bindingTypes[j];
        const DescriptorSlot& slot = set.slots[j];
        // What does not fit the layout's binding is left out rather than written wrongly.
        if (type == -1 || !FitsLayoutType(slot.type, type))
            continue;
        write.bindingMask = static_cast<std::uint16_t>(write.bindingMask | (1u << j));
        write.types[j] = static_cast<std::uint8_t>(type);
        switch (type)
        {
        case VK_DESCRIPTOR_TYPE_SAMPLER:
        case VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE:
            break;
        case VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER:
        case VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER:
            write.infos[j].texelBufferView = slot.info.texelBufferView;
            break;
        case VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC:
            // One cached set serves every offset: the offset goes with the bind.
            write.infos[j].buffer = slot.info.buffer;
            write.infos[j].buffer.offset = 0;
            m_DynamicOffsets.push_back(static_cast<std::uint32_t>(slot.info.buffer.offset));
            break;
        default:
            write.infos[j] = slot.info;
            break;
        }
    }
    return program.GetDescriptorSet(setIndex, write, commandBuffer.GetFrameNumber());
}

void DescriptorBindingState::EndRun(VkCommandBuffer commandBuffer, std::uint32_t nextFirstSet)
{
    if (!m_RunSets.empty())
        g_VulkanAPI.vkCmdBindDescriptorSets(commandBuffer, m_BindPoint, m_PipelineLayout, m_RunFirstSet,
                                            static_cast<std::uint32_t>(m_RunSets.size()), m_RunSets.data(),
                                            static_cast<std::uint32_t>(m_DynamicOffsets.size()),
                                            m_DynamicOffsets.data());
    m_RunSets.resize(0);
    m_DynamicOffsets.resize(0);
    m_RunFirstSet = nextFirstSet;
}

bool DescriptorBindingState::Flush(VKCommandBuffer& commandBuffer, VKProgramResources& program)
{
    const VkCommandBuffer buffer = commandBuffer.GetCommandBuffer();
    m_RunSets.resize(0);
    m_DynamicOffsets.resize(0);
    m_RunFirstSet = 0;
    bool complete = true;
    for (std::uint32_t i = 0; i < m_SetCount; ++i)
    {
        DescriptorSetBindings& set = m_Sets[i];
        if ((m_UsedSetMask & (1u << i)) == 0 ||
            (set.current != VK_NULL_HANDLE && set.dirty == kDescriptorsClean))
        {
            EndRun(buffer, i + 1);
            continue;
        }
        if (set.current == VK_NULL_HANDLE || set.dirty != kDescriptorOffsetsChanged || !AppendDynamicOffsets(set))
        {
            set.current = ResolveSet(static_cast<int>(i), commandBuffer, program);
            if (set.current == VK_NULL_HANDLE)
            {
                // Nothing of this set can be bound: the run before it is, the draw is not made.
                complete = false;
                m_DynamicOffsets.resize(0);
                m_RunSets.resize(0);
                m_RunFirstSet = i + 1;
                continue;
            }
        }
        set.dirty = kDescriptorsClean;
        m_RunSets.push_back(set.current);
    }
    EndRun(buffer, 0);
    if (m_PushConstantCode != -1 && m_PushConstantData != nullptr && m_PushConstantSize != 0)
        g_VulkanAPI.vkCmdPushConstants(buffer, m_PipelineLayout,
                                       GetBindingShaderStages(static_cast<BindingCode>(m_PushConstantCode)), 0,
                                       m_PushConstantSize, m_PushConstantData);
    return complete;
}
