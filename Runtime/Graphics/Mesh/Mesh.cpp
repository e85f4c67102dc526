#include "Runtime/Graphics/Mesh/Mesh.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/Graphics/Mesh/MeshGpuBuffers.h"
#include "Runtime/Graphics/Mesh/MeshMessages.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/VersionedIndexAllocator.h"

namespace
{
constexpr ClassID kMeshClassID = 43;

// Positions, normals and tangents in stream 0 (what skinning rewrites), the rest in stream 1.
constexpr StreamChannelMasks kSkinnedStreamMasks = {{0x83, 0x7C, 0, 0}};

VersionedIndexAllocator* s_MeshIDGenerator = nullptr;

void RegisterMeshEntry(void*)
{
    Mesh::RegisterFactory();
    CreateMeshIDGenerator();
    // Blocks a draw handed to the device (a dynamic batch's meshes) come back through this release.
    SetSharedMeshDataRelease([](SharedMeshData* data) { data->Release(); });
    GetGfxDeviceDestroyCallbacks().Register(&Mesh::UnloadAllFromGfxDevice);
    GetGfxDeviceCreateCallbacks().Register(&Mesh::ReloadAllToGfxDevice);
}

void RemoveMeshEntry(void*)
{
    GetGfxDeviceCreateCallbacks().Unregister(&Mesh::ReloadAllToGfxDevice);
    GetGfxDeviceDestroyCallbacks().Unregister(&Mesh::UnloadAllFromGfxDevice);
    SetSharedMeshDataRelease(nullptr);
    DestroyMeshIDGenerator();
    AttachCoreClassFactory(kMeshClassID, nullptr, 0);
}

RegisterRuntimeInitializeAndCleanup s_MeshEntry(&RegisterMeshEntry, &RemoveMeshEntry);
} // namespace

bool CreateMeshIDGenerator()
{
    if (s_MeshIDGenerator == nullptr)
        s_MeshIDGenerator = MOXEL_NEW(VersionedIndexAllocator, kMemResource, kMemUtility);
    return s_MeshIDGenerator != nullptr;
}

void DestroyMeshIDGenerator()
{
    if (s_MeshIDGenerator == nullptr)
        return;
    s_MeshIDGenerator->Destroy();
    MOXEL_DELETE(s_MeshIDGenerator, kMemResource);
    s_MeshIDGenerator = nullptr;
}

bool Mesh::RegisterFactory()
{
    return AttachCoreClassFactory(kMeshClassID, &ProduceClassObject<Mesh>,
                                  static_cast<std::int32_t>(sizeof(Mesh)));
}

Mesh::Mesh(MemLabelIdentifier label)
    : NamedObject(label), m_SharedData(SharedMeshData::Create(label)), m_GpuBuffers(MeshGpuBuffers::Create(label)),
      m_MeshCompression(0),
      m_IsReadable(true), m_KeepVertices(false), m_KeepIndices(false),
      m_MeshFlags(kMeshVerticesDirty | kMeshIndicesDirty), m_LocalAABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)),
      m_BoneNameHashes(label), m_CachedBoneBounds(label), m_RootBoneNameHash(0), m_MeshUsageFlags(0), m_MeshID(0), m_OwnerID(0), m_MaxBoneIndex(-1),
      m_BoneWeightsBuffers{nullptr, nullptr, nullptr}, m_Users(this, label)
{
    m_PhysicsShapes.Init();
    if (m_SharedData != nullptr)
        m_SharedData->m_SubMeshes.push_back(SubMesh::Empty());
}

Mesh::~Mesh()
{
    m_PhysicsShapes.ReleaseShapes();
    m_Users.Clear();
    // Normally CleanupBeforeDelete has dropped the block and the holder already.
    if (m_SharedData != nullptr)
        m_SharedData->Release();
    if (m_GpuBuffers != nullptr)
        m_GpuBuffers->Release();
}

