// GfxDeviceVK's compute: kernels made from SPIR-V, constant buffers taken from the constant ring for
// each update, textures and storage buffers bound into the compute binding state, compute-buffer
// data written and read back, and dispatches recorded outside render passes.

#include "Runtime/GfxDevice/vulkan/GfxDeviceVK.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/vulkan/BufferVK.h"
#include "Runtime/GfxDevice/vulkan/ComputeProgramVK.h"
#include "Runtime/GfxDevice/vulkan/TextureImageHolder.h"
#include "Runtime/GfxDevice/vulkan/VKImageFactory.h"
#include "Runtime/GfxDevice/vulkan/VKRingBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKSamplerCache.h"
#include "Runtime/GfxDevice/vulkan/VKTextureRegistry.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"

namespace
{
ComputeProgramVK* ProgramOf(ComputeProgramHandle program)
{
    return static_cast<ComputeProgramVK*>(program.object);
}
} // namespace

BufferVK* GfxDeviceVK::FindComputeBuffer(ComputeBufferID id)
{
    return id != 0 && m_ResourceTable != nullptr ? m_ResourceTable->FindBuffer(static_cast<std::int32_t>(id)) : nullptr;
}

ComputeProgramHandle GfxDeviceVK::CreateComputeProgram(const std::uint8_t* code, std::size_t size)
{
    if (code == nullptr || size == 0)
        return ComputeProgramHandle{};
    auto* program = MOXEL_NEW(ComputeProgramVK, kMemGfxDevice, m_Context->device, code, size);
    if (program != nullptr && !program->CreateShaderModule())
    {
        MOXEL_DELETE(program, kMemGfxDevice);
        program = nullptr;
    }
    return ComputeProgramHandle{program};
}

void GfxDeviceVK::CreateComputeConstantBuffers(int count, const std::uint32_t*, ComputeConstantBufferHandle* out)
{
    // The handles only number the buffers: their contents come from the ring at every update.
    for (int i = 0; out != nullptr && i < count; ++i)
        out[i].object = reinterpret_cast<void*>(static_cast<std::uintptr_t>(i + 1));
}

void GfxDeviceVK::UpdateComputeConstantBuffers(int count, ComputeConstantBufferHandle*, std::uint32_t,
                                               std::uint64_t dataSize, const std::uint8_t* data,
                                               const std::uint32_t* sizes, const std::uint32_t* offsets,
                                               const int* bindPoints)
{
    m_ComputeBindings.UnbindConstantBuffers();
    StartFrameIfNeeded();
    EnsureRecordingMode(kCommandBufferOutsideRenderPass);
    if (count <= 0 || data == nullptr || sizes == nullptr || offsets == nullptr || bindPoints == nullptr)
        return;
    // Every buffer with a bind point is uploaded at every update, whatever the dirty mask says.
    for (int i = 0; i < count; ++i)
    {
        if (bindPoints[i] == -1 || sizes[i] == 0)
            continue;
        if (std::uint64_t(offsets[i]) + sizes[i] > dataSize)
        {
            LogMessageOnce("Vulkan: a compute constant buffer lies outside its data; not uploaded", kLogModeError, 0);
            continue;
        }
        const VKRingAllocation block = m_UniformRing->Allocate(sizes[i], m_CurrentRecorder, m_FrameNumber);
        if (block.pointer == nullptr)
        {
            LogMessageOnce("Vulkan: no room in the constant ring for a compute constant buffer", kLogModeError, 0);
            continue;
        }
        std::memcpy(block.pointer, data + offsets[i], sizes[i]);
        m_ComputeBindings.BindUniformBuffer(static_cast<BindingCode>(bindPoints[i]),
                                            {block.buffer, block.offset, sizes[i]}, block.pointer);
    }
    m_UniformRing->CopyPendingLocked(*m_CurrentRecorder);
}

void GfxDeviceVK::UpdateComputeResources(int textureCount, const TextureBinding* textures, const SamplerBinding*,
                                         int bufferCount, const ComputeBufferID* buffers, const int* bufferBindPoints)
{
    StartFrameIfNeeded();
    EnsureRecordingMode(kCommandBufferOutsideRenderPass);
    m_ComputeBindings.UnbindResources();
    for (int i = 0; textures != nullptr && i < textureCount; ++i)
    {
        TextureImageHolder* holder = m_Textures->Lookup(static_cast<std::int32_t>(textures[i].textureID));
        if (holder != nullptr && holder->GetSampler() != nullptr)
            m_ComputeBindings.BindTexture(static_cast<BindingCode>(textures[i].textureUnit), *holder,
                                          holder->GetSampler()->GetHandle(), *m_CurrentRecorder);
    }
    for (int i = 0; buffers != nullptr && bufferBindPoints != nullptr && i < bufferCount; ++i)
    {
        BufferVK* buffer = FindComputeBuffer(buffers[i]);
        if (buffer == nullptr)
            continue;
        const BindingCode code = static_cast<BindingCode>(bufferBindPoints[i]);
        // A kernel may write what it is given: the access counts as a write for the next reader.
        VKBufferResource* version = buffer->AccessForRead(*m_CurrentRecorder, GetBindingPipelineStages(code),
                                                          VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT);
        if (version != nullptr)
            m_ComputeBindings.BindStorageBuffer(code, {version->GetBuffer(), 0, buffer->GetBufferSize()});
    }
}

