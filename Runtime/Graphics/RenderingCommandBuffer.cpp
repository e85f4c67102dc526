#include "Runtime/Graphics/RenderingCommandBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/ComputeShader.h"
#include "Runtime/Graphics/InstancedArrayDrawing.h"
#include "Runtime/Graphics/Materials/Material.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"
#include "Runtime/Graphics/Materials/SharedMaterialData.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr std::size_t kInitialCapacity = 256;
constexpr std::size_t kStreamAlignment = 64;

int IDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

std::size_t AlignUp(std::size_t value, std::size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// Script ints narrowed to the 16-bit sub-mesh and pass fields: a pass of 65535 must not become -1
// (every pass), so values outside the field are stored as an index no mesh or shader has.
std::int16_t NarrowIndex(int value)
{
    if (value < -1)
        return -2;
    return static_cast<std::int16_t>(std::min(value, 0x7FFF));
}

const std::size_t kPayloadSizes[kRenderCommandCount] = {
    sizeof(rendercommand::DrawRenderer),
    sizeof(rendercommand::DrawMesh),
    sizeof(rendercommand::DrawProcedural),
    sizeof(rendercommand::DrawProceduralIndirect),
    sizeof(rendercommand::DrawMeshInstanced),
    sizeof(rendercommand::DrawMeshInstancedIndirect),
    sizeof(rendercommand::SetComputeParam),
    sizeof(rendercommand::SetComputeTextureParam),
    sizeof(rendercommand::SetComputeBufferParam),
    sizeof(rendercommand::DispatchCompute),
    sizeof(rendercommand::CopyCounterValue),
    sizeof(rendercommand::SetRenderTarget),
    sizeof(rendercommand::SetRenderTargetMulti),
    sizeof(rendercommand::SetViewport),
    sizeof(rendercommand::CopyTexture),
    sizeof(rendercommand::Blit),
    sizeof(rendercommand::ClearRenderTarget),
    sizeof(rendercommand::GetTemporaryRT),
    sizeof(rendercommand::ReleaseTemporaryRT),
    sizeof(rendercommand::SetGlobalFloat),
    sizeof(rendercommand::SetGlobalVector),
    sizeof(rendercommand::SetGlobalMatrix),
    sizeof(rendercommand::SetGlobalTexture),
    sizeof(rendercommand::SetGlobalBuffer),
    sizeof(rendercommand::SetGlobalArray),
    sizeof(rendercommand::SetGlobalArray),
    sizeof(rendercommand::SetGlobalArray),
    sizeof(rendercommand::SetShaderKeyword),
    sizeof(rendercommand::SetViewProjectionMatrices),
    sizeof(rendercommand::SetGlobalDepthBias),
    sizeof(rendercommand::SetShadowSamplingMode),
    sizeof(rendercommand::IssuePluginEvent),
    sizeof(rendercommand::Reserved),
    sizeof(rendercommand::Reserved),
    sizeof(rendercommand::IssuePluginEventAndData),
    sizeof(rendercommand::IssuePluginCustomBlit),
};

const std::size_t kArrayElementSizes[3] = {4, 16, 64};
} // namespace

std::size_t GetRenderCommandPayloadSize(int id)
{
    return id >= 0 && id < kRenderCommandCount ? kPayloadSizes[id] : 0;
}

bool IsRenderCommandPayload8Aligned(int id)
{
    return id == kRenderCommandCopyCounterValue || id == kRenderCommandIssuePluginEvent ||
           id == kRenderCommandReserved32 || id == kRenderCommandReserved33 ||
           id == kRenderCommandIssuePluginEventAndData || id == kRenderCommandIssuePluginCustomBlit;
}

RenderingCommandBuffer::RenderingCommandBuffer(MemLabelIdentifier label)
    : m_Label(label), m_PropertySheets(label), m_MaterialRefs(label), m_TempRTs(kMemDynamicArray),
      m_Name("Unnamed command buffer", kMemString)
{
    m_Data = static_cast<std::uint8_t*>(MOXEL_MALLOC_ALIGNED(m_Label, kInitialCapacity, kStreamAlignment));
    m_Capacity = m_Data != nullptr ? kInitialCapacity : 0;
}

