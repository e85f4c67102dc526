// The draw path of the Vulkan device, shared by the main device and the worker devices: binding the
// programs with their parameter values, the built-in matrices before each draw, the pipeline and
// descriptor sets, the vertex and index buffers, and the draws themselves with their statistics.

#include "Runtime/GfxDevice/vulkan/GfxDeviceVKBase.h"

#include <algorithm>

#include "Runtime/GfxDevice/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GpuProgramState.h"
#include "Runtime/GfxDevice/vulkan/BufferVK.h"
#include "Runtime/GfxDevice/vulkan/ConstantBufferSet.h"
#include "Runtime/GfxDevice/vulkan/GpuProgramsVK.h"
#include "Runtime/GfxDevice/vulkan/VKBufferResource.h"
#include "Runtime/GfxDevice/vulkan/VKDynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKImageFactory.h"
#include "Runtime/GfxDevice/vulkan/VKProgramValues.h"
#include "Runtime/GfxDevice/vulkan/VertexDeclarationVK.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr int kProgramStage = kShaderStageVertex;
constexpr std::uint64_t kIndexBytes = 2;

bool IsDrawTopology(int topology)
{
    return topology >= kPrimitiveTriangles && topology <= kPrimitivePoints;
}

// The bindings the pipeline gives the streams: those before the first without a stride.
int BoundStreamCount(const std::uint32_t* strides, int streamCount)
{
    int count = 0;
    while (count < streamCount && count < kPipelineKeyStreamCount && strides[count] != 0)
        ++count;
    return count;
}

// The constant buffer of the parameters that a per-draw matrix location names; -1 for none.
int FindMatrixBuffer(const GpuProgramParameters& parameters, const ConstantBufferKey& key)
{
    const dynamic_array<ConstantBufferInfo>& buffers = parameters.GetConstantBuffers();
    for (std::size_t i = 0; i < buffers.size(); ++i)
        if (ConstantBufferKey{buffers[i].size, buffers[i].nameID} == key)
            return static_cast<int>(i);
    return -1;
}

void FindBuiltinMatrixBindings(const GpuProgramParameters* parameters,
                               VKBuiltinMatrixBinding (&bindings)[kBuiltinPerDrawMatrixCount])
{
    for (VKBuiltinMatrixBinding& binding : bindings)
        binding = VKBuiltinMatrixBinding();
    if (parameters == nullptr)
        return;
    for (int matrix = 0; matrix < kBuiltinPerDrawMatrixCount; ++matrix)
    {
        const PerDrawMatrixSlot& slot = parameters->GetPerDrawMatrix(matrix);
        if (slot.index < 0)
            continue;
        VKBuiltinMatrixBinding& binding = bindings[matrix];
        int place = 0;
        const auto add = [&](std::int32_t offset, const ConstantBufferKey& key)
        {
            const int buffer = FindMatrixBuffer(*parameters, key);
            if (buffer < 0 || offset < 0 || place >= VKBuiltinMatrixBinding::kMaxPlaces)
                return;
            binding.buffer[place] = buffer;
            binding.offset[place] = offset;
            ++place;
        };
        add(slot.index, slot.key);
        for (int extra = 0; extra < kPerDrawMatrixExtraLocations; ++extra)
        {
            const PerDrawMatrixLocation& location = parameters->GetPerDrawMatrixExtra(matrix, extra);
            if (location.index >= 0)
                add(location.index, location.key);
        }
    }
}
} // namespace

