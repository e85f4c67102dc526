// Mesh bounds: the box of all positions (widened by every blend-shape target at full weight) and
// the box of the positions each sub-mesh's indices use; each change is told to the users.

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshMessages.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
const AABB kZeroAABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));

// Positions as float x3 (or more) with their stride; null when the mesh has none in that form.
const std::uint8_t* FloatPositions(const VertexData& vertices, std::uint32_t& stride)
{
    const ChannelInfo& channel = vertices.GetChannel(kShaderChannelVertex);
    if (channel.format != kChannelFormatFloat || channel.dimension < 3)
        return nullptr;
    stride = vertices.GetChannelStride(kShaderChannelVertex);
    return vertices.GetChannelDataPtr(kShaderChannelVertex);
}

Vector3f PositionAt(const std::uint8_t* positions, std::uint32_t stride, std::uint32_t index)
{
    const float* p = reinterpret_cast<const float*>(positions + static_cast<std::uint64_t>(index) * stride);
    return Vector3f(p[0], p[1], p[2]);
}
} // namespace

void Mesh::SendBoundsChanged()
{
    SendMessageToUsers(kOnDidModifyMeshBounds);
}

void Mesh::RecalculateBounds()
{
    RecalculateBoundsInternal();
    SendBoundsChanged();
}

void Mesh::RecalculateBoundsInternal()
{
    SharedMeshData& data = GetWritableMeshData();
    const std::uint32_t vertexCount = GetVertexCount();
    std::uint32_t stride = 0;
    const std::uint8_t* positions = FloatPositions(data.m_VertexData, stride);
    if (vertexCount == 0 || positions == nullptr)
    {
        m_LocalAABB = kZeroAABB;
    }
    else
    {
        MinMaxAABB box;
        for (std::uint32_t v = 0; v < vertexCount; ++v)
            box.Encapsulate(PositionAt(positions, stride, v));
        for (const BlendShapeVertex& target : m_Shapes.vertices)
        {
            if (target.index < vertexCount)
                box.Encapsulate(PositionAt(positions, stride, target.index) + target.vertex);
        }
        m_LocalAABB = ToAABB(box);
    }
    for (std::uint32_t i = 0; i < GetSubMeshCount(); ++i)
        RecalculateSubMeshBoundsInternal(static_cast<int>(i));
}

void Mesh::RecalculateSubMeshBounds(int subMesh)
{
    RecalculateSubMeshBoundsInternal(subMesh);
    SendBoundsChanged();
}

void Mesh::RecalculateSubMeshBoundsInternal(int subMesh)
{
    SharedMeshData& data = *m_SharedData;
    SubMesh& range = data.m_SubMeshes[subMesh];
    std::uint32_t stride = 0;
    const std::uint8_t* positions = FloatPositions(data.m_VertexData, stride);
    const std::uint16_t* indices = GetSubMeshIndexPointer(subMesh);
    const std::uint64_t end = static_cast<std::uint64_t>(range.firstByte) + 2ull * range.indexCount;
    if (range.indexCount == 0 || indices == nullptr || positions == nullptr ||
        end > data.m_IndexBuffer.size())
    {
        range.localAABB = kZeroAABB;
        return;
    }
    const std::uint32_t vertexCount = GetVertexCount();
    MinMaxAABB box;
    for (std::uint32_t i = 0; i < range.indexCount; ++i)
    {
        if (indices[i] < vertexCount)
            box.Encapsulate(PositionAt(positions, stride, indices[i]));
    }
    range.localAABB = box.IsEmpty() ? kZeroAABB : ToAABB(box);
}

void Mesh::SetBounds(const AABB& bounds)
{
    m_LocalAABB = bounds;
    SendBoundsChanged();
}

void Mesh::SetSubMeshBounds(int subMesh, const AABB& bounds)
{
    if (subMesh < 0 || static_cast<std::uint32_t>(subMesh) >= GetSubMeshCount())
    {
        ErrorStringObject("Failed setting submesh bounds. Submesh index is out of bounds.", GetInstanceID());
        return;
    }
    m_SharedData->m_SubMeshes[subMesh].localAABB = bounds;
    SendBoundsChanged();
}
