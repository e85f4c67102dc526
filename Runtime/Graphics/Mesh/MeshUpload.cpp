// The mesh's device copy: vertex streams and the index buffer (quad and strip sub-meshes followed by
// their triangle lists) uploaded lazily from the dirty bits, the draw-time buffer query, unloading,
// the freeing of the CPU copy of meshes that are no longer readable, and every mesh's reload when
// the main device is made anew.

#include <cstring>

#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshGpuBuffers.h"
#include "Runtime/Graphics/Mesh/MeshStrips.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexFormatManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
bool NeedsTriangleList(const SubMesh& subMesh)
{
    return (subMesh.topology == kMeshTopologyQuads && subMesh.indexCount > 3) ||
           (subMesh.topology == kMeshTopologyTriangleStrip && subMesh.indexCount > 2);
}

// Appends the triangle list of a quad or strip sub-mesh after the indices already in out.
void AppendTriangleList(const SubMesh& subMesh, const std::uint16_t* indices, dynamic_array<std::uint16_t>& out)
{
    if (subMesh.topology == kMeshTopologyQuads)
    {
        for (std::uint32_t q = 0; q + 3 < subMesh.indexCount; q += 4)
            for (std::uint32_t corner : {0u, 1u, 2u, 0u, 2u, 3u})
                out.push_back(indices[q + corner]);
        return;
    }
    AppendDestripified(indices, static_cast<std::int32_t>(subMesh.indexCount), out);
}

// Creates the buffer, or updates it in place when it is a dynamic one of the same description.
GfxBuffer* PutBuffer(GfxDevice& device, GfxBuffer* existing, const GfxBufferDesc& desc, const void* data,
                     std::uint32_t dataFlags, const char* name)
{
    if (existing != nullptr)
    {
        const GfxBufferDesc& old = existing->GetDesc();
        if (old.size == desc.size && old.target == desc.target && old.usage == desc.usage &&
            old.stride == desc.stride && old.usage != kGfxBufferUsageStatic)
        {
            device.UpdateBuffer(existing, data, dataFlags);
            return existing;
        }
        device.DeleteBuffer(existing);
    }
    GfxBuffer* buffer = device.CreateBuffer(desc, data, dataFlags);
    if (buffer != nullptr)
        device.SetBufferName(buffer, name);
    return buffer;
}

void CopyLayout(const ChannelInfoArray& channels, VertexChannelLayout (&out)[8])
{
    for (int i = 0; i < kShaderChannelCount; ++i)
    {
        const ChannelInfo& info = channels.channels[i];
        out[i] = VertexChannelLayout{info.stream, info.offset, info.format, info.dimension};
    }
}
} // namespace

// Data flags of CreateBuffer/UpdateBuffer: the bytes stay valid until the device has consumed them
// (they lie in a shared block the upload keeps referenced until the device releases it).
constexpr std::uint32_t kGfxBufferDataStaysValid = 1;

void Mesh::UnshareMeshGpuBuffers()
{
    if (m_GpuBuffers == nullptr || m_GpuBuffers->GetRefCount() == 1)
        return;
    MeshGpuBuffers* copy = MeshGpuBuffers::Create(GetMemoryLabel());
    if (copy == nullptr)
        return;
    copy->indexBuffer = m_GpuBuffers->indexBuffer;
    std::memcpy(copy->vertexStreams, m_GpuBuffers->vertexStreams, sizeof(copy->vertexStreams));
    copy->vertexFormat = m_GpuBuffers->vertexFormat;
    m_GpuBuffers->Release();
    m_GpuBuffers = copy;
}

