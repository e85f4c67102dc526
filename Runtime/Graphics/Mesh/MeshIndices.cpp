// The mesh's index buffer and sub-mesh table: setting one sub-mesh's indices (later ranges move),
// vertex ranges, the sub-mesh count, and the index, triangle and primitive queries.

#include <cstdio>
#include <cstring>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshStrips.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
enum AppendTrianglesStatus
{
    kAppendSubMeshOutOfRange = 1,
    kAppendNoTriangles = 4,
    kAppendDone = 8,
};

bool RangeInsideBuffer(const SharedMeshData& data, const SubMesh& subMesh)
{
    const std::uint64_t end = static_cast<std::uint64_t>(subMesh.firstByte) + 2ull * subMesh.indexCount;
    return end <= data.m_IndexBuffer.size();
}

int AppendSubMeshTriangles(dynamic_array<std::uint32_t>& out, std::uint32_t subMeshIndex,
                           const SharedMeshData& data)
{
    if (subMeshIndex >= data.m_SubMeshes.size())
        return kAppendSubMeshOutOfRange;
    const SubMesh& subMesh = data.m_SubMeshes[subMeshIndex];
    if (subMesh.topology >= kMeshTopologyLines || subMesh.topology < 0)
        return kAppendNoTriangles;
    if (subMesh.indexCount == 0 || !RangeInsideBuffer(data, subMesh))
        return kAppendDone;
    const std::uint16_t* indices =
        reinterpret_cast<const std::uint16_t*>(data.m_IndexBuffer.data() + subMesh.firstByte);
    const std::uint32_t n = subMesh.indexCount;
    if (subMesh.topology == kMeshTopologyTriangles)
    {
        for (std::uint32_t i = 0; i < n; ++i)
            out.push_back(indices[i]);
    }
    else if (subMesh.topology == kMeshTopologyTriangleStrip)
    {
        AppendDestripified(indices, static_cast<std::int32_t>(n), out);
    }
    else
    {
        for (std::uint32_t q = 0; q + 3 < n; q += 4)
        {
            for (std::uint32_t corner : {0u, 1u, 2u, 0u, 2u, 3u})
                out.push_back(indices[q + corner]);
        }
    }
    return kAppendDone;
}
} // namespace

bool Mesh::SetIndices(const void* indices, std::uint32_t indexCount, std::uint32_t subMesh, int topology,
                      std::uint32_t flags)
{
    GetWritableMeshData();
    if (indexCount != 0 && indices == nullptr && (flags & kMeshIndicesResizeOnly) == 0)
    {
        ErrorStringObject("failed setting triangles. triangles is NULL", GetInstanceID());
        return false;
    }
    if (subMesh >= GetSubMeshCount())
    {
        ErrorStringObject("Failed setting triangles. Submesh index is out of bounds.", GetInstanceID());
        return false;
    }
    if (topology == kMeshTopologyTriangles && indexCount % 3 != 0)
    {
        ErrorStringObject(
            "Failed setting triangles. The number of supplied triangle indices must be a multiple "
            "of 3.",
            GetInstanceID());
        return false;
    }
    // The whole index buffer is addressed in bytes by 32-bit offsets.
    if (indexCount > (UINT32_MAX - m_SharedData->m_IndexBuffer.size()) / 2)
    {
        ErrorStringObject("Failed setting triangles. Too many indices.", GetInstanceID());
        return false;
    }
    if ((flags & kMeshIndicesResizeOnly) == 0)
    {
        const std::uint32_t vertexCount = GetVertexCount();
        for (std::uint32_t i = 0; i < indexCount; ++i)
        {
            const std::uint32_t index = (flags & kMeshIndicesAre16Bit) != 0
                                            ? static_cast<const std::uint16_t*>(indices)[i]
                                            : static_cast<const std::uint32_t*>(indices)[i];
            if (index >= vertexCount)
            {
                char message[200];
                std::snprintf(
                    message, sizeof(message),
                    "Failed setting triangles. Some indices are referencing out of bounds vertices. "
                    "IndexCount: %d, VertexCount: %d",
                    static_cast<int>(indexCount), static_cast<int>(vertexCount));
                ErrorStringObject(message, GetInstanceID());
                return false;
            }
        }
    }
    if (!SetIndexData(static_cast<int>(subMesh), static_cast<int>(indexCount), indices, topology, flags))
        return false;
    if ((flags & kMeshIndicesDontDeriveRanges) != 0)
    {
        SubMesh& range = m_SharedData->m_SubMeshes[subMesh];
        range.firstVertex = 0;
        range.vertexCount = GetVertexCount();
        range.localAABB = m_LocalAABB;
    }
    else
    {
        UpdateSubMeshVertexRange(static_cast<int>(subMesh));
        if ((flags & kMeshIndicesDontCalculateBounds) == 0)
            RecalculateSubMeshBounds(static_cast<int>(subMesh));
    }
    if ((flags & kMeshIndicesInvalidateCollision) != 0)
        InvalidateCollisionMeshes();
    SetChannelsDirty(0, true);
    return true;
}