void Mesh::CleanupBeforeDelete()
{
    SendMessageToUsers(kOnDidModifyMeshDelete);
    m_Users.Clear();
    m_IntermediateUsers.ReleaseAll();
    ReleaseCollisionMeshes();
    DeleteGpuBuffers();
    m_MeshFlags |= kMeshVerticesDirty | kMeshIndicesDirty;
    if (m_SharedData != nullptr)
    {
        m_SharedData->Release();
        m_SharedData = nullptr;
    }
    if (m_GpuBuffers != nullptr)
    {
        m_GpuBuffers->Release();
        m_GpuBuffers = nullptr;
    }
    if (m_MeshID != 0 && s_MeshIDGenerator != nullptr)
        s_MeshIDGenerator->Free(m_MeshID);
    m_MeshID = 0;
}

void Mesh::AwakeFromLoad(int awakeMode)
{
    NamedObject::AwakeFromLoad(awakeMode);
    if (m_MeshID == 0 && s_MeshIDGenerator != nullptr)
        m_MeshID = s_MeshIDGenerator->Allocate() & VersionedIndexAllocator::kIndexMask;
    UploadAndReleaseCpuData(!m_IsReadable);
}

void Mesh::AwakeFromLoadThreaded()
{
    NamedObject::AwakeFromLoadThreaded();
    m_PhysicsShapes.PrepareShapes(*this, m_MeshUsageFlags);
}

SharedMeshData& Mesh::GetWritableMeshData()
{
    if (m_SharedData->GetRefCount() != 1)
        UnshareMeshData();
    return *m_SharedData;
}

void Mesh::UnshareMeshData()
{
    SharedMeshData* copy = SharedMeshData::CreateCopy(*m_SharedData);
    if (copy == nullptr)
    {
        // Writing into the shared block would change what other holders read.
        ErrorStringObject("Out of memory while copying shared mesh data", GetInstanceID());
        return;
    }
    m_SharedData->Release();
    m_SharedData = copy;
}

SharedMeshData* Mesh::AcquireSharedMeshData()
{
    m_SharedData->AddRef();
    return m_SharedData;
}

MeshGpuBuffers* Mesh::AcquireGpuBuffers()
{
    if (m_GpuBuffers != nullptr)
        m_GpuBuffers->AddRef();
    return m_GpuBuffers;
}

void Mesh::SendMessageToUsers(const MessageIdentifier& message)
{
    MessageData data{GetClassTypeInfo(), reinterpret_cast<std::uint64_t>(this), nullptr};
    m_Users.SendMessage(message, data);
}

void Mesh::SetChannelsDirty(std::uint32_t changedChannels, bool indicesChanged)
{
    if (changedChannels != 0)
        m_MeshFlags |= kMeshVerticesDirty;
    if (indicesChanged)
        m_MeshFlags |= kMeshIndicesDirty;
    if ((changedChannels & (1u << kShaderChannelVertex)) != 0 || indicesChanged)
    {
        InvalidateCollisionMeshes();
        m_CachedBoneBounds.clear();
    }
    SendMessageToUsers(kOnDidModifyMesh);
}

void Mesh::MarkDynamic()
{
    if ((m_MeshFlags & kMeshDynamic) != 0)
        return;
    m_MeshFlags |= kMeshDynamic;
    SetChannelsDirty(GetAvailableChannels(), true);
}

StreamChannelMasks Mesh::GetStreamChannelMasks() const
{
    if (!m_SharedData->m_Skin.empty() || !m_Shapes.channels.empty())
        return kSkinnedStreamMasks;
    StreamChannelMasks masks = GetVertexData().GetStreamChannelMasks();
    masks.masks[0] = ~(masks.masks[1] | masks.masks[2] | masks.masks[3]) & kShaderChannelsAll;
    return masks;
}

bool Mesh::ResizeVerticesWithFormatsAndLayout(std::uint32_t vertexCount, std::uint32_t channels,
                                              std::uint32_t reformatChannels, const ChannelFormats& formats,
                                              const StreamChannelMasks& streamMasks)
{
    const std::uint32_t current = GetAvailableChannels();
    if (vertexCount == GetVertexCount() && reformatChannels == 0 && channels == current)
        return true;
    SharedMeshData& data = GetWritableMeshData();
    // The conversion reads r, g, b, a bytes.
    if ((reformatChannels & (1u << kShaderChannelColor)) != 0 &&
        formats.formats[kShaderChannelColor].format != kChannelFormatColor)
        RestoreColorOrderIfSwapped(true);
    const bool resized = data.m_VertexData.Resize(vertexCount, reformatChannels | (channels & ~current),
                                                  current & ~channels, streamMasks, formats);
    if (!data.m_Skin.empty())
        data.m_Skin.resize(vertexCount);
    m_MeshFlags |= kMeshVerticesDirty;
    return resized;
}

