// The OpenGL device's programs, built-in matrices, draws and vertex and index buffers.

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GpuProgramState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Threaded/PropertySheetViews.h"
#include "Runtime/GfxDevice/opengles/ConstantBufferStore.h"
#include "Runtime/GfxDevice/opengles/GLBufferPool.h"
#include "Runtime/GfxDevice/opengles/GLCapabilityDetection.h"
#include "Runtime/GfxDevice/opengles/GfxBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/MappedDynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/opengles/NativeTextureMap.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"
#include "Runtime/GfxDevice/opengles/VertexAttribsGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr int kProgramStage = kShaderStageVertex;

bool IsDrawTopology(int topology)
{
    return topology >= kPrimitiveTriangles && topology <= kPrimitivePoints;
}

} // namespace

void GfxDeviceGLES::SetShadersThreadable(const GpuProgramState& state, const ShaderPropertyStore*,
                                         const ShaderPropertyStore*)
{
    GpuProgram* program = state.programs[kProgramStage];
    const bool glsl = program != nullptr && program->GetKind() == kGpuProgramKindGLSL;
    m_CurrentProgram = glsl ? static_cast<GlslGpuProgramGLES*>(program) : nullptr;
    m_CurrentProgramParams = glsl ? state.parameters[kProgramStage] : nullptr;
    if (m_CurrentProgram != nullptr && m_CurrentProgramParams != nullptr)
        m_CurrentProgram->ApplyGpuProgram(*m_CurrentProgramParams, state.values[kProgramStage],
                                          state.valueSizes[kProgramStage]);
    BindBuiltinMatrices(m_CurrentProgramParams);
}

void GfxDeviceGLES::SetShaderPropertiesCopied(const ShaderPropertyStore& properties)
{
    if (m_CurrentProgram == nullptr || m_CurrentProgramParams == nullptr)
        return;
    const ShaderPropertySheetView sheet = GetPropertySheetView(&properties);
    if (sheet.bounds == nullptr || sheet.bounds[0] == sheet.bounds[kPropertyGroupCount])
        return;
    m_PropertyBlob.clear();
    m_CurrentProgramParams->PackPropertyBlock(sheet, m_PropertyBlob);
    m_CurrentProgram->ApplyGpuProgram(*m_CurrentProgramParams, m_PropertyBlob.data(), m_PropertyBlob.size());
}

void GfxDeviceGLES::BindBuiltinMatrices(const GpuProgramParameters* parameters)
{
    for (BuiltinMatrixBinding& binding : m_BuiltinMatrices)
        binding = BuiltinMatrixBinding();
    if (parameters == nullptr)
        return;
    for (int matrix = 0; matrix < kBuiltinPerDrawMatrixCount; ++matrix)
    {
        const PerDrawMatrixSlot& slot = parameters->GetPerDrawMatrix(matrix);
        if (slot.index < 0)
            continue;
        BuiltinMatrixBinding& binding = m_BuiltinMatrices[matrix];
        binding.slot = &slot;
        // The matrix lives in the constant buffer whose name and size the slot names.
        for (const ConstantBufferInfo& buffer : parameters->GetConstantBuffers())
        {
            if (ConstantBufferKey{buffer.size, buffer.nameID} == slot.key)
            {
                binding.constantBufferSlot =
                    m_ConstantBuffers->FindAndBind(buffer.nameID, buffer.bindIndex, buffer.size);
                break;
            }
        }
    }
}

bool GfxDeviceGLES::IsShaderActive(int stage) const
{
    if (m_CurrentProgram == nullptr)
        return false;
    switch (stage)
    {
    case kShaderStageVertex:
        return m_CurrentProgram->GetShader(kGlslSlotVertex) != 0;
    case kShaderStageFragment:
        return m_CurrentProgram->GetShader(kGlslSlotFragment) != 0;
    case kShaderStageGeometry:
        return m_CurrentProgram->GetShader(kGlslSlotGeometry) != 0;
    case kShaderStageHull:
        return m_CurrentProgram->GetShader(kGlslSlotHull) != 0;
    case kShaderStageDomain:
        return m_CurrentProgram->GetShader(kGlslSlotDomain) != 0;
    default:
        return false;
    }
}