bool Mesh::SetIndices16(const std::uint16_t* indices, int indexCount, int subMesh, int topology,
                        bool calculateBounds)
{
    if (indexCount < 0 || subMesh < 0)
    {
        ErrorStringObject("Failed setting triangles. Negative index count or submesh index.",
                          GetInstanceID());
        return false;
    }
    const std::uint32_t flags =
        kMeshIndicesAre16Bit | kMeshIndicesInvalidateCollision |
        (calculateBounds ? 0u : static_cast<std::uint32_t>(kMeshIndicesDontCalculateBounds));
    return SetIndices(indices, static_cast<std::uint32_t>(indexCount), static_cast<std::uint32_t>(subMesh),
                      topology, flags);
}

bool Mesh::SetIndices32(const std::uint32_t* indices, int indexCount, int subMesh, int topology,
                        bool calculateBounds)
{
    if (indexCount < 0 || subMesh < 0)
    {
        ErrorStringObject("Failed setting triangles. Negative index count or submesh index.",
                          GetInstanceID());
        return false;
    }
    const std::uint32_t flags =
        kMeshIndicesInvalidateCollision |
        (calculateBounds ? 0u : static_cast<std::uint32_t>(kMeshIndicesDontCalculateBounds));
    return SetIndices(indices, static_cast<std::uint32_t>(indexCount), static_cast<std::uint32_t>(subMesh),
                      topology, flags);
}

bool Mesh::SetIndexData(int subMesh, int count, const void* indices, int topology, std::uint32_t flags)
{
    SharedMeshData& data = GetWritableMeshData();
    dynamic_array<std::uint8_t>& buffer = data.m_IndexBuffer;
    SubMesh& range = data.m_SubMeshes[subMesh];
    const size_t oldBytes = 2u * range.indexCount;
    const size_t newBytes = 2u * static_cast<std::uint32_t>(count);
    const size_t start = range.firstByte;
    const size_t size = buffer.size();
    if (start + oldBytes > size)
    {
        ErrorStringObject("Failed setting triangles. The submesh range lies outside the index buffer.",
                          GetInstanceID());
        return false;
    }
    if (newBytes > oldBytes)
    {
        const size_t delta = newBytes - oldBytes;
        if (!buffer.resize(size + delta))
        {
            ErrorStringObject("Failed setting triangles. Out of memory.", GetInstanceID());
            return false;
        }
        std::memmove(buffer.data() + start + newBytes, buffer.data() + start + oldBytes,
                     size - start - oldBytes);
        std::memset(buffer.data() + start + oldBytes, 0, delta);
    }
    else if (newBytes < oldBytes)
    {
        const size_t delta = oldBytes - newBytes;
        std::memmove(buffer.data() + start, buffer.data() + start + delta, size - start - delta);
        buffer.resize(size - delta);
    }
    range.indexCount = static_cast<std::uint32_t>(count);
    range.topology = topology;
    for (size_t i = static_cast<size_t>(subMesh) + 1; i < data.m_SubMeshes.size(); ++i)
        data.m_SubMeshes[i].firstByte =
            data.m_SubMeshes[i - 1].firstByte + 2 * data.m_SubMeshes[i - 1].indexCount;
    if ((flags & kMeshIndicesResizeOnly) != 0 || count == 0)
        return true;
    std::uint16_t* destination = reinterpret_cast<std::uint16_t*>(buffer.data() + start);
    if ((flags & kMeshIndicesAre16Bit) != 0)
    {
        std::memcpy(destination, indices, newBytes);
    }
    else
    {
        const std::uint32_t* source = static_cast<const std::uint32_t*>(indices);
        for (int i = 0; i < count; ++i)
            destination[i] = static_cast<std::uint16_t>(source[i]);
    }
    return true;
}