void GfxDeviceVKBase::SetShadersThreadable(const GpuProgramState& state, const ShaderPropertyStore*,
                                           const ShaderPropertyStore*)
{
    PrepareCommandBuffer();
    m_RenderState.programFrame = m_FrameNumber;
    // Programs on the Vulkan renderer are made only by its own program factory: GpuProgramVK.
    GpuProgram* program = state.programs[kProgramStage];
    GpuProgramVK* vulkanProgram =
        program != nullptr && program->IsSupported() ? static_cast<GpuProgramVK*>(program) : nullptr;
    const GpuProgramParameters* parameters =
        vulkanProgram != nullptr ? state.parameters[kProgramStage] : nullptr;
    ::BindProgram(m_RenderState, vulkanProgram);
    m_RenderState.programParameters = parameters;
    m_RenderState.requested.bindings.UnbindConstantBuffers();
    FindBuiltinMatrixBindings(parameters, m_BuiltinMatrices);
    m_ProgramMatricesPending = true;
    if (parameters == nullptr || m_ConstantBuffers == nullptr)
        return;
    if (!m_ConstantBuffers->Setup(m_CurrentRecorder, m_FrameNumber, *parameters,
                                  vulkanProgram->GetConstantBufferSpace()))
    {
        LogMessageOnce("Vulkan: no room in the constant ring for a program's constant buffers", kLogModeError,
                       0);
        return;
    }
    VKProgramValueSections sections;
    if (!WriteProgramValues(*parameters, state.values[kProgramStage], state.valueSizes[kProgramStage],
                            *m_ConstantBuffers, m_CurrentRecorder, m_FrameNumber, sections))
        return;
    if (sections.textureCount != 0)
        SetTextures(kProgramStage, static_cast<int>(sections.textureCount), sections.textures);
    // The keyword expressions read the values just written; their mask is part of the pipeline's
    // key and becomes its specialization constants.
    vulkanProgram->EvaluateExpressions(*m_ConstantBuffers, m_RenderState.requested.key.variant);
    if (m_ResourceTable == nullptr || m_CurrentRecorder == nullptr)
        return;
    for (std::uint32_t i = 0; i < sections.bufferCount; ++i)
    {
        const VKBufferValue value = GetBufferValue(sections, i);
        BufferVK* buffer = m_ResourceTable->FindBuffer(static_cast<std::int32_t>(value.buffer));
        if (buffer != nullptr)
            m_RenderState.requested.bindings.BindBuffer(
                static_cast<BindingCode>(parameters->GetBufferParams()[value.parameterIndex].binding),
                *buffer, *m_CurrentRecorder);
    }
}

void GfxDeviceVKBase::ForgetProgram(const GpuProgram* program)
{
    if (program == nullptr || program != m_RenderState.program)
        return;
    ::BindProgram(m_RenderState, nullptr);
    m_RenderState.programParameters = nullptr;
    FindBuiltinMatrixBindings(nullptr, m_BuiltinMatrices);
}

void GfxDeviceVKBase::SetWorldMatrix(const Matrix4x4f& world)
{
    GfxThreadableDevice::SetWorldMatrix(world);
    m_WorldMatrixDirty = true;
}

void GfxDeviceVKBase::ForgetAppliedDrawState()
{
    Invalidate(m_AppliedState);
    m_RenderState.requested.bindings.InvalidateSets();
    m_AppliedCommandBuffer =
        m_CurrentRecorder != nullptr ? m_CurrentRecorder->GetCommandBuffer() : VK_NULL_HANDLE;
}

void GfxDeviceVKBase::WriteBuiltinMatrix(int matrix, const Matrix4x4f& value)
{
    const VKBuiltinMatrixBinding& binding = m_BuiltinMatrices[matrix];
    for (int place = 0; place < VKBuiltinMatrixBinding::kMaxPlaces && binding.buffer[place] >= 0; ++place)
        m_ConstantBuffers->Write(m_CurrentRecorder, m_FrameNumber, binding.buffer[place], value.GetPtr(),
                                 sizeof(Matrix4x4f), static_cast<std::uint64_t>(binding.offset[place]),
                                 false);
}

void GfxDeviceVKBase::BeforeDrawCall()
{
    PrepareDrawRecording();
    if (m_CurrentRecorder == nullptr || m_ConstantBuffers == nullptr)
        return;
    // Kept up to date for the renderers that read it, whether or not a program wants it.
    GetWorldViewMatrix();
    const BuiltinShaderParamValues& builtins = m_State.builtinParams;
    std::uint32_t changed = GetMatrixChangeBits();
    if (m_ProgramMatricesPending)
    {
        // A program bound since the last draw has none of the matrices yet.
        changed |= kGfxViewMatrixChanged | kGfxProjectionMatrixChanged;
        m_WorldMatrixDirty = true;
        m_ProgramMatricesPending = false;
    }
    if (m_WorldMatrixDirty)
    {
        WriteBuiltinMatrix(kPerDrawMatrixObjectToWorld, m_State.worldMatrix);
        if (m_BuiltinMatrices[kPerDrawMatrixWorldToObject].buffer[0] >= 0)
        {
            Matrix4x4f inverse;
            InvertMatrix3DAffine(m_State.worldMatrix, inverse);
            WriteBuiltinMatrix(kPerDrawMatrixWorldToObject, inverse);
        }
        m_WorldMatrixDirty = false;
    }
    if (changed != 0)
    {
        if ((changed & kGfxViewMatrixChanged) != 0)
        {
            WriteBuiltinMatrix(kPerDrawMatrixView, builtins.matrices[kShaderMatView]);
            WriteBuiltinMatrix(kPerDrawMatrixInvView, builtins.matrices[kShaderMatInvView]);
        }
        if ((changed & kGfxProjectionMatrixChanged) != 0)
            WriteBuiltinMatrix(kPerDrawMatrixProjection, builtins.matrices[kShaderMatProjection]);
        WriteBuiltinMatrix(kPerDrawMatrixViewProjection, builtins.matrices[kShaderMatViewProjection]);
        ClearMatrixChangeBits();
    }
    m_ConstantBuffers->BindAll(m_RenderState.requested.bindings);
}