RenderingCommandBuffer::RenderingCommandBuffer(const RenderingCommandBuffer& source)
    : m_Label(source.m_Label), m_PropertySheets(source.m_Label), m_MaterialRefs(source.m_Label),
      m_TempRTs(kMemDynamicArray), m_Name(source.m_Name)
{
    m_GrowthStep = source.m_GrowthStep;
    if (Reserve(source.m_Used) && source.m_Used != 0)
    {
        std::memcpy(m_Data, source.m_Data, source.m_Used);
        m_Used = source.m_Used;
    }
    m_DrawCount = source.m_DrawCount;
    for (ShaderPropertyStore* sheet : source.m_PropertySheets)
    {
        sheet->AddRef();
        m_PropertySheets.push_back(sheet);
    }
}

RenderingCommandBuffer::~RenderingCommandBuffer()
{
    Clear();
    if (m_Data != nullptr)
        MOXEL_FREE(m_Label, m_Data);
}

RenderingCommandBuffer* RenderingCommandBuffer::Create(MemLabelIdentifier label)
{
    return MOXEL_NEW(RenderingCommandBuffer, label, label);
}

void RenderingCommandBuffer::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        const MemLabelIdentifier label = m_Label;
        MOXEL_DELETE(this, label);
    }
}

void RenderingCommandBuffer::Clear()
{
    m_Used = 0;
    m_DrawCount = 0;
    ReleasePropertySheets();
}

void RenderingCommandBuffer::ReleasePropertySheets()
{
    for (ShaderPropertyStore* sheet : m_PropertySheets)
        sheet->Release();
    m_PropertySheets.clear();
    m_PropertySheets.shrink_to_fit();
}

ShaderPropertyStore* RenderingCommandBuffer::GetPropertySheet(int index) const
{
    return index >= 0 && index < GetPropertySheetCount() ? m_PropertySheets[index] : nullptr;
}

// Grows to hold end bytes: by the growth step at least, and always to end, so that no payload can
// outgrow one step.
bool RenderingCommandBuffer::Reserve(std::size_t end)
{
    if (end <= m_Capacity && m_Data != nullptr)
        return true;
    const std::size_t capacity = std::max(end, m_Capacity + m_GrowthStep);
    void* grown = m_Data != nullptr ? MOXEL_REALLOC_ALIGNED(m_Label, m_Data, capacity, kStreamAlignment)
                                    : MOXEL_MALLOC_ALIGNED(m_Label, capacity, kStreamAlignment);
    if (grown == nullptr)
        return false;
    m_Data = static_cast<std::uint8_t*>(grown);
    m_Capacity = capacity;
    return true;
}

std::uint8_t* RenderingCommandBuffer::AppendRecord(int id, const void* payload, std::size_t size,
                                                   const void* extra, std::size_t extraBytes)
{
    const std::size_t idAt = AlignUp(m_Used, 4);
    const std::size_t payloadAt = AlignUp(idAt + 4, IsRenderCommandPayload8Aligned(id) ? 8 : 4);
    const std::size_t extraAt = AlignUp(payloadAt + size, 4);
    const std::size_t end = extraBytes != 0 ? extraAt + extraBytes : payloadAt + size;
    if (!Reserve(end))
        return nullptr;
    const std::int32_t storedID = id;
    std::memcpy(m_Data + idAt, &storedID, 4);
    std::memcpy(m_Data + payloadAt, payload, size);
    if (extraBytes != 0)
        std::memcpy(m_Data + extraAt, extra, extraBytes);
    m_Used = end;
    if (id == kRenderCommandDrawRenderer || id == kRenderCommandDrawMesh ||
        id == kRenderCommandDrawMeshInstanced || id == kRenderCommandDrawMeshInstancedIndirect)
        ++m_DrawCount;
    return m_Data + payloadAt;
}