void GfxDeviceGLES::DestroyGpuProgram(GpuProgram* program)
{
    if (program != nullptr && program == m_CurrentProgram)
    {
        m_CurrentProgram = nullptr;
        m_CurrentProgramParams = nullptr;
        BindBuiltinMatrices(nullptr);
    }
    GfxThreadableDevice::DestroyGpuProgram(program);
}

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& world)
{
    GfxThreadableDevice::SetWorldMatrix(world);
    m_WorldMatrixDirty = true;
}

void GfxDeviceGLES::UploadBuiltinMatrix(int matrix, const Matrix4x4f& value)
{
    const BuiltinMatrixBinding& binding = m_BuiltinMatrices[matrix];
    if (binding.slot == nullptr)
        return;
    const float* data = value.GetPtr();
    if (binding.constantBufferSlot != -1)
        m_ConstantBuffers->SetData(binding.constantBufferSlot, binding.slot->index, data, sizeof(Matrix4x4f));
    else if (binding.slot->declaredAsVectorArray != 0)
        m_Api.gl.glUniform4fv(binding.slot->index, 4, data);
    else
        m_Api.gl.glUniformMatrix4fv(binding.slot->index, 1, GL_FALSE, data);
}

void GfxDeviceGLES::UploadBuiltinMatrices()
{
    const BuiltinShaderParamValues& builtins = m_State.builtinParams;
    if (m_WorldMatrixDirty)
    {
        UploadBuiltinMatrix(kPerDrawMatrixObjectToWorld, m_State.worldMatrix);
        if (m_BuiltinMatrices[kPerDrawMatrixWorldToObject].slot != nullptr)
        {
            Matrix4x4f inverse;
            InvertMatrix3DAffine(m_State.worldMatrix, inverse);
            UploadBuiltinMatrix(kPerDrawMatrixWorldToObject, inverse);
        }
    }
    const std::uint32_t changed = GetMatrixChangeBits();
    if (changed != 0)
    {
        if ((changed & kGfxViewMatrixChanged) != 0)
        {
            UploadBuiltinMatrix(kPerDrawMatrixView, builtins.matrices[kShaderMatView]);
            UploadBuiltinMatrix(kPerDrawMatrixInvView, builtins.matrices[kShaderMatInvView]);
        }
        if ((changed & kGfxProjectionMatrixChanged) != 0)
            UploadBuiltinMatrix(kPerDrawMatrixProjection, builtins.matrices[kShaderMatProjection]);
        UploadBuiltinMatrix(kPerDrawMatrixViewProjection, builtins.matrices[kShaderMatViewProjection]);
        ClearMatrixChangeBits();
    }
    m_WorldMatrixDirty = false;
}

void GfxDeviceGLES::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (index < 0 || index >= kRandomWriteTargetCount)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    m_RandomWriteMaxIndex = std::max(m_RandomWriteMaxIndex, index);
    m_RandomWriteTextures[index] = texture;
    m_RandomWriteBuffers[index] = 0;
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    if (index < 0 || index >= kRandomWriteTargetCount)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    m_RandomWriteMaxIndex = std::max(m_RandomWriteMaxIndex, index);
    m_RandomWriteTextures[index] = 0;
    m_RandomWriteBuffers[index] = buffer;
}

void GfxDeviceGLES::ClearRandomWriteTargets()
{
    for (TextureID& texture : m_RandomWriteTextures)
        texture = 0;
    for (ComputeBufferID& buffer : m_RandomWriteBuffers)
        buffer = 0;
    m_RandomWriteMaxIndex = -1;
}