void GfxDeviceVK::SetComputeBufferData(ComputeBufferID id, const void* data, std::size_t size, std::size_t offset)
{
    BufferVK* buffer = FindComputeBuffer(id);
    if (buffer == nullptr || data == nullptr)
        return;
    StartFrameIfNeeded();
    EnsureRecordingMode(kCommandBufferOutsideRenderPass);
    if (!buffer->Update(data, *m_CurrentRecorder, size, offset))
        LogMessageOnce("Vulkan: compute buffer data outside the buffer; not written", kLogModeError, 0);
}

void GfxDeviceVK::GetComputeBufferData(ComputeBufferID id, void* destination, std::size_t size, std::size_t offset)
{
    BufferVK* buffer = FindComputeBuffer(id);
    if (buffer == nullptr || destination == nullptr)
        return;
    StartFrameIfNeeded();
    EnsureRecordingMode(kCommandBufferOutsideRenderPass);
    if (!buffer->ReadBack(destination, size, offset, *m_CurrentRecorder))
        LogMessageOnce("Vulkan: compute buffer read outside the buffer; nothing read", kLogModeError, 0);
}

void GfxDeviceVK::SetComputeBufferCounterValue(ComputeBufferID id, std::uint32_t value)
{
    BufferVK* buffer = FindComputeBuffer(id);
    if (buffer == nullptr)
        return;
    StartFrameIfNeeded();
    EnsureRecordingMode(kCommandBufferOutsideRenderPass);
    buffer->SetCounter(value, *m_CurrentRecorder);
}

void GfxDeviceVK::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination,
                                         std::uint32_t destinationOffset)
{
    BufferVK* from = FindComputeBuffer(source);
    BufferVK* to = FindComputeBuffer(destination);
    if (from == nullptr || to == nullptr)
        return;
    StartFrameIfNeeded();
    EnsureRecordingMode(kCommandBufferOutsideRenderPass);
    from->CopyCounterTo(*to, destinationOffset, *m_CurrentRecorder);
}

bool GfxDeviceVK::PrepareDispatch(ComputeProgramVK& program)
{
    const VkPipeline pipeline = program.GetPipeline(m_ComputeBindings);
    if (pipeline == VK_NULL_HANDLE)
        return false;
    StartFrameIfNeeded();
    EnsureRecordingMode(kCommandBufferOutsideRenderPass);
    const VkCommandBuffer commandBuffer = m_CurrentRecorder->GetCommandBuffer();
    if (commandBuffer == VK_NULL_HANDLE)
        return false;
    g_VulkanAPI.vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline);
    program.SetLayouts(m_ComputeBindings);
    // The recorder may hold a fresh buffer since the last dispatch: its sets are bound again.
    m_ComputeBindings.InvalidateSets();
    return m_ComputeBindings.Flush(*m_CurrentRecorder, program);
}

void GfxDeviceVK::DispatchComputeProgram(ComputeProgramHandle program, std::uint32_t x, std::uint32_t y,
                                         std::uint32_t z)
{
    ComputeProgramVK* kernel = ProgramOf(program);
    if (kernel == nullptr || !PrepareDispatch(*kernel))
        return;
    g_VulkanAPI.vkCmdDispatch(m_CurrentRecorder->GetCommandBuffer(), x, y, z);
}

void GfxDeviceVK::DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID arguments,
                                                 std::uint32_t argumentsOffset)
{
    ComputeProgramVK* kernel = ProgramOf(program);
    BufferVK* argumentBuffer = FindComputeBuffer(arguments);
    if (kernel == nullptr || argumentBuffer == nullptr ||
        std::uint64_t(argumentsOffset) + sizeof(VkDispatchIndirectCommand) > argumentBuffer->GetBufferSize() ||
        (argumentsOffset & 3) != 0 || !PrepareDispatch(*kernel))
        return;
    VKBufferResource* version = argumentBuffer->AccessForRead(*m_CurrentRecorder, VK_PIPELINE_STAGE_DRAW_INDIRECT_BIT,
                                                               VK_ACCESS_INDIRECT_COMMAND_READ_BIT);
    if (version != nullptr)
        g_VulkanAPI.vkCmdDispatchIndirect(m_CurrentRecorder->GetCommandBuffer(), version->GetBuffer(), argumentsOffset);
}
