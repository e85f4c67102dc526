// Mesh bounds: the box of all positions (widened by every blend-shape target at full weight), the
// box of the positions each sub-mesh's indices use, and the per-bone boxes in bind-pose space that
// skinned renderers build their bounds from; each change of the first two is told to the users.

#include <alloca.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshMessages.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
const AABB kZeroAABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));

// Per-vertex boxes up to this many bytes (two 1996-byte corner arrays) live on the stack.
constexpr size_t kMaxStackVertexBoxBytes = 2 * 1996;

Vector3f PositionAt(const MeshChannelIterator& positions, std::uint32_t index)
{
    const float* p = positions.At(index);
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
    GetWritableMeshData();
    const std::uint32_t vertexCount = GetVertexCount();
    const MeshChannelIterator positions = GetChannelIterator(kShaderChannelVertex);
    if (vertexCount == 0 || positions.pointer == nullptr)
    {
        m_LocalAABB = kZeroAABB;
    }
    else
    {
        MinMaxAABB box;
        for (std::uint32_t v = 0; v < vertexCount; ++v)
            box.Encapsulate(PositionAt(positions, v));
        for (const BlendShapeVertex& target : m_Shapes.vertices)
        {
            if (target.index < vertexCount)
                box.Encapsulate(PositionAt(positions, target.index) + target.vertex);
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
    const MeshChannelIterator positions = GetChannelIterator(kShaderChannelVertex);
    const std::uint16_t* indices = GetSubMeshIndexPointer(subMesh);
    const std::uint64_t end = static_cast<std::uint64_t>(range.firstByte) + 2ull * range.indexCount;
    if (range.indexCount == 0 || indices == nullptr || positions.pointer == nullptr ||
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
            box.Encapsulate(PositionAt(positions, indices[i]));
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

const dynamic_array<MinMaxAABB>& Mesh::GetCachedBoneBounds()
{
    const SharedMeshData& data = *m_SharedData;
    const size_t boneCount = data.m_BindPose.size();
    if (m_CachedBoneBounds.size() == boneCount)
        return m_CachedBoneBounds;
    if (!VerifyBoneIndices(static_cast<int>(boneCount)))
    {
        ErrorStringObject("Bone index is not within the number of bones.", GetInstanceID());
        m_CachedBoneBounds.clear();
        return m_CachedBoneBounds;
    }
    const MeshChannelIterator positions = GetChannelIterator(kShaderChannelVertex);
    // Without float positions or a skin no vertex weighs a bone: every box stays empty.
    const bool readable = positions.pointer != nullptr && data.m_Skin.size() == GetVertexCount();
    if (!m_CachedBoneBounds.resize(boneCount))
        return m_CachedBoneBounds;
    for (MinMaxAABB& box : m_CachedBoneBounds)
        box.Init();
    if (readable && boneCount != 0)
        ComputeBoneBounds(data.m_BindPose.data(), positions, data.m_Skin.data(), GetVertexCount(), m_Shapes.vertices,
                          m_CachedBoneBounds.data());
    return m_CachedBoneBounds;
}

void ComputeBoneBounds(const Matrix4x4f* bindPoses, const MeshChannelIterator& positions, const BoneWeights4* skin,
                       std::uint32_t vertexCount, const dynamic_array<BlendShapeVertex>& shapeVertices,
                       MinMaxAABB* outBoxes)
{
    if (shapeVertices.empty())
    {
        for (std::uint32_t v = 0; v < vertexCount; ++v)
        {
            const Vector3f p = PositionAt(positions, v);
            for (int j = 0; j < 4; ++j)
            {
                if (skin[v].weight[j] > 0.0f)
                {
                    const std::int32_t bone = skin[v].boneIndex[j];
                    outBoxes[bone].Encapsulate(bindPoses[bone].MultiplyPoint3(p));
                }
            }
        }
        return;
    }
    // Each vertex's box over its position and every blend-shape target of it.
    const size_t bytes = sizeof(MinMaxAABB) * vertexCount;
    const bool onStack = bytes <= kMaxStackVertexBoxBytes;
    MinMaxAABB* boxes = static_cast<MinMaxAABB*>(onStack ? alloca(bytes) : MOXEL_MALLOC_NULL(kMemTempAlloc, bytes));
    if (boxes == nullptr)
        return;
    for (std::uint32_t v = 0; v < vertexCount; ++v)
    {
        const Vector3f p = PositionAt(positions, v);
        boxes[v] = MinMaxAABB(p, p);
    }
    for (const BlendShapeVertex& target : shapeVertices)
    {
        if (target.index < vertexCount)
            boxes[target.index].Encapsulate(PositionAt(positions, target.index) + target.vertex);
    }
    for (std::uint32_t v = 0; v < vertexCount; ++v)
    {
        for (int j = 0; j < 4; ++j)
        {
            if (skin[v].weight[j] > 0.0f)
            {
                const std::int32_t bone = skin[v].boneIndex[j];
                outBoxes[bone].Encapsulate(bindPoses[bone].MultiplyPoint3(boxes[v].m_Min));
                outBoxes[bone].Encapsulate(bindPoses[bone].MultiplyPoint3(boxes[v].m_Max));
            }
        }
    }
    if (!onStack)
        MOXEL_FREE(kMemTempAlloc, boxes);
}
