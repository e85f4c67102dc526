#include "Runtime/GfxDevice/vulkan/ConstantBufferSet.h"

#include <cstring>

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/vulkan/DescriptorBindingState.h"

ConstantBufferSet::ConstantBufferSet(VKRingBuffer& ring, std::uint64_t alignment)
    : m_Ring(ring), m_Alignment(alignment != 0 ? alignment : 1)
{
}

VKRingAllocation ConstantBufferSet::Allocate(VKCommandBuffer* recorder, std::uint64_t frame, std::uint64_t size)
{
    return recorder != nullptr ? m_Ring.Allocate(size, recorder, frame) : m_Ring.AllocateWithoutRecorder(size, frame);
}

bool ConstantBufferSet::Setup(VKCommandBuffer* recorder, std::uint64_t frame, const GpuProgramParameters& parameters,
                              std::uint64_t totalSize)
{
    m_Entries.clear();
    const dynamic_array<ConstantBufferInfo>& buffers = parameters.GetConstantBuffers();
    if (buffers.empty())
        return true;
    const VKRingAllocation block = Allocate(recorder, frame, totalSize);
    if (block.pointer == nullptr)
        return false;
    // Members no value reaches read zero, not what the ring held before.
    std::memset(block.pointer, 0, block.size);
    std::uint64_t position = 0;
    for (const ConstantBufferInfo& buffer : buffers)
    {
        const std::uint64_t size = static_cast<std::uint64_t>(buffer.size > 0 ? buffer.size : 0);
        // The block was sized for the aligned buffers; a program whose sizes exceed it gets none.
        if (position + size > block.size)
        {
            m_Entries.clear();
            return false;
        }
        m_Entries.push_back({static_cast<BindingCode>(buffer.bindIndex), static_cast<std::uint8_t*>(block.pointer) + position,
                             block.buffer, block.offset + position, size, true});
        position += (size + m_Alignment - 1) / m_Alignment * m_Alignment;
    }
    return true;
}

bool ConstantBufferSet::Write(VKCommandBuffer* recorder, std::uint64_t frame, int index, const void* source,
                              std::uint64_t length, std::uint64_t offset, bool force)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_Entries.size())
        return false;
    ConstantBufferEntry& entry = m_Entries[index];
    if (offset > entry.size || length > entry.size - offset)
        return false;
    if (!entry.fresh)
    {
        if (!force && std::memcmp(entry.data + offset, source, length) == 0)
            return true;
        const VKRingAllocation block = Allocate(recorder, frame, entry.size);
        if (block.pointer == nullptr)
            return false;
        std::memcpy(block.pointer, entry.data, entry.size);
        entry.data = static_cast<std::uint8_t*>(block.pointer);
        entry.buffer = block.buffer;
        entry.offset = block.offset;
        entry.fresh = true;
    }
    std::memcpy(entry.data + offset, source, length);
    return true;
}

void ConstantBufferSet::BindAll(DescriptorBindingState& bindings)
{
    for (ConstantBufferEntry& entry : m_Entries)
    {
        bindings.BindUniformBuffer(entry.code, {entry.buffer, entry.offset, entry.size}, entry.data);
        entry.fresh = false;
    }
}