bool Mesh::UploadMeshData()
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (device == nullptr || m_SharedData == nullptr)
        return false;
    UnshareMeshGpuBuffers();
    if (m_GpuBuffers == nullptr || m_GpuBuffers->GetRefCount() != 1)
    {
        // Changing a holder that a prepared draw still reads would change that draw.
        ErrorStringObject("Out of memory while copying mesh device buffers", GetInstanceID());
        return false;
    }
    const bool verticesDirty = (m_MeshFlags & kMeshVerticesDirty) != 0;
    const bool indicesDirty = (m_MeshFlags & kMeshIndicesDirty) != 0;

    // The device index buffer: the mesh's own indices, then the triangle lists of its quad and
    // strip sub-meshes.
    dynamic_array<std::uint16_t> converted(kMemTempAlloc);
    bool useConverted = false;
    if (indicesDirty && !m_SharedData->m_IndexBuffer.empty())
    {
        bool anyToConvert = false;
        for (const SubMesh& subMesh : m_SharedData->m_SubMeshes)
            anyToConvert |= NeedsTriangleList(subMesh);
        if (anyToConvert)
        {
            SharedMeshData& data = GetWritableMeshData();
            const std::uint32_t ownCount = data.GetIndexCount();
            const std::uint16_t* own = reinterpret_cast<const std::uint16_t*>(data.m_IndexBuffer.data());
            converted.assign(own, own + ownCount);
            for (std::uint32_t s = 0; s < data.m_SubMeshes.size(); ++s)
            {
                SubMesh& subMesh = data.m_SubMeshes[s];
                if (!NeedsTriangleList(subMesh))
                    continue;
                const std::uint64_t end = static_cast<std::uint64_t>(subMesh.firstByte) + 2ull * subMesh.indexCount;
                if (end > data.m_IndexBuffer.size() || subMesh.firstByte % 2 != 0)
                {
                    subMesh.convertedFirstByte = 0;
                    subMesh.convertedIndexCount = 0;
                    continue;
                }
                const std::uint32_t before = static_cast<std::uint32_t>(converted.size());
                AppendTriangleList(subMesh, own + subMesh.firstByte / 2, converted);
                subMesh.convertedFirstByte = 2 * before;
                subMesh.convertedIndexCount = static_cast<std::uint32_t>(converted.size()) - before;
            }
            useConverted = true;
        }
    }

    SharedMeshData* data = AcquireSharedMeshData();
    const char* name = GetName();
    const std::uint32_t usage = (m_MeshFlags & kMeshDynamic) != 0 ? kGfxBufferUsageDynamic : kGfxBufferUsageStatic;
    const VertexData& vertices = data->m_VertexData;
    if (verticesDirty && (vertices.GetDataPtr() != nullptr || vertices.GetVertexCount() == 0))
    {
        const std::uint32_t vertexCount = vertices.GetVertexCount();
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            const StreamInfo& stream = vertices.GetStream(s);
            VertexStreamSource& slot = m_GpuBuffers->vertexStreams[s];
            if (stream.channelMask == 0 || vertexCount == 0)
            {
                if (slot.buffer != nullptr)
                    device->DeleteBuffer(slot.buffer);
                slot = VertexStreamSource{nullptr, 0};
                continue;
            }
            const GfxBufferDesc desc = {vertexCount * stream.stride, kGfxBufferTargetVertex,
                                        static_cast<std::int32_t>(usage), stream.stride};
            slot.buffer = PutBuffer(*device, slot.buffer, desc, vertices.GetDataPtr() + stream.offset,
                                    kGfxBufferDataStaysValid, name);
            slot.stride = slot.buffer != nullptr ? stream.stride : 0;
        }
        VertexChannelLayout layout[8];
        CopyLayout(vertices.GetChannels(), layout);
        m_GpuBuffers->vertexFormat = GetVertexFormatManager().GetVertexFormat(layout);
    }
    if (indicesDirty)
    {
        const std::uint32_t count = useConverted ? static_cast<std::uint32_t>(converted.size()) : data->GetIndexCount();
        if (count == 0)
        {
            if (m_GpuBuffers->indexBuffer != nullptr)
                device->DeleteBuffer(m_GpuBuffers->indexBuffer);
            m_GpuBuffers->indexBuffer = nullptr;
        }
        else
        {
            const GfxBufferDesc desc = {2 * count, kGfxBufferTargetIndex, static_cast<std::int32_t>(usage), 2};
            // The converted list lives in temporary memory: the device copies it.
            m_GpuBuffers->indexBuffer =
                useConverted ? PutBuffer(*device, m_GpuBuffers->indexBuffer, desc, converted.data(), 0, name)
                             : PutBuffer(*device, m_GpuBuffers->indexBuffer, desc, data->m_IndexBuffer.data(),
                                         kGfxBufferDataStaysValid, name);
        }
    }
    // The device drops the reference once it has consumed the commands above.
    device->ReleaseSharedMeshData(data);
    m_MeshFlags &= static_cast<std::uint8_t>(~(kMeshVerticesDirty | kMeshIndicesDirty));
    // Bone-weight buffers are remade on request after any upload.
    FreeBoneWeightsBuffers();
    return true;
}