bool GfxDeviceVKBase::ApplyDrawState()
{
    if (m_CurrentRecorder == nullptr || m_RenderState.program == nullptr || m_RenderPasses == nullptr ||
        m_CurrentRecorder->GetMode() != kCommandBufferInsideRenderPass)
        return false;
    const VkCommandBuffer commandBuffer = m_CurrentRecorder->GetCommandBuffer();
    if (commandBuffer == VK_NULL_HANDLE)
        return false;
    if (commandBuffer != m_AppliedCommandBuffer)
        ForgetAppliedDrawState();
    if (!Apply(m_AppliedState, commandBuffer, m_RenderState.requested, *m_RenderPasses))
        return false;
    if (m_RenderState.requested.randomWriteDirty)
    {
        BindingCode codes[kVKRandomWriteSlotCount];
        for (int i = 0; i < kVKRandomWriteSlotCount; ++i)
            codes[i] = i < kVulkanRandomWriteCount ? m_RenderState.program->GetRandomWriteCode(i) : 0;
        ApplyRandomWriteSlots(m_RenderState.requested, codes, *m_CurrentRecorder);
    }
    return m_RenderState.requested.bindings.Flush(*m_CurrentRecorder, *m_RenderState.program);
}

void GfxDeviceVKBase::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    if (index < 0 || index >= kVKRandomWriteSlotCount)
    {
        ErrorString(FormatString("vulkan: random-write slot %d is out of range; ignored", index).c_str());
        return;
    }
    BufferVK* found =
        m_ResourceTable != nullptr ? m_ResourceTable->FindBuffer(static_cast<std::int32_t>(buffer)) : nullptr;
    SetRandomWriteBuffer(m_RenderState.requested, found, index);
}

void GfxDeviceVKBase::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    LogMessageOnce(
        FormatString("vulkan: textures as random-write targets of draws are not supported (slot %d, "
                     "texture %u); not bound",
                     index, texture),
        kLogModeError, 0);
}

void GfxDeviceVKBase::ClearRandomWriteTargets()
{
    ClearRandomWriteSlots(m_RenderState.requested);
}

bool GfxDeviceVKBase::HasActiveRandomWriteTargets() const
{
    for (const VKRandomWriteSlot& slot : m_RenderState.requested.randomWriteSlots)
        if (slot.kind != kVKRandomWriteNone && (slot.buffer != nullptr || slot.texture != nullptr))
            return true;
    return false;
}

void GfxDeviceVKBase::BindVertexStreams(const VkBuffer* buffers, const VkDeviceSize* offsets, int streamCount,
                                        const VertexDeclarationVK* declaration)
{
    if (declaration == nullptr)
        return;
    const VkCommandBuffer commandBuffer = m_CurrentRecorder->GetCommandBuffer();
    const VkBuffer defaults = m_DefaultVertexBuffer != nullptr
                                  ? m_DefaultVertexBuffer->GetHandleForDraw(*m_CurrentRecorder)
                                  : VK_NULL_HANDLE;
    VkBuffer bound[kPipelineKeyStreamCount];
    VkDeviceSize boundOffsets[kPipelineKeyStreamCount];
    for (int i = 0; i < streamCount; ++i)
    {
        // A stream without a buffer has nothing to read: the default data stands in for it.
        bound[i] = buffers[i] != VK_NULL_HANDLE ? buffers[i] : defaults;
        boundOffsets[i] = buffers[i] != VK_NULL_HANDLE ? offsets[i] : 0;
    }
    if (streamCount > 0 && defaults != VK_NULL_HANDLE)
        g_VulkanAPI.vkCmdBindVertexBuffers(commandBuffer, 0, static_cast<std::uint32_t>(streamCount), bound,
                                           boundOffsets);
    const std::uint32_t layoutChannels = declaration != nullptr ? declaration->channelMask : 0;
    if ((m_RenderState.program->GetInputMask() & ~layoutChannels) != 0 && defaults != VK_NULL_HANDLE)
    {
        const VkDeviceSize zero = 0;
        g_VulkanAPI.vkCmdBindVertexBuffers(commandBuffer, static_cast<std::uint32_t>(streamCount), 1,
                                           &defaults, &zero);
    }
}