int RenderingCommandBuffer::AddPropertySheet(ShaderPropertyStore* sheet)
{
    if (sheet == nullptr)
        return -1;
    if (m_PropertySheets.size() == m_PropertySheets.capacity())
        m_PropertySheets.reserve(std::max<std::size_t>(1, m_PropertySheets.capacity() * 2));
    if (!m_PropertySheets.push_back(sheet))
    {
        sheet->Release();
        return -1;
    }
    return static_cast<int>(m_PropertySheets.size()) - 1;
}

int RenderingCommandBuffer::AddPropertySheetCopy(const ShaderPropertyStore* properties)
{
    if (properties == nullptr)
        return -1;
    return AddPropertySheet(ShaderPropertyStore::CreateCopy(m_Label, *properties));
}

void RenderingCommandBuffer::AddDrawRenderer(Object* renderer, Material* material, int subMesh, int pass)
{
    Append(kRenderCommandDrawRenderer, rendercommand::DrawRenderer{IDOf(renderer), IDOf(material),
                                                                   NarrowIndex(subMesh), NarrowIndex(pass)});
}

void RenderingCommandBuffer::AddDrawMesh(Mesh* mesh, const Matrix4x4f& matrix, Material* material,
                                         int subMesh, int pass, const ShaderPropertyStore* properties)
{
    Append(kRenderCommandDrawMesh,
           rendercommand::DrawMesh{matrix, IDOf(mesh), IDOf(material), NarrowIndex(subMesh),
                                   NarrowIndex(pass), AddPropertySheetCopy(properties)});
}

void RenderingCommandBuffer::AddDrawProcedural(const Matrix4x4f& matrix, Material* material, int pass,
                                               int topology, int vertexCount, int instanceCount,
                                               const ShaderPropertyStore* properties)
{
    Append(kRenderCommandDrawProcedural,
           rendercommand::DrawProcedural{matrix, IDOf(material), pass, topology, vertexCount, instanceCount,
                                         AddPropertySheetCopy(properties)});
}

void RenderingCommandBuffer::AddDrawProceduralIndirect(const Matrix4x4f& matrix, Material* material, int pass,
                                                       int topology, std::uint32_t arguments,
                                                       int argumentsOffset,
                                                       const ShaderPropertyStore* properties)
{
    Append(kRenderCommandDrawProceduralIndirect,
           rendercommand::DrawProceduralIndirect{matrix, IDOf(material), pass, topology, arguments,
                                                 argumentsOffset, AddPropertySheetCopy(properties)});
}

void RenderingCommandBuffer::AddDrawMeshInstanced(Mesh* mesh, int subMesh, Material* material, int pass,
                                                  const Matrix4x4f* matrices, int count,
                                                  const ShaderPropertyStore* properties)
{
    ShaderPropertyStore* sheet = ShaderPropertyStore::Create(m_Label);
    if (sheet != nullptr)
        BuildInstancedDrawProperties(*sheet, matrices, count, properties);
    Append(kRenderCommandDrawMeshInstanced,
           rendercommand::DrawMeshInstanced{IDOf(mesh), IDOf(material), NarrowIndex(subMesh),
                                            NarrowIndex(pass), AddPropertySheet(sheet)});
}

void RenderingCommandBuffer::AddDrawMeshInstancedIndirect(Mesh* mesh, int subMesh, Material* material,
                                                          int pass, std::uint32_t arguments,
                                                          int argumentsOffset,
                                                          const ShaderPropertyStore* properties)
{
    Append(kRenderCommandDrawMeshInstancedIndirect,
           rendercommand::DrawMeshInstancedIndirect{IDOf(mesh), IDOf(material), NarrowIndex(subMesh),
                                                    NarrowIndex(pass), arguments, argumentsOffset,
                                                    AddPropertySheetCopy(properties)});
}

