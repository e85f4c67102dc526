#include "Runtime/GfxDevice/vulkan/BufferVK.h"

#include <cstring>

#include "Runtime/GfxDevice/vulkan/VKCommandBuffer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr VkBufferUsageFlags kComputeUsage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT |
                                             VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
constexpr VkBufferUsageFlags kTexelUsage =
    VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT;

GfxBufferDesc BaseDesc(const BufferVKDesc& desc)
{
    GfxBufferDesc base = {};
    base.size = static_cast<std::uint32_t>(desc.size);
    if ((desc.targetFlags & kVKBufferTargetComputeMask) != 0)
        base.target = kGfxBufferTargetCompute;
    else if ((desc.targetFlags & kVKBufferTargetIndex) != 0)
        base.target = kGfxBufferTargetIndex;
    else
        base.target = kGfxBufferTargetVertex;
    base.usage = desc.usageMode;
    return base;
}

bool IsInside(std::uint64_t offset, std::uint64_t length, std::uint64_t size)
{
    return offset <= size && length <= size - offset;
}

void ReportOutsideRange(const char* operation, std::uint64_t length, std::uint64_t offset, std::uint64_t size)
{
    ErrorString(FormatString("Vulkan buffer %s of %llu bytes at %llu is outside its %llu bytes", operation,
                             static_cast<unsigned long long>(length), static_cast<unsigned long long>(offset),
                             static_cast<unsigned long long>(size))
                    .c_str());
}
} // namespace

BufferVK::BufferVK(VKBufferAllocator& allocator, const BufferVKDesc& desc, const void* initialData,
                   VKCommandBuffer& commandBuffer)
    : GfxBuffer(BaseDesc(desc)), m_Allocator(allocator), m_Size(desc.size), m_TargetFlags(desc.targetFlags),
      m_UsageMode(desc.usageMode)
{
    m_Recycle = desc.usageMode == kGfxBufferUsageDynamic && !HasComputeTarget();
    if (initialData != nullptr)
    {
        if (NewVersion())
            m_Current->Upload(initialData, m_Size, 0, commandBuffer, m_Allocator);
    }
    else if (HasComputeTarget())
    {
        NewVersion();
    }
}

BufferVK::~BufferVK()
{
    ReleaseCurrentVersion();
    ReleaseRetired();
}

bool BufferVK::IsRewrittenOften() const
{
    return m_UsageMode == kGfxBufferUsageDynamic || m_UsageMode == kGfxBufferUsageStream;
}

void BufferVK::ReleaseRetired()
{
    for (VKBufferResource* version : m_Retired)
        m_Allocator.GetReleaseQueue().Release(version);
    m_Retired.clear();
}

void BufferVK::ReleaseCurrentVersion()
{
    if (m_Current == nullptr)
        return;
    if (m_Recycle)
        m_Retired.push_back(m_Current);
    else
        m_Allocator.GetReleaseQueue().Release(m_Current);
    m_Allocator.GetReleaseQueue().Release(m_Counter);
    m_Current = nullptr;
    m_Counter = nullptr;
}