void GfxDeviceVKBase::CountDraw(int topology, std::uint32_t elementCount, std::uint32_t vertexCount,
                                std::uint32_t instances)
{
    if (!m_FrameStats.IsTimerRunning())
        return;
    m_FrameStats.drawCalls += 1;
    m_FrameStats.primitives +=
        static_cast<std::int32_t>(instances * GetPrimitiveCount(topology, elementCount));
    m_FrameStats.vertices += static_cast<std::int32_t>(instances * vertexCount);
}

void GfxDeviceVKBase::GatherStreams(GfxBuffer* indexBuffer, const VertexStreamSource* streams,
                                    int streamCount, VKDrawStreams& out)
{
    for (int i = 0; i < streamCount; ++i)
    {
        if (streams[i].buffer != nullptr)
            out.buffers[i] = static_cast<BufferVK*>(streams[i].buffer)->GetHandleForDraw(*m_CurrentRecorder);
        out.strides[i] = streams[i].stride;
    }
    out.indices = indexBuffer != nullptr
                      ? static_cast<BufferVK*>(indexBuffer)->GetHandleForDraw(*m_CurrentRecorder)
                      : VK_NULL_HANDLE;
}

void GfxDeviceVKBase::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                  const DrawBuffersRange* ranges, int rangeCount,
                                  VertexDeclaration* declaration, std::uint32_t /*channelMask*/)
{
    if (ranges == nullptr || rangeCount <= 0 || streamCount < 0 || (streamCount > 0 && streams == nullptr))
        return;
    streamCount = std::min(streamCount, kMaxVertexStreamSources);
    // Vertex data and the primitive count of each range come with the pass begun, so the buffers
    // are stamped for the recorder that draws them.
    BeforeDrawCall();
    if (m_CurrentRecorder == nullptr)
        return;
    VKDrawStreams drawStreams;
    GatherStreams(indexBuffer, streams, streamCount, drawStreams);
    if (indexBuffer != nullptr && drawStreams.indices == VK_NULL_HANDLE)
        return;
    const auto* layout = static_cast<const VertexDeclarationVK*>(declaration);
    const int boundStreams = BoundStreamCount(drawStreams.strides, streamCount);
    const VkCommandBuffer commandBuffer = m_CurrentRecorder->GetCommandBuffer();
    bool streamsBound = false;
    int pipelineTopology = -1;
    for (int r = 0; r < rangeCount; ++r)
    {
        const DrawBuffersRange& range = ranges[r];
        if (!IsDrawTopology(range.topology))
        {
            LogMessageOnce(
                FormatString("Vulkan: draw range with unknown topology %d skipped", range.topology),
                kLogModeError, 0);
            continue;
        }
        if (indexBuffer != nullptr &&
            std::uint64_t(range.firstIndexByte) + std::uint64_t(range.indexCount) * kIndexBytes >
                indexBuffer->GetSize())
        {
            LogMessageOnce(
                FormatString("Vulkan: draw range of %u indices from byte %u is past the index buffer's "
                             "%u bytes; skipped",
                             range.indexCount, range.firstIndexByte, indexBuffer->GetSize()),
                kLogModeError, 0);
            continue;
        }
        // Each topology has its own pipeline: a range of another topology than the last binds its own.
        if (range.topology != pipelineTopology)
        {
            ::PrepareDraw(m_RenderState, GetInvertProjectionMatrix(), drawStreams.strides, boundStreams,
                          layout, static_cast<std::int8_t>(range.topology));
            if (!ApplyDrawState())
                return;
            pipelineTopology = range.topology;
        }
        if (!streamsBound)
        {
            BindVertexStreams(drawStreams.buffers, drawStreams.offsets, boundStreams, layout);
            if (drawStreams.indices != VK_NULL_HANDLE)
                g_VulkanAPI.vkCmdBindIndexBuffer(commandBuffer, drawStreams.indices, 0, VK_INDEX_TYPE_UINT16);
            streamsBound = true;
        }
        const std::uint32_t instances = std::max<std::uint32_t>(range.instanceCount, 1);
        if (drawStreams.indices != VK_NULL_HANDLE)
            g_VulkanAPI.vkCmdDrawIndexed(commandBuffer, range.indexCount, instances,
                                         range.firstIndexByte / static_cast<std::uint32_t>(kIndexBytes),
                                         static_cast<std::int32_t>(range.baseVertex), 0);
        else
            g_VulkanAPI.vkCmdDraw(commandBuffer, range.vertexCount, instances, range.firstVertex, 0);
        CountDraw(range.topology,
                  drawStreams.indices != VK_NULL_HANDLE ? range.indexCount : range.vertexCount,
                  range.vertexCount, instances);
    }
}