void GfxDeviceGLES::BindRandomWriteTargets()
{
    if ((m_Api.GetGraphicsCapabilities().shaderFeatureBits & kGLFeatureRandomWrite) == 0 ||
        m_Api.gl.glBindImageTexture == nullptr)
        return;
    for (int i = 0; i <= m_RandomWriteMaxIndex; ++i)
    {
        if (m_RandomWriteBuffers[i] != 0)
        {
            // A buffer is written at binding i with the counter the program declares for its
            // buffer parameter i; a program with fewer buffers does not see it.
            if (m_CurrentProgramParams == nullptr ||
                static_cast<std::size_t>(i) >= m_CurrentProgramParams->GetBufferParams().size())
                continue;
            const BufferParameter& parameter = m_CurrentProgramParams->GetBufferParams()[static_cast<std::size_t>(i)];
            BindComputeBuffer(m_RandomWriteBuffers[i], i, parameter.counterBinding, parameter.counterOffset, false,
                              true);
            continue;
        }
        if (m_RandomWriteTextures[i] == 0)
            continue;
        auto* info = static_cast<TextureInfoGLES*>(NativeTextureMap::Find(m_RandomWriteTextures[i]));
        if (info == nullptr || info->imageFormat == 0)
            continue;
        m_Barriers.NoteRead(kGLBarrierShaderImageAccess, info->writeEpoch);
        info->writeEpoch = m_Barriers.NextWriteEpoch();
        m_Api.gl.glBindImageTexture(static_cast<GLuint>(i), info->name, 0, GL_TRUE, 0, GL_WRITE_ONLY,
                                    info->imageFormat);
    }
}

void GfxDeviceGLES::BeforeDrawCall()
{
    // Render targets bind lazily: a draw lands on the target requested last.
    ApplyPendingRenderTarget();
    GetWorldViewMatrix();
    UploadBuiltinMatrices();
    m_ConstantBuffers->UploadAndBind();
    BindRandomWriteTargets();
    m_Barriers.Flush(m_Api);
}

void GfxDeviceGLES::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                const DrawBuffersRange* ranges, int rangeCount,
                                VertexDeclaration* declaration, std::uint32_t channelMask)
{
    if (streamCount < 0 || streamCount > kMaxVertexStreamSources)
        return;
    GLVertexStream glStreams[kMaxVertexStreamSources];
    for (int i = 0; i < streamCount; ++i)
        glStreams[i] = GLStreamOf(streams[i]);
    GLDrawGeometry geometry = {glStreams, streamCount, false, nullptr, 0, 0, 0};
    if (indexBuffer != nullptr)
    {
        const GfxBufferGLES* indices = static_cast<const GfxBufferGLES*>(indexBuffer);
        geometry.indexed = true;
        geometry.indexData = indices->GetData();
        geometry.indexBuffer = indices->GetGLName();
        geometry.indexBytes = indices->GetSize();
    }
    DrawGeometry(geometry, ranges, rangeCount, declaration, channelMask);
}