bool Mesh::ResizeVerticesWithFormats(std::uint32_t vertexCount, std::uint32_t channels,
                                     std::uint32_t reformatChannels, const ChannelFormats& formats)
{
    return ResizeVerticesWithFormatsAndLayout(vertexCount, channels, reformatChannels, formats,
                                              GetStreamChannelMasks());
}

bool Mesh::ResizeVerticesWithLayout(std::uint32_t vertexCount, std::uint32_t channels,
                                    const StreamChannelMasks& streamMasks)
{
    return ResizeVerticesWithFormatsAndLayout(vertexCount, channels, 0, kDefaultChannelFormats, streamMasks);
}

bool Mesh::ResizeVertices(std::uint32_t vertexCount, std::uint32_t channels)
{
    return ResizeVerticesWithLayout(vertexCount, channels, GetStreamChannelMasks());
}

void Mesh::InitChannelDefaults(std::uint32_t firstVertex, std::uint32_t count, std::uint32_t channels)
{
    GetWritableMeshData().m_VertexData.SetChannelsToDefault(firstVertex, count, channels);
}

bool Mesh::SetVertices(const Vector3f* positions, std::uint32_t count)
{
    if (count > kMeshMaxVertexCount)
    {
        ErrorStringObject("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.",
                          GetInstanceID());
        return false;
    }
    const std::uint32_t previousCount = GetVertexCount();
    if (count < previousCount && !CheckIndicesInRange(count, nullptr, 0))
    {
        ErrorStringObject("Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                          "referenced by the triangles array.",
                          GetInstanceID());
        return false;
    }
    if (count != 0 && positions == nullptr)
    {
        ErrorStringObject("Mesh.vertices: no positions given", GetInstanceID());
        return false;
    }
    SharedMeshData& data = GetWritableMeshData();
    if (count != previousCount)
    {
        const std::uint32_t channels = GetAvailableChannels() | (1u << kShaderChannelVertex);
        if (!ResizeVerticesWithLayout(count, channels, GetStreamChannelMasks()))
            return false;
        const std::uint32_t others = channels & ~(1u << kShaderChannelVertex);
        if (count > previousCount && previousCount != 0 && others != 0)
            InitChannelDefaults(previousCount, count - previousCount, others);
    }
    if (!data.m_VertexData.Resize(count, 1u << kShaderChannelVertex, 0, GetStreamChannelMasks(),
                                  kDefaultChannelFormats))
        return false;
    if (count != 0)
        CopyArrayToChannel(positions, kDefaultChannelFormats.formats[kShaderChannelVertex],
                           kShaderChannelVertex, data.m_VertexData);
    SetChannelsDirty(1u << kShaderChannelVertex, false);
    if (count != previousCount)
        RecalculateBounds();
    return true;
}

bool Mesh::SetChannel(int channel, const void* values, std::uint32_t count, ChannelFormat format)
{
    SharedMeshData& data = GetWritableMeshData();
    const std::uint32_t bit = 1u << channel;
    // New colours arrive in r, g, b, a order; they take the device's order once written.
    const bool colors = channel == kShaderChannelColor;
    if (colors)
        RestoreColorOrderIfSwapped(false);
    if (values != nullptr && count != 0)
    {
        if (count != GetVertexCount())
        {
            char message[200];
            std::snprintf(message, sizeof(message),
                          "Mesh.%s is out of bounds. The supplied array needs to be the same size as the "
                          "Mesh.vertices array.",
                          kShaderChannelScriptNames[channel]);
            ErrorString(message);
            return false;
        }
        ChannelFormats formats = kDefaultChannelFormats;
        formats.formats[channel] = format;
        if (!data.m_VertexData.Resize(count, bit, 0, GetStreamChannelMasks(), formats))
            return false;
        CopyArrayToChannel(values, format, channel, data.m_VertexData);
        if (colors)
            UpdateColorOrder(true);
    }
    else if (!data.m_VertexData.Resize(GetVertexCount(), 0, bit, GetStreamChannelMasks(),
                                       kDefaultChannelFormats))
    {
        return false;
    }
    SetChannelsDirty(bit, false);
    return true;
}