void GfxDeviceVKBase::DrawRawBuffers(const VKGeometryDraw& draw)
{
    BeforeDrawCall();
    if (m_CurrentRecorder == nullptr || draw.records == nullptr || draw.recordCount <= 0)
        return;
    const int streamCount = std::min(draw.streamCount, static_cast<int>(kVKGeometryMaxStreams));
    const int boundStreams = BoundStreamCount(draw.strides, streamCount);
    const auto* layout = static_cast<const VertexDeclarationVK*>(draw.declaration);
    const VkCommandBuffer commandBuffer = m_CurrentRecorder->GetCommandBuffer();
    bool streamsBound = false;
    int pipelineTopology = -1;
    for (int r = 0; r < draw.recordCount; ++r)
    {
        const DynamicGeometryDrawRecord& record = draw.records[r];
        if (!IsDrawTopology(record.topology) || record.indexCount < 0 || record.vertexCount < 0 ||
            record.firstIndex < 0 || record.firstVertex < 0)
            continue;
        if (record.topology != pipelineTopology)
        {
            ::PrepareDraw(m_RenderState, GetInvertProjectionMatrix(), draw.strides, boundStreams, layout,
                          static_cast<std::int8_t>(record.topology));
            if (!ApplyDrawState())
                return;
            pipelineTopology = record.topology;
        }
        if (!streamsBound)
        {
            BindVertexStreams(draw.streams, draw.offsets, boundStreams, layout);
            if (draw.indexBuffer != VK_NULL_HANDLE)
                g_VulkanAPI.vkCmdBindIndexBuffer(commandBuffer, draw.indexBuffer, draw.indexOffset,
                                                 VK_INDEX_TYPE_UINT16);
            streamsBound = true;
        }
        const bool indexed = draw.indexBuffer != VK_NULL_HANDLE;
        if (indexed)
            g_VulkanAPI.vkCmdDrawIndexed(commandBuffer, static_cast<std::uint32_t>(record.indexCount), 1,
                                         static_cast<std::uint32_t>(record.firstIndex), record.baseVertex, 0);
        else
            g_VulkanAPI.vkCmdDraw(commandBuffer, static_cast<std::uint32_t>(record.vertexCount), 1,
                                  static_cast<std::uint32_t>(record.firstVertex), 0);
        CountDraw(record.topology,
                  static_cast<std::uint32_t>(indexed ? record.indexCount : record.vertexCount),
                  static_cast<std::uint32_t>(record.vertexCount), 1);
    }
}