void GfxDeviceGLES::DrawGeometry(const GLDrawGeometry& geometry, const DrawBuffersRange* ranges, int rangeCount,
                                 VertexDeclaration* declaration, std::uint32_t channelMask)
{
    if (declaration == nullptr || ranges == nullptr || rangeCount <= 0 || geometry.streamCount < 0 ||
        (geometry.indexed && geometry.indexBuffer == 0))
        return;
    const std::size_t streamTotal = static_cast<std::size_t>(geometry.streamCount);
    std::uint32_t maxVertexCount = 0;
    for (int i = 0; i < rangeCount; ++i)
        maxVertexCount = std::max(maxVertexCount, ranges[i].vertexCount);
    const bool baseVertexSupported = m_Api.GetCapabilities().glHasBaseVertex;
    if (baseVertexSupported)
        SetVertexAttribs(*this, channelMask, *declaration, geometry.streams, 0, streamTotal, maxVertexCount);
    BeforeDrawCall();

    const bool pointSize = m_Api.GetCapabilities().glNeedsProgramPointSize;
    const bool countStats = m_FrameStats.IsTimerRunning();
    const int geometryTopology =
        m_CurrentProgram != nullptr && m_CurrentProgram->GetShader(kGlslSlotGeometry) != 0
            ? m_CurrentProgram->GetGeometryInputTopology()
            : -1;
    std::int64_t lastBaseVertex = -1;
    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& range = ranges[i];
        if (!IsDrawTopology(range.topology))
        {
            LogMessageOnce(
                FormatString("OpenGL: draw range with unknown topology %d skipped", range.topology),
                kLogModeError, 0);
            continue;
        }
        // GL would read indices past the buffer's end.
        if (geometry.indexed &&
            std::uint64_t(range.firstIndexByte) + std::uint64_t(range.indexCount) * 2 > geometry.indexBytes)
        {
            LogMessageOnce(
                FormatString("OpenGL: draw range of %u indices from byte %u is past the index buffer's "
                             "%llu bytes; skipped",
                             range.indexCount, range.firstIndexByte,
                             static_cast<unsigned long long>(geometry.indexBytes)),
                kLogModeError, 0);
            continue;
        }
        const GfxPrimitiveType topology = static_cast<GfxPrimitiveType>(range.topology);
        if (!baseVertexSupported && range.baseVertex != lastBaseVertex)
        {
            SetVertexAttribs(*this, channelMask, *declaration, geometry.streams, range.baseVertex, streamTotal,
                             maxVertexCount);
            lastBaseVertex = range.baseVertex;
        }
        if (geometryTopology >= 0 && geometryTopology != range.topology)
            LogMessageOnce("The given primitive topology does not match with the topology expected by the "
                           "geometry shader",
                           kLogModeError, 0);
        const std::uint32_t instances = std::max<std::uint32_t>(range.instanceCount, 1);
        if (topology == kPrimitivePoints && pointSize)
            m_Api.Enable(kGLCapProgramPointSize);
        if (geometry.indexed)
        {
            m_Api.BindElementArrayBuffer(geometry.indexBuffer);
            m_Api.DrawElements(topology, geometry.indexOffset + range.firstIndexByte,
                               static_cast<int>(range.indexCount),
                               baseVertexSupported ? static_cast<int>(range.baseVertex) : 0, instances);
        }
        else
            m_Api.DrawArrays(topology, static_cast<int>(range.firstVertex),
                             static_cast<int>(range.vertexCount), instances);
        if (topology == kPrimitivePoints && pointSize)
            m_Api.Disable(kGLCapProgramPointSize);
        if (countStats)
        {
            const std::uint32_t count = geometry.indexed ? range.indexCount : range.vertexCount;
            m_FrameStats.drawCalls += 1;
            m_FrameStats.primitives +=
                static_cast<std::int32_t>(instances * GetPrimitiveCount(topology, count));
            m_FrameStats.vertices += static_cast<std::int32_t>(instances * range.vertexCount);
        }
    }

    if (geometry.indexData != nullptr)
        geometry.indexData->StampFrameUse();
    m_ConstantBuffers->NoteFrameUse();
    for (int i = 0; i < geometry.streamCount; ++i)
    {
        if (geometry.streams[i].data != nullptr)
            geometry.streams[i].data->StampFrameUse();
    }
    AfterDrawCall();
}

DynamicGeometryBuffer* GfxDeviceGLES::CreateDynamicGeometryBuffer()
{
    if (m_BufferPool == nullptr)
        return nullptr;
    if (m_Api.GetCapabilities().glUseMappedDynamicGeometry)
        return MOXEL_NEW(MappedDynamicGeometryBuffer, kMemGfxDevice, *this, kDynamicGeometryMapped, 1048576u, 65536u);
    return MOXEL_NEW(MappedDynamicGeometryBuffer, kMemGfxDevice, *this, kDynamicGeometryUploaded, 0u, 0u);
}

std::uint32_t GfxDeviceGLES::GetDefaultVertexChannels() const
{
    // Shader channels 1 (normal), 2 (colour), 3 (texture coordinate 0) and 7 (tangent).
    return (1u << 1) | (1u << 2) | (1u << 3) | (1u << 7);
}