void Mesh::UpdateSubMeshVertexRange(int subMesh)
{
    SharedMeshData& data = GetWritableMeshData();
    SubMesh& range = data.m_SubMeshes[subMesh];
    const std::uint16_t* indices = GetSubMeshIndexPointer(subMesh);
    if (range.indexCount == 0 || indices == nullptr || !RangeInsideBuffer(data, range))
    {
        range.firstVertex = 0;
        range.vertexCount = 0;
        return;
    }
    std::uint32_t smallest = 65535;
    std::uint32_t largest = 0;
    for (std::uint32_t i = 0; i < range.indexCount; ++i)
    {
        smallest = indices[i] < smallest ? indices[i] : smallest;
        largest = indices[i] > largest ? indices[i] : largest;
    }
    range.firstVertex = smallest;
    range.vertexCount = largest - smallest + 1;
}

void Mesh::SetSubMeshCount(std::uint32_t count, bool recalculateBounds)
{
    SharedMeshData& data = GetWritableMeshData();
    const std::uint32_t current = GetSubMeshCount();
    if (count == 0)
    {
        data.m_IndexBuffer.clear();
        data.m_SubMeshes.clear();
    }
    else if (count < current)
    {
        data.m_IndexBuffer.resize(data.m_SubMeshes[count].firstByte);
        data.m_SubMeshes.resize(count);
    }
    else if (count > current)
    {
        const std::uint32_t firstByte = static_cast<std::uint32_t>(data.m_IndexBuffer.size());
        if (!data.m_SubMeshes.resize(count, SubMesh::Empty(firstByte)))
        {
            ErrorStringObject("Failed setting the submesh count. Out of memory.", GetInstanceID());
            return;
        }
        if (recalculateBounds)
            RecalculateBounds();
    }
}

const std::uint16_t* Mesh::GetSubMeshIndexPointer(int subMesh) const
{
    const SharedMeshData& data = *m_SharedData;
    const SubMesh& range = data.m_SubMeshes[subMesh];
    if (data.m_IndexBuffer.empty() || range.firstByte >= data.m_IndexBuffer.size())
        return nullptr;
    return reinterpret_cast<const std::uint16_t*>(data.m_IndexBuffer.data() + range.firstByte);
}

bool Mesh::CheckIndicesInRange(std::uint32_t vertexCount, const std::uint16_t* indices,
                               std::uint32_t count) const
{
    if (indices == nullptr)
    {
        indices = reinterpret_cast<const std::uint16_t*>(m_SharedData->m_IndexBuffer.data());
        count = GetTotalIndexCount();
    }
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (indices[i] >= vertexCount)
            return false;
    }
    return true;
}

void Mesh::GetIndices(dynamic_array<std::uint32_t>& out, int subMesh) const
{
    out.clear();
    if (subMesh < 0 || static_cast<std::uint32_t>(subMesh) >= GetSubMeshCount())
    {
        ErrorStringObject("Failed getting indices. Submesh index is out of bounds.", GetInstanceID());
        return;
    }
    const SubMesh& range = GetSubMesh(subMesh);
    if (range.indexCount == 0 || !RangeInsideBuffer(*m_SharedData, range))
        return;
    const std::uint16_t* indices =
        reinterpret_cast<const std::uint16_t*>(m_SharedData->m_IndexBuffer.data() + range.firstByte);
    if (!out.reserve(range.indexCount))
        return;
    for (std::uint32_t i = 0; i < range.indexCount; ++i)
        out.push_back(indices[i]);
}

bool Mesh::AppendTriangles(dynamic_array<std::uint32_t>& out, int subMesh) const
{
    const int status = subMesh < 0
                           ? kAppendSubMeshOutOfRange
                           : AppendSubMeshTriangles(out, static_cast<std::uint32_t>(subMesh), *m_SharedData);
    if (status == kAppendSubMeshOutOfRange)
        ErrorStringObject("Failed getting triangles. Submesh index is out of bounds.", GetInstanceID());
    else if (status == kAppendNoTriangles)
        ErrorStringObject("Failed getting triangles. Submesh topology is lines or points.", GetInstanceID());
    return status == kAppendDone;
}

