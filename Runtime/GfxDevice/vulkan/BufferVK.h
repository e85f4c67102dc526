#pragma once
// The Vulkan device's vertex, index and compute buffers. A BufferVK owns a succession of versions
// (VKBufferResource): writing into a buffer whose current version the GPU may still read switches
// to another version instead of waiting. Dynamic buffers keep their retired versions and take the
// oldest again once the GPU is done with it, so they settle on a few versions; the others give
// retired versions to the deferred release queue. Not locked: one thread at a time uses a buffer
// (the device's buffer mutex or the buffer's one recording thread).

#include <cstdint>
#include <deque>

#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/GfxDevice/GfxBuffers.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/vulkan/VKBufferResource.h"

class VKCommandBuffer;

// What a BufferVK holds; several bits may be set.
enum VKBufferTargetFlags : std::uint32_t
{
    kVKBufferTargetVertex = 0x1,
    kVKBufferTargetIndex = 0x2,
    kVKBufferTargetComputeRaw = 0x4,
    kVKBufferTargetComputeStructured = 0x8,
    kVKBufferTargetComputeAppend = 0x10,  // with a hidden counter
    kVKBufferTargetComputeCounter = 0x20, // with a hidden counter
    kVKBufferTargetIndirectArguments = 0x40,
    kVKBufferTargetComputeMask = 0x7C,
};

struct BufferVKDesc
{
    std::uint64_t size;
    std::uint32_t targetFlags; // VKBufferTargetFlags
    std::int32_t usageMode;    // GfxBufferUsage: dynamic and stream buffers are rewritten often
};

// The stages and accesses of a buffer version since its last barrier.
struct BufferBarrierState
{
    VkPipelineStageFlags stages = 0;
    VkAccessFlags access = 0;
};

class BufferVK : public GfxBuffer
{
public:
    // With data, the buffer gets a version filled with it; a compute buffer gets an empty one;
    // other buffers get storage at their first write.
    BufferVK(VKBufferAllocator& allocator, const BufferVKDesc& desc, const void* initialData,
             VKCommandBuffer& commandBuffer);
    ~BufferVK() override;

    // Retires the current version and takes a recycled or new one; false (and no version) when
    // none can be made.
    bool NewVersion();

    // The mapped address of the current version at offset for writing, taking a new version first
    // when there is none or the GPU may use it; null without a mapping or when the offset is past
    // the end.
    void* BeginWrite(std::uint64_t offset);
    void EndWrite();

    // Writes size bytes (0: the whole buffer) at offset; without data it only makes sure there is a
    // version the GPU does not use. False when no version can be had or the range is not inside the
    // buffer.
    bool Update(const void* data, VKCommandBuffer& commandBuffer, std::uint64_t size, std::uint64_t offset);

    // Copies length bytes at offset of the current version to the destination once the GPU has done
    // all recorded work (the device submits and waits). False without a version or for a range
    // outside the buffer.
    bool ReadBack(void* destination, std::uint64_t length, std::uint64_t offset, VKCommandBuffer& commandBuffer);

    // The hidden counter of append and counter buffers; nothing without one.
    void SetCounter(std::uint32_t value, VKCommandBuffer& commandBuffer);
    void CopyCounterTo(BufferVK& destination, std::uint64_t destinationOffset, VKCommandBuffer& commandBuffer);

    // Records the barrier the access needs on the current version (or the counter), stamps it and
    // returns it; null without one.
    VKBufferResource* AccessForRead(VKCommandBuffer& commandBuffer, VkPipelineStageFlags stages, VkAccessFlags access);
    VKBufferResource* AccessCounter(VKCommandBuffer& commandBuffer, VkPipelineStageFlags stages, VkAccessFlags access);

    // The current version's buffer, stamped for the draw; null without a version.
    VkBuffer GetHandleForDraw(VKCommandBuffer& commandBuffer);
    VkBuffer GetNativeHandle() const;

    VKBufferResource* GetCurrentVersion() const { return m_Current; }
    VKBufferResource* GetCounterVersion() const { return m_Counter; }
    std::size_t GetRetiredCount() const { return m_Retired.size(); }
    std::uint64_t GetBufferSize() const { return m_Size; }
    // The id the device registered a compute buffer under; 0 for other buffers.
    ComputeBufferID GetComputeBufferID() const { return m_ComputeID; }
    void SetComputeBufferID(ComputeBufferID id) { m_ComputeID = id; }

private:
    bool IsRewrittenOften() const;
    bool HasComputeTarget() const { return (m_TargetFlags & kVKBufferTargetComputeMask) != 0; }
    void ReleaseCurrentVersion();
    void ReleaseRetired();
    VKBufferResource* Access(VKBufferResource* version, BufferBarrierState& state, VKCommandBuffer& commandBuffer,
                             VkPipelineStageFlags stages, VkAccessFlags access);
    // A host write when the version is host-visible, else a transfer write.
    void RecordWriteBarrier(VKCommandBuffer& commandBuffer, VKBufferResource& version, BufferBarrierState& state);

    VKBufferResource* m_Current = nullptr;
    VKBufferResource* m_Counter = nullptr;
    VKBufferAllocator& m_Allocator;
    BufferBarrierState m_CurrentBarrier;
    BufferBarrierState m_CounterBarrier;
    bool m_Recycle;
    std::deque<VKBufferResource*, stl_allocator<VKBufferResource*, kMemGfxDevice>> m_Retired; // oldest first
    std::uint64_t m_Size;
    std::uint32_t m_TargetFlags;
    ComputeBufferID m_ComputeID = 0;
    std::int32_t m_UsageMode;
};