void GfxDeviceGLES::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    if (!IsDrawTopology(topology) || vertexCount <= 0)
        return;
    BeforeDrawCall();
    m_Api.DrawArrays(topology, 0, vertexCount, static_cast<std::uint32_t>(std::max(instanceCount, 1)));
}

void GfxDeviceGLES::DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indices, int indexCount,
                                            int instanceCount, int startIndex)
{
    if (indices == nullptr || !IsDrawTopology(topology) || indexCount <= 0 || startIndex < 0)
        return;
    BeforeDrawCall();
    m_Api.BindElementArrayBuffer(GetGLBufferName(indices));
    m_Api.DrawElements(topology, static_cast<std::uintptr_t>(startIndex) * 2, indexCount, 0,
                       static_cast<std::uint32_t>(std::max(instanceCount, 1)));
}

void GfxDeviceGLES::RenderTargetBarrier()
{
    const GraphicsCaps& caps = m_Api.GetGraphicsCapabilities();
    // Coherent blending orders the reads of the target by itself.
    if (caps.hasAdvancedBlend && !caps.hasAdvancedBlendCoherent && m_Api.gl.glBlendBarrier != nullptr)
        m_Api.gl.glBlendBarrier();
}

void GfxDeviceGLES::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (program == nullptr || name == nullptr || program->GetKind() != kGpuProgramKindGLSL)
        return;
    const GLuint object = static_cast<GlslGpuProgramGLES*>(program)->GetProgram();
    if (object != 0 && object != kInvalidGLName)
        m_Api.SetObjectLabel(kGLLabelProgram, object, static_cast<GLsizei>(std::strlen(name)), name);
}

void GfxDeviceGLES::SetBufferName(GfxBuffer* buffer, const char* name)
{
    const GLuint object = GetGLBufferName(buffer);
    if (object != 0 && name != nullptr)
        m_Api.SetObjectLabel(kGLLabelBuffer, object, static_cast<GLsizei>(std::strlen(name)), name);
}

GfxBuffer* GfxDeviceGLES::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, std::uint32_t)
{
    if (m_BufferPool == nullptr)
        return nullptr;
    GfxBufferGLES* buffer = MOXEL_NEW(GfxBufferGLES, kMemGfxDevice, *m_BufferPool, desc, initialData);
    RegisterBuffer(buffer);
    if (desc.target == kGfxBufferTargetCompute && HasCompute())
    {
        const ComputeBufferID id = desc.computeBufferID != 0 ? desc.computeBufferID : CreateComputeBufferID();
        buffer->SetComputeBufferID(id);
        m_ComputeBuffers[id] = ComputeBufferRecordGLES{buffer, 0};
    }
    return buffer;
}

void GfxDeviceGLES::UpdateBuffer(GfxBuffer* buffer, const void* data, std::uint32_t)
{
    if (buffer != nullptr)
        static_cast<GfxBufferGLES*>(buffer)->Upload(data);
}

void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* buffer, std::size_t offset, std::size_t size)
{
    return buffer != nullptr ? static_cast<GfxBufferGLES*>(buffer)->BeginWrite(offset, size) : nullptr;
}

void GfxDeviceGLES::EndBufferWrite(GfxBuffer* buffer, std::size_t bytesWritten)
{
    if (buffer != nullptr)
        static_cast<GfxBufferGLES*>(buffer)->EndWrite(bytesWritten);
}

void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    if (TransformFeedbackSkinning::HasQueuedWork())
        TransformFeedbackSkinning::FlushDeferred(*this);
    UnregisterBuffer(buffer);
    ForgetComputeBuffer(static_cast<GfxBufferGLES*>(buffer)->GetComputeBufferID());
    MOXEL_DELETE(buffer, kMemGfxDevice);
}

void* GfxDeviceGLES::GetNativeVertexBufferPointer(GfxBuffer* buffer)
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(GetGLBufferName(buffer)));
}

void* GfxDeviceGLES::GetNativeIndexBufferPointer(GfxBuffer* buffer)
{
    return GetNativeVertexBufferPointer(buffer);
}