bool Mesh::SetNormals(const Vector3f* normals, std::uint32_t count)
{
    return SetChannel(kShaderChannelNormal, normals, count,
                      kDefaultChannelFormats.formats[kShaderChannelNormal]);
}

bool Mesh::SetTangents(const float* tangents, std::uint32_t count)
{
    return SetChannel(kShaderChannelTangent, tangents, count,
                      kDefaultChannelFormats.formats[kShaderChannelTangent]);
}

bool Mesh::SetColors32(const std::uint8_t* rgbaBytes, std::uint32_t count)
{
    return SetChannel(kShaderChannelColor, rgbaBytes, count,
                      kDefaultChannelFormats.formats[kShaderChannelColor]);
}

bool Mesh::SetColors(const float* rgba, std::uint32_t count)
{
    return SetChannel(kShaderChannelColor, rgba, count, ChannelFormat{kChannelFormatFloat, 4});
}

bool Mesh::SetUv(int uvSet, const float* values, int dimension, std::uint32_t count)
{
    if (uvSet < 0 || uvSet > 3 || dimension < 1 || dimension > 4)
        return false;
    return SetChannel(kShaderChannelTexCoord0 + uvSet, values, count,
                      ChannelFormat{kChannelFormatFloat, static_cast<std::uint8_t>(dimension)});
}

bool Mesh::CopyChannelOut(int channel, void* out, ChannelFormat format) const
{
    return CopyChannelToArray(GetVertexData(), channel, format, out);
}

bool Mesh::GetVertices(Vector3f* out) const
{
    return CopyChannelOut(kShaderChannelVertex, out, kDefaultChannelFormats.formats[kShaderChannelVertex]);
}

bool Mesh::GetNormals(Vector3f* out) const
{
    return CopyChannelOut(kShaderChannelNormal, out, kDefaultChannelFormats.formats[kShaderChannelNormal]);
}

bool Mesh::GetTangents(float* out) const
{
    return CopyChannelOut(kShaderChannelTangent, out, kDefaultChannelFormats.formats[kShaderChannelTangent]);
}

bool Mesh::ColorsInDeviceOrder() const
{
    return (m_MeshFlags & kMeshColorsInDeviceOrder) != 0 &&
           GetVertexData().GetChannel(kShaderChannelColor).format == kChannelFormatColor;
}

bool Mesh::GetColors32(std::uint8_t* outRgbaBytes) const
{
    if (!CopyChannelOut(kShaderChannelColor, outRgbaBytes, kDefaultChannelFormats.formats[kShaderChannelColor]))
        return false;
    if (ColorsInDeviceOrder())
    {
        for (std::uint32_t v = 0; v < GetVertexCount(); ++v)
            std::swap(outRgbaBytes[4 * v], outRgbaBytes[4 * v + 2]);
    }
    return true;
}

bool Mesh::GetColors(float* outRgba) const
{
    if (!CopyChannelOut(kShaderChannelColor, outRgba, ChannelFormat{kChannelFormatFloat, 4}))
        return false;
    if (ColorsInDeviceOrder())
    {
        for (std::uint32_t v = 0; v < GetVertexCount(); ++v)
            std::swap(outRgba[4 * v], outRgba[4 * v + 2]);
    }
    return true;
}

bool Mesh::GetUv(int uvSet, float* out, int dimension) const
{
    if (uvSet < 0 || uvSet > 3 || dimension < 1 || dimension > 4)
        return false;
    return CopyChannelOut(kShaderChannelTexCoord0 + uvSet, out,
                          ChannelFormat{kChannelFormatFloat, static_cast<std::uint8_t>(dimension)});
}