bool BufferVK::NewVersion()
{
    ReleaseCurrentVersion();
    // What was tracked belongs to the version just retired.
    m_CurrentBarrier = BufferBarrierState{};
    m_CounterBarrier = BufferBarrierState{};
    if (!m_Retired.empty())
    {
        VKBufferResource* oldest = m_Retired.front();
        if (oldest->GetSize() >= m_Size)
        {
            if (!oldest->IsInUse())
            {
                m_Retired.pop_front();
                m_Current = oldest;
                return true;
            }
        }
        else if (m_Recycle)
        {
            ReleaseRetired();
        }
    }

    VkBufferUsageFlags usage = 0;
    if ((m_TargetFlags & kVKBufferTargetVertex) != 0)
        usage = VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    else if ((m_TargetFlags & kVKBufferTargetIndex) != 0)
        usage = VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
    VkMemoryPropertyFlags memory = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    if (!IsRewrittenOften() || HasComputeTarget())
    {
        if (m_Allocator.HasSeparateVideoMemory())
        {
            // Filled through staging copies, and read back through them.
            usage |= VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
            memory = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
        }
        if (HasComputeTarget())
        {
            usage |= kComputeUsage;
            if ((m_TargetFlags & kVKBufferTargetIndirectArguments) != 0)
                usage |= VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT;
            if ((m_TargetFlags & (kVKBufferTargetComputeAppend | kVKBufferTargetComputeCounter)) != 0)
                m_Counter = m_Allocator.CreateBuffer(4, kComputeUsage, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
            else
                usage |= kTexelUsage;
        }
    }
    m_Current = m_Allocator.CreateBuffer(m_Size, usage, memory);
    return m_Current != nullptr;
}

void* BufferVK::BeginWrite(std::uint64_t offset)
{
    if (m_Current == nullptr || m_Current->GetBuffer() == VK_NULL_HANDLE || m_Current->IsInUse())
    {
        if (!NewVersion())
            return nullptr;
    }
    if (m_Current->GetMapped() == nullptr || offset >= m_Size)
        return nullptr;
    return static_cast<std::uint8_t*>(m_Current->GetMapped()) + offset;
}

void BufferVK::EndWrite()
{
    if (m_Current != nullptr)
        m_Current->FlushIfNotCoherent(0, m_Size);
}

void BufferVK::RecordWriteBarrier(VKCommandBuffer& commandBuffer, VKBufferResource& version,
                                  BufferBarrierState& state)
{
    if (version.IsHostVisible())
        commandBuffer.BufferBarrier(&state.stages, &state.access, version.GetBuffer(), VK_PIPELINE_STAGE_HOST_BIT,
                                    VK_ACCESS_HOST_WRITE_BIT);
    else
        commandBuffer.BufferBarrier(&state.stages, &state.access, version.GetBuffer(),
                                    VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT);
}

bool BufferVK::Update(const void* data, VKCommandBuffer& commandBuffer, std::uint64_t size, std::uint64_t offset)
{
    const std::uint64_t length = size != 0 ? size : m_Size;
    if (!IsInside(offset, length, m_Size))
    {
        ReportOutsideRange("update", length, offset, m_Size);
        return false;
    }
    const bool keepsVersion = m_Current != nullptr && m_Current->GetBuffer() != VK_NULL_HANDLE &&
                              (IsRewrittenOften() || HasComputeTarget());
    if (!keepsVersion || m_Current->IsInUse())
    {
        if (!NewVersion())
            return false;
    }
    if (data == nullptr)
        return true;
    // Every write is tracked, so the GPU's next read of the version waits for it (a staging copy
    // in particular is a GPU write that a later vertex or index read must see).
    RecordWriteBarrier(commandBuffer, *m_Current, m_CurrentBarrier);
    return m_Current->Upload(data, length, offset, commandBuffer, m_Allocator);
}

bool BufferVK::ReadBack(void* destination, std::uint64_t length, std::uint64_t offset,
                        VKCommandBuffer& commandBuffer)
{
    if (m_Current == nullptr || length == 0)
        return false;
    if (!IsInside(offset, length, m_Size))
    {
        ReportOutsideRange("read-back", length, offset, m_Size);
        return false;
    }
    VKBufferResource* source = m_Current;
    VKBufferResource* staging = nullptr;
    std::uint64_t sourceOffset = offset;
    if (m_Current->IsHostVisible())
    {
        AccessForRead(commandBuffer, VK_PIPELINE_STAGE_HOST_BIT, VK_ACCESS_HOST_READ_BIT);
    }
    else
    {
        staging = m_Allocator.CreateBuffer(length, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                           VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
        if (staging == nullptr)
            return false;
        AccessForRead(commandBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT);
        staging->Stamp(commandBuffer.GetFrameNumber());
        const VkBufferCopy region = {offset, 0, length};
        commandBuffer.CopyBuffer(m_Current->GetBuffer(), staging->GetBuffer(), 1, &region);
        source = staging;
        sourceOffset = 0;
    }
    m_Allocator.FinishRendering();
    const bool mapped = source->GetMapped() != nullptr;
    if (mapped)
    {
        source->InvalidateIfNotCoherent();
        std::memcpy(destination, static_cast<const std::uint8_t*>(source->GetMapped()) + sourceOffset, length);
    }
    m_Allocator.GetReleaseQueue().Release(staging);
    return mapped;
}

void BufferVK::SetCounter(std::uint32_t value, VKCommandBuffer& commandBuffer)
{
    if (m_Counter == nullptr)
        return;
    RecordWriteBarrier(commandBuffer, *m_Counter, m_CounterBarrier);
    m_Counter->Stamp(commandBuffer.GetFrameNumber());
    m_Counter->Upload(&value, sizeof(value), 0, commandBuffer, m_Allocator);
}

void BufferVK::CopyCounterTo(BufferVK& destination, std::uint64_t destinationOffset, VKCommandBuffer& commandBuffer)
{
    if (m_Counter == nullptr || destination.m_Current == nullptr ||
        !IsInside(destinationOffset, sizeof(std::uint32_t), destination.m_Size))
        return;
    VKBufferResource* target = destination.AccessForRead(commandBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT,
                                                         VK_ACCESS_TRANSFER_WRITE_BIT);
    AccessCounter(commandBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT);
    const VkBufferCopy region = {0, destinationOffset, sizeof(std::uint32_t)};
    commandBuffer.CopyBuffer(m_Counter->GetBuffer(), target->GetBuffer(), 1, &region);
}

VKBufferResource* BufferVK::Access(VKBufferResource* version, BufferBarrierState& state,
                                   VKCommandBuffer& commandBuffer, VkPipelineStageFlags stages, VkAccessFlags access)
{
    if (version == nullptr)
        return nullptr;
    commandBuffer.BufferBarrier(&state.stages, &state.access, version->GetBuffer(), stages, access);
    version->Stamp(commandBuffer.GetFrameNumber());
    return version;
}

VKBufferResource* BufferVK::AccessForRead(VKCommandBuffer& commandBuffer, VkPipelineStageFlags stages,
                                          VkAccessFlags access)
{
    return Access(m_Current, m_CurrentBarrier, commandBuffer, stages, access);
}

VKBufferResource* BufferVK::AccessCounter(VKCommandBuffer& commandBuffer, VkPipelineStageFlags stages,
                                          VkAccessFlags access)
{
    return Access(m_Counter, m_CounterBarrier, commandBuffer, stages, access);
}

VkBuffer BufferVK::GetHandleForDraw(VKCommandBuffer& commandBuffer)
{
    if (m_Current == nullptr)
        return VK_NULL_HANDLE;
    m_Current->Stamp(commandBuffer.GetFrameNumber());
    return m_Current->GetBuffer();
}

VkBuffer BufferVK::GetNativeHandle() const
{
    return m_Current != nullptr ? m_Current->GetBuffer() : VK_NULL_HANDLE;
}
