#pragma once
// The constant buffers of the bound program for the draws that follow: one block of the per-frame
// constant ring per program binding, split into the program's buffers at the ring's alignment.
// Writes go straight into the block; a buffer whose bytes commands recorded earlier still refer to
// moves to a fresh block first (copying its contents), so recorded draws keep what they saw. Before
// each draw BindAll hands every buffer to the binding state; a buffer that only moved inside the
// ring then changes nothing but its set's dynamic offset. One set per recording thread.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/vulkan/BindingCode.h"
#include "Runtime/GfxDevice/vulkan/VKRingBuffer.h"

class DescriptorBindingState;
class GpuProgramParameters;
class VKCommandBuffer;

struct ConstantBufferEntry
{
    BindingCode code;
    std::uint8_t* data;
    VkBuffer buffer;
    VkDeviceSize offset;
    VkDeviceSize size;
    bool fresh; // written since the last bind
};

class ConstantBufferSet
{
public:
    ConstantBufferSet(VKRingBuffer& ring, std::uint64_t alignment);

    // Entries for the parameters' constant buffers in one block of totalSize bytes from the ring;
    // false (no entries) when the ring has no room.
    bool Setup(VKCommandBuffer* recorder, std::uint64_t frame, const GpuProgramParameters& parameters,
               std::uint64_t totalSize);
    // Copies length bytes to the buffer at offset; false for a range outside the buffer or no ring
    // room. Unforced writes of bytes the buffer already holds change nothing.
    bool Write(VKCommandBuffer* recorder, std::uint64_t frame, int index, const void* source, std::uint64_t length,
               std::uint64_t offset, bool force);
    void BindAll(DescriptorBindingState& bindings);

    std::size_t GetCount() const { return m_Entries.size(); }
    const ConstantBufferEntry& GetEntry(int index) const { return m_Entries[index]; }

private:
    VKRingAllocation Allocate(VKCommandBuffer* recorder, std::uint64_t frame, std::uint64_t size);

    VKRingBuffer& m_Ring;
    dynamic_array<ConstantBufferEntry> m_Entries = dynamic_array<ConstantBufferEntry>(kMemGfxDevice);
    std::uint64_t m_Alignment;
};