void RenderingCommandBuffer::AddSetComputeParam(ComputeShader* shader, int name, const void* values,
                                                int byteCount)
{
    const int bytes = values != nullptr ? std::max(byteCount, 0) : 0;
    const rendercommand::SetComputeParam payload{IDOf(shader), name, bytes};
    AppendRecord(kRenderCommandSetComputeParam, &payload, sizeof(payload), values,
                 static_cast<std::size_t>(bytes));
}

void RenderingCommandBuffer::AddSetComputeTextureParam(ComputeShader* shader, int kernel, int name,
                                                       const RenderTargetRef& texture)
{
    Append(kRenderCommandSetComputeTextureParam,
           rendercommand::SetComputeTextureParam{IDOf(shader), kernel, name, texture});
}

void RenderingCommandBuffer::AddSetComputeBufferParam(ComputeShader* shader, int kernel, int name,
                                                      std::uint32_t buffer)
{
    Append(kRenderCommandSetComputeBufferParam,
           rendercommand::SetComputeBufferParam{IDOf(shader), kernel, name, buffer});
}

void RenderingCommandBuffer::AddDispatchCompute(ComputeShader* shader, int kernel, int x, int y, int z)
{
    Append(kRenderCommandDispatchCompute,
           rendercommand::DispatchCompute{IDOf(shader), kernel, x, y, z, 0, 0});
}

void RenderingCommandBuffer::AddDispatchComputeIndirect(ComputeShader* shader, int kernel,
                                                        std::uint32_t arguments, int argumentsOffset)
{
    Append(kRenderCommandDispatchCompute,
           rendercommand::DispatchCompute{IDOf(shader), kernel, 0, 0, 0, arguments, argumentsOffset});
}

void RenderingCommandBuffer::AddCopyCounterValue(std::uint32_t source, std::uint32_t destination,
                                                 int destinationOffset)
{
    Append(kRenderCommandCopyCounterValue,
           rendercommand::CopyCounterValue{source, 0, destination, 0, destinationOffset, 0});
}

void RenderingCommandBuffer::AddSetRenderTarget(const RenderTargetRef& target, int mipLevel, int cubeFace,
                                                int depthSlice)
{
    Append(kRenderCommandSetRenderTarget,
           rendercommand::SetRenderTarget{target, mipLevel, cubeFace, depthSlice});
}

void RenderingCommandBuffer::AddSetRenderTargetMulti(int count, const RenderTargetRef* colors,
                                                     const RenderTargetRef& depth, int mipLevel, int cubeFace,
                                                     int depthSlice)
{
    if (count < 1 || count > rendercommand::kMaxColorTargets || colors == nullptr)
    {
        ErrorString("Invalid color buffer count for SetRenderTarget");
        return;
    }
    rendercommand::SetRenderTargetMulti payload{};
    payload.colorCount = count;
    for (int i = 0; i < count; ++i)
    {
        payload.colorInstanceIDs[i] = colors[i].instanceID;
        payload.colorTypes[i] = colors[i].type;
        payload.colorNames[i] = colors[i].nameID;
    }
    payload.depth = depth;
    payload.mipLevel = mipLevel;
    payload.cubeFace = cubeFace;
    payload.depthSlice = depthSlice;
    Append(kRenderCommandSetRenderTargetMulti, payload);
}

void RenderingCommandBuffer::AddSetViewport(int x, int y, int width, int height)
{
    Append(kRenderCommandSetViewport, rendercommand::SetViewport{x, y, width, height});
}

void RenderingCommandBuffer::AddCopyTexture(const rendercommand::CopyTexture& copy)
{
    Append(kRenderCommandCopyTexture, copy);
}

void RenderingCommandBuffer::AddBlit(const RenderTargetRef& source, const RenderTargetRef& destination,
                                     Material* material, int pass, const float scale[2],
                                     const float offset[2])
{
    Append(kRenderCommandBlit, rendercommand::Blit{source,
                                                   destination,
                                                   IDOf(material),
                                                   NarrowIndex(pass),
                                                   0,
                                                   {scale[0], scale[1]},
                                                   {offset[0], offset[1]}});
}