bool Mesh::GetMeshBuffers(MeshBuffers& out, std::uint32_t wantedChannels, Mesh* additionalStreams,
                          bool vertexBuffersOnly)
{
    if ((m_IsReadable || m_KeepVertices) && (m_MeshFlags & (kMeshVerticesDirty | kMeshIndicesDirty)) != 0)
        UploadMeshData();
    if (m_GpuBuffers == nullptr || m_GpuBuffers->vertexFormat == nullptr || GetVertexCount() == 0)
    {
        std::memset(&out, 0, sizeof(out));
        return false;
    }
    if (!vertexBuffersOnly)
    {
        out.indexBuffer = m_GpuBuffers->indexBuffer;
        out.vertexStreamCount = 0;
    }
    for (const VertexStreamSource& stream : m_GpuBuffers->vertexStreams)
        if (stream.buffer == nullptr || !out.AppendStream(stream))
            break;
    std::uint32_t available = GetAvailableChannels();
    const VertexFormat* extraLayout = nullptr;
    const MeshGpuBuffers* extra = additionalStreams != nullptr ? additionalStreams->m_GpuBuffers : nullptr;
    if (extra != nullptr && extra->vertexStreams[0].buffer != nullptr)
    {
        const std::int32_t before = out.vertexStreamCount;
        for (const VertexStreamSource& stream : extra->vertexStreams)
            if (stream.buffer == nullptr || !out.AppendStream(stream))
                break;
        if (out.vertexStreamCount > before)
        {
            extraLayout = extra->vertexFormat;
            available |= additionalStreams->GetAvailableChannels();
        }
    }
    if (!vertexBuffersOnly)
    {
        GfxDevice* device = GetCurrentGfxDeviceOrMain();
        if (device != nullptr)
            device->AddDefaultVertexStreams(out, GetVertexCount(), wantedChannels, available);
        out.vertexDecl = m_GpuBuffers->vertexFormat->GetVertexDeclaration(wantedChannels, extraLayout, 0);
    }
    return out.indexBuffer != nullptr || out.vertexStreamCount > 0;
}

void Mesh::DeleteGpuBuffers()
{
    FreeBoneWeightsBuffers();
    if (m_GpuBuffers == nullptr)
        return;
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (device == nullptr)
        return;
    UnshareMeshGpuBuffers();
    for (VertexStreamSource& stream : m_GpuBuffers->vertexStreams)
    {
        if (stream.buffer != nullptr)
            device->DeleteBuffer(stream.buffer);
        stream = VertexStreamSource{nullptr, 0};
    }
    if (m_GpuBuffers->indexBuffer != nullptr)
        device->DeleteBuffer(m_GpuBuffers->indexBuffer);
    m_GpuBuffers->indexBuffer = nullptr;
}

void Mesh::UnloadFromGfxDevice()
{
    DeleteGpuBuffers();
    m_MeshFlags |= kMeshVerticesDirty | kMeshIndicesDirty;
}

bool Mesh::ReloadToGfxDevice()
{
    m_MeshFlags |= kMeshVerticesDirty | kMeshIndicesDirty;
    bool reloaded = true;
    if (m_IsReadable || GetVertexData().GetDataPtr() != nullptr)
        AwakeFromLoad(kDefaultAwakeFromLoad);
    else
    {
        PersistentObjectManager* manager = GetPersistentObjectManager();
        reloaded = manager != nullptr && manager->ReloadFromDisk(*this);
    }
    UpdateColorOrder(true);
    return reloaded;
}

namespace
{
// The meshes alive now, by instance ID: unloading or reloading one may destroy others.
dynamic_array<InstanceID> CollectMeshIDs()
{
    dynamic_array<Object*> meshes(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<Mesh>(), meshes, true);
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    for (Object* mesh : meshes)
        ids.push_back(mesh->GetInstanceID());
    return ids;
}
} // namespace

void Mesh::UnloadAllFromGfxDevice()
{
    for (InstanceID id : CollectMeshIDs())
    {
        if (auto* mesh = static_cast<Mesh*>(InstanceIDToObjectOfType(id, TypeOf<Mesh>())))
            mesh->UnloadFromGfxDevice();
    }
}

void Mesh::ReloadAllToGfxDevice()
{
    for (InstanceID id : CollectMeshIDs())
    {
        auto* mesh = static_cast<Mesh*>(InstanceIDToObjectOfType(id, TypeOf<Mesh>()));
        if (mesh != nullptr && !mesh->ReloadToGfxDevice())
            ErrorStringObject("Mesh could not be uploaded to the new graphics device", id);
    }
}

void MeshPreUploadHook(Mesh&)
{
}

void Mesh::UploadAndReleaseCpuData(bool noLongerReadable)
{
    if (noLongerReadable)
        m_IsReadable = false;
    ClearSkinningCaches();
    EnsureSupportedChannelFormats();
    if ((m_MeshFlags & (kMeshVerticesDirty | kMeshIndicesDirty)) != 0 && !UploadMeshData())
        return; // Without a device the CPU copy is all there is.
    if (m_IsReadable || m_SharedData == nullptr || !m_SharedData->m_Skin.empty())
        return;
    SharedMeshData& data = GetWritableMeshData();
    if (!m_KeepVertices)
        data.m_VertexData.Deallocate();
    if (!m_KeepIndices)
        data.m_IndexBuffer.clear();
}