bool Mesh::GetTriangles(dynamic_array<std::uint32_t>& out, int subMesh) const
{
    out.clear();
    return AppendTriangles(out, subMesh);
}

void Mesh::GetAllTriangles(dynamic_array<std::uint32_t>& out) const
{
    out.clear();
    for (std::uint32_t i = 0; i < GetSubMeshCount(); ++i)
        AppendTriangles(out, static_cast<int>(i));
}

bool Mesh::GetTriangle(std::uint32_t triangleIndex, std::uint32_t out[3]) const
{
    dynamic_array<std::uint32_t> triangles(kMemTempAlloc);
    GetAllTriangles(triangles);
    const std::uint64_t first = 3ull * triangleIndex;
    if (triangles.size() < first + 3)
        return false;
    out[0] = triangles[first];
    out[1] = triangles[first + 1];
    out[2] = triangles[first + 2];
    return true;
}

std::int32_t Mesh::GetPrimitiveCount() const
{
    std::int32_t count = 0;
    for (const SubMesh& range : m_SharedData->m_SubMeshes)
    {
        const std::int32_t n = static_cast<std::int32_t>(range.indexCount);
        switch (range.topology)
        {
        case kMeshTopologyTriangles:
            count += n / 3;
            break;
        case kMeshTopologyTriangleStrip:
            count += n - 2;
            break;
        case kMeshTopologyQuads:
            count += (n / 4) * 2;
            break;
        case kMeshTopologyLines:
            count += n / 2;
            break;
        case kMeshTopologyLineStrip:
            count += n - 1;
            break;
        case kMeshTopologyPoints:
            count += n;
            break;
        default:
            break;
        }
    }
    return count;
}

std::uint32_t Mesh::GetTriangleCount() const
{
    std::uint32_t count = 0;
    for (const SubMesh& range : m_SharedData->m_SubMeshes)
    {
        if (range.topology == kMeshTopologyTriangles)
            count += range.indexCount / 3;
        else if (range.topology == kMeshTopologyTriangleStrip && range.indexCount != 0 &&
                 RangeInsideBuffer(*m_SharedData, range))
            count += CountTrianglesInStrip(
                reinterpret_cast<const std::uint16_t*>(m_SharedData->m_IndexBuffer.data() + range.firstByte),
                static_cast<std::int32_t>(range.indexCount));
    }
    return count;
}

std::uint32_t Mesh::GetTopologyMask() const
{
    std::uint32_t mask = 0;
    for (const SubMesh& range : m_SharedData->m_SubMeshes)
    {
        if (range.topology >= 0 && range.topology < 32)
            mask |= 1u << range.topology;
    }
    return mask;
}

void Mesh::Clear(bool keepVertexLayout)
{
    SharedMeshData& data = GetWritableMeshData();
    const std::uint32_t previousChannels = GetAvailableChannels();
    data.m_SubMeshes.clear();
    data.m_SubMeshes.push_back(SubMesh::Empty());
    m_Shapes.Clear();
    data.m_IndexBuffer.clear();
    if (GetVertexCount() != 0)
    {
        if (keepVertexLayout)
        {
            ResizeVerticesWithLayout(0, previousChannels, GetStreamChannelMasks());
        }
        else
        {
            VertexData empty(GetMemoryLabel());
            data.m_VertexData.Swap(empty);
            m_MeshFlags |= kMeshVerticesDirty;
        }
    }
    data.m_Skin.clear();
    m_MeshFlags &= static_cast<std::uint8_t>(~kMeshColorsInDeviceOrder);
    ClearSkinningCaches();
    SetChannelsDirty(previousChannels, true);
}

void Mesh::ByteSwapIndices()
{
    SharedMeshData& data = GetWritableMeshData();
    for (size_t i = 0; i + 1 < data.m_IndexBuffer.size(); i += 2)
        std::swap(data.m_IndexBuffer[i], data.m_IndexBuffer[i + 1]);
}