void RenderingCommandBuffer::AddClearRenderTarget(bool clearDepth, bool clearColor, const float color[4],
                                                  float depth)
{
    const std::int32_t flags = (clearColor ? 1 : 0) | (clearDepth ? 6 : 0);
    Append(kRenderCommandClearRenderTarget,
           rendercommand::ClearRenderTarget{{color[0], color[1], color[2], color[3]}, flags, depth, 0});
}

void RenderingCommandBuffer::AddGetTemporaryRT(int name, const RenderTextureDesc& desc, int filterMode)
{
    Append(kRenderCommandGetTemporaryRT, rendercommand::GetTemporaryRT{name, desc, filterMode, 0, {}});
}

namespace
{
RenderTextureDesc SimpleTemporaryDesc(int width, int height, int depthBits, int colorFormat, int readWrite,
                                      int antiAliasing, bool randomWrite)
{
    RenderTextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.antiAliasing = antiAliasing;
    desc.volumeDepth = 1;
    desc.colorFormat = colorFormat;
    desc.depthFormat = depthBits < 1 ? kRTDepthNone : depthBits < 17 ? kRTDepth16 : kRTDepth24Stencil;
    desc.dimension = kTexDim2D;
    desc.shadowSamplingMode = 2;
    desc.vrUsage = 0;
    desc.flags = kRTFlagVerticalFlip | kRTFlagAutoGenerateMips;
    if (readWrite != 1)
        desc.flags |= kRTFlagSRGB;
    if (randomWrite)
        desc.flags |= kRTFlagRandomWrite;
    return desc;
}
} // namespace

void RenderingCommandBuffer::AddGetTemporaryRTSimple(int name, int width, int height, int depthBits,
                                                     int filterMode, int colorFormat, int readWrite,
                                                     int antiAliasing, bool randomWrite, int memorylessMode)
{
    RenderTextureDesc desc =
        SimpleTemporaryDesc(width, height, depthBits, colorFormat, readWrite, antiAliasing, randomWrite);
    desc.memorylessMode = static_cast<std::uint32_t>(memorylessMode);
    Append(kRenderCommandGetTemporaryRT, rendercommand::GetTemporaryRT{name, desc, filterMode, 1, {}});
}

void RenderingCommandBuffer::AddGetTemporaryRTArray(int name, int width, int height, int slices,
                                                    int depthBits, int filterMode, int colorFormat,
                                                    int readWrite, int antiAliasing, bool randomWrite)
{
    RenderTextureDesc desc =
        SimpleTemporaryDesc(width, height, depthBits, colorFormat, readWrite, antiAliasing, randomWrite);
    desc.volumeDepth = slices;
    desc.dimension = kTexDim2DArray;
    desc.memorylessMode = 0;
    Append(kRenderCommandGetTemporaryRT, rendercommand::GetTemporaryRT{name, desc, filterMode, 1, {}});
}

void RenderingCommandBuffer::AddReleaseTemporaryRT(int name)
{
    Append(kRenderCommandReleaseTemporaryRT, rendercommand::ReleaseTemporaryRT{name});
}

void RenderingCommandBuffer::AddSetGlobalFloat(int name, float value)
{
    Append(kRenderCommandSetGlobalFloat, rendercommand::SetGlobalFloat{name, value});
}

void RenderingCommandBuffer::AddSetGlobalVector(int name, const float value[4])
{
    Append(kRenderCommandSetGlobalVector,
           rendercommand::SetGlobalVector{name, {value[0], value[1], value[2], value[3]}});
}

void RenderingCommandBuffer::AddSetGlobalMatrix(int name, const Matrix4x4f& value)
{
    Append(kRenderCommandSetGlobalMatrix, rendercommand::SetGlobalMatrix{name, value});
}

void RenderingCommandBuffer::AddSetGlobalTexture(int name, const RenderTargetRef& texture)
{
    Append(kRenderCommandSetGlobalTexture, rendercommand::SetGlobalTexture{name, texture});
}