void GfxDeviceVKBase::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams,
                                          int streamCount, VertexDeclaration* declaration,
                                          std::uint32_t /*channelMask*/, int topology,
                                          ComputeBufferID arguments, std::uint32_t argumentsOffset)
{
    BufferVK* argumentBuffer = m_ResourceTable != nullptr
                                   ? m_ResourceTable->FindBuffer(static_cast<std::int32_t>(arguments))
                                   : nullptr;
    if (argumentBuffer == nullptr || !IsDrawTopology(topology) || streamCount < 0 ||
        (streamCount > 0 && streams == nullptr))
        return;
    streamCount = std::min(streamCount, kMaxVertexStreamSources);
    BeforeDrawCall();
    if (m_CurrentRecorder == nullptr)
        return;
    VKDrawStreams drawStreams;
    GatherStreams(indexBuffer, streams, streamCount, drawStreams);
    VKBufferResource* argumentVersion = argumentBuffer->AccessForRead(
        *m_CurrentRecorder, VK_PIPELINE_STAGE_DRAW_INDIRECT_BIT, VK_ACCESS_INDIRECT_COMMAND_READ_BIT);
    const std::uint64_t argumentBytes =
        indexBuffer != nullptr ? sizeof(VkDrawIndexedIndirectCommand) : sizeof(VkDrawIndirectCommand);
    if (argumentVersion == nullptr || (indexBuffer != nullptr && drawStreams.indices == VK_NULL_HANDLE) ||
        std::uint64_t(argumentsOffset) + argumentBytes > argumentVersion->GetSize() ||
        (argumentsOffset & 3) != 0)
        return;
    const auto* layout = static_cast<const VertexDeclarationVK*>(declaration);
    const int boundStreams = BoundStreamCount(drawStreams.strides, streamCount);
    ::PrepareDraw(m_RenderState, GetInvertProjectionMatrix(), drawStreams.strides, boundStreams, layout,
                  static_cast<std::int8_t>(topology));
    if (!ApplyDrawState())
        return;
    BindVertexStreams(drawStreams.buffers, drawStreams.offsets, boundStreams, layout);
    const VkCommandBuffer commandBuffer = m_CurrentRecorder->GetCommandBuffer();
    if (drawStreams.indices != VK_NULL_HANDLE)
    {
        g_VulkanAPI.vkCmdBindIndexBuffer(commandBuffer, drawStreams.indices, 0, VK_INDEX_TYPE_UINT16);
        g_VulkanAPI.vkCmdDrawIndexedIndirect(commandBuffer, argumentVersion->GetBuffer(), argumentsOffset, 1,
                                             0);
    }
    else
    {
        g_VulkanAPI.vkCmdDrawIndirect(commandBuffer, argumentVersion->GetBuffer(), argumentsOffset, 1, 0);
    }
}

void GfxDeviceVKBase::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    DrawIndexedNullGeometry(topology, nullptr, vertexCount, instanceCount, 0);
}

void GfxDeviceVKBase::DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indices, int indexCount,
                                              int instanceCount, int startIndex)
{
    if (!IsDrawTopology(topology) || indexCount <= 0 || startIndex < 0)
        return;
    if (indices != nullptr &&
        (std::uint64_t(startIndex) + std::uint64_t(indexCount)) * kIndexBytes > indices->GetSize())
    {
        LogMessageOnce("Vulkan: a draw without vertex buffers reads past its index buffer; skipped",
                       kLogModeError, 0);
        return;
    }
    BeforeDrawCall();
    if (m_CurrentRecorder == nullptr)
        return;
    const VkBuffer indexHandle = indices != nullptr
                                     ? static_cast<BufferVK*>(indices)->GetHandleForDraw(*m_CurrentRecorder)
                                     : VK_NULL_HANDLE;
    if (indices != nullptr && indexHandle == VK_NULL_HANDLE)
        return;
    ::PrepareDraw(m_RenderState, GetInvertProjectionMatrix(), nullptr, 0, nullptr,
                  static_cast<std::int8_t>(topology));
    if (!ApplyDrawState())
        return;
    const VkCommandBuffer commandBuffer = m_CurrentRecorder->GetCommandBuffer();
    const std::uint32_t instances = static_cast<std::uint32_t>(std::max(instanceCount, 1));
    if (indexHandle != VK_NULL_HANDLE)
    {
        g_VulkanAPI.vkCmdBindIndexBuffer(commandBuffer, indexHandle, 0, VK_INDEX_TYPE_UINT16);
        g_VulkanAPI.vkCmdDrawIndexed(commandBuffer, static_cast<std::uint32_t>(indexCount), instances,
                                     static_cast<std::uint32_t>(startIndex), 0, 0);
    }
    else
    {
        g_VulkanAPI.vkCmdDraw(commandBuffer, static_cast<std::uint32_t>(indexCount), instances, 0, 0);
    }
}

void GfxDeviceVKBase::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments,
                                               std::uint32_t argumentsOffset)
{
    DrawIndexedNullGeometryIndirect(topology, nullptr, arguments, argumentsOffset);
}

void GfxDeviceVKBase::DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indices,
                                                      ComputeBufferID arguments,
                                                      std::uint32_t argumentsOffset)
{
    DrawBuffersIndirect(indices, nullptr, 0, nullptr, 0, topology, arguments, argumentsOffset);
}