void RenderingCommandBuffer::AddSetGlobalBuffer(int name, std::uint32_t buffer)
{
    Append(kRenderCommandSetGlobalBuffer, rendercommand::SetGlobalBuffer{name, buffer});
}

void RenderingCommandBuffer::AddSetGlobalArray(int name, int kind, const void* values, int count)
{
    if (kind < 0 || kind > 2)
        return;
    const int elements = values != nullptr ? std::max(count, 0) : 0;
    const rendercommand::SetGlobalArray payload{name, elements};
    AppendRecord(kRenderCommandSetGlobalFloatArray + kind, &payload, sizeof(payload), values,
                 static_cast<std::size_t>(elements) * kArrayElementSizes[kind]);
}

void RenderingCommandBuffer::AddSetShaderKeyword(int keyword, bool enable)
{
    Append(kRenderCommandSetShaderKeyword,
           rendercommand::SetShaderKeyword{keyword, enable ? std::uint8_t{1} : std::uint8_t{0}, {}});
}

void RenderingCommandBuffer::AddSetViewProjectionMatrices(const Matrix4x4f* view,
                                                          const Matrix4x4f* projection)
{
    rendercommand::SetViewProjectionMatrices payload{};
    payload.projection.SetIdentity();
    payload.view.SetIdentity();
    if (projection != nullptr)
        payload.projection = *projection;
    if (view != nullptr)
        payload.view = *view;
    payload.hasProjection = projection != nullptr ? 1 : 0;
    payload.hasView = view != nullptr ? 1 : 0;
    Append(kRenderCommandSetViewProjectionMatrices, payload);
}

void RenderingCommandBuffer::AddSetGlobalDepthBias(float bias, float slopeBias)
{
    Append(kRenderCommandSetGlobalDepthBias, rendercommand::SetGlobalDepthBias{bias, slopeBias});
}

void RenderingCommandBuffer::AddSetShadowSamplingMode(const RenderTargetRef& shadowMap, int mode)
{
    Append(kRenderCommandSetShadowSamplingMode, rendercommand::SetShadowSamplingMode{shadowMap, mode});
}

void RenderingCommandBuffer::AddIssuePluginEvent(rendercommand::PluginEventCallbackPointer callback,
                                                 int eventID)
{
    Append(kRenderCommandIssuePluginEvent, rendercommand::IssuePluginEvent{callback, eventID, 0});
}

void RenderingCommandBuffer::AddIssuePluginEventAndData(
    rendercommand::PluginEventAndDataCallbackPointer callback, int eventID, void* data)
{
    Append(kRenderCommandIssuePluginEventAndData,
           rendercommand::IssuePluginEventAndData{callback, eventID, 0, data});
}

void RenderingCommandBuffer::AddIssuePluginCustomBlit(
    rendercommand::PluginEventAndDataCallbackPointer callback, std::uint32_t command,
    const RenderTargetRef& source, const RenderTargetRef& destination, std::uint32_t commandParam,
    std::uint32_t commandFlags)
{
    Append(kRenderCommandIssuePluginCustomBlit,
           rendercommand::IssuePluginCustomBlit{callback, command, source.type, source.nameID,
                                                source.instanceID, destination.type, destination.nameID,
                                                destination.instanceID, commandParam, commandFlags, 0});
}

SharedMaterialData* RenderingCommandBuffer::AcquireMaterialData(Material* material)
{
    if (material == nullptr)
        return nullptr;
    SharedMaterialData* data = material->AcquireSharedMaterialData();
    if (data != nullptr && !m_MaterialRefs.push_back(data))
    {
        data->Release();
        return nullptr;
    }
    return data;
}

void RenderingCommandBuffer::ReleaseMaterialRefs()
{
    for (SharedMaterialData* data : m_MaterialRefs)
        data->Release();
    m_MaterialRefs.clear();
    m_MaterialRefs.shrink_to_fit();
}
