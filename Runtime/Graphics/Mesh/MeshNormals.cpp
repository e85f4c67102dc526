// Normals and tangents of a mesh recomputed from its triangles.

#include "Runtime/2D/VertexNormalsAndTangents.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

namespace
{
constexpr std::uint32_t kPositionBit = 1u << kShaderChannelVertex;
constexpr std::uint32_t kNormalBit = 1u << kShaderChannelNormal;
constexpr std::uint32_t kTangentBit = 1u << kShaderChannelTangent;

StridedFloats ToStrided(const MeshChannelIterator& channel)
{
    return StridedFloats{channel.pointer, channel.stride};
}
} // namespace

void Mesh::RecalculateNormals()
{
    SharedMeshData& data = GetWritableMeshData();
    const std::uint32_t vertexCount = GetVertexCount();
    if (vertexCount != 0 &&
        data.m_VertexData.Resize(vertexCount, kPositionBit | kNormalBit, 0, GetStreamChannelMasks(),
                                 kDefaultChannelFormats))
    {
        dynamic_array<std::uint32_t> triangles(kMemTempAlloc);
        GetAllTriangles(triangles);
        const MeshChannelIterator positions = GetChannelIterator(kShaderChannelVertex);
        const MeshChannelIterator normals = GetChannelIterator(kShaderChannelNormal);
        if (positions.pointer != nullptr && normals.pointer != nullptr)
            CalculateNormals(ToStrided(positions), triangles.data(), static_cast<int>(vertexCount),
                             static_cast<int>(triangles.size() / 3), ToStrided(normals));
    }
    SetChannelsDirty(kNormalBit, false);
}

void Mesh::RecalculateTangents()
{
    GetWritableMeshData();
    const ChannelInfo& existing = GetVertexData().GetChannel(kShaderChannelTangent);
    // The tangents are written as Float x4 whatever they were stored as.
    if (!HasChannel(kShaderChannelTangent) || existing.format != kChannelFormatFloat || existing.dimension < 4)
        SetChannelFormat(kShaderChannelTangent, kChannelFormatFloat, 4);
    const std::uint32_t vertexCount = GetVertexCount();
    const MeshChannelIterator tangents = GetChannelIterator(kShaderChannelTangent);
    if (vertexCount != 0 && tangents.pointer != nullptr)
    {
        dynamic_array<std::uint32_t> triangles(kMemTempAlloc);
        GetAllTriangles(triangles);
        // Positions, normals and uv0 are read as floats whatever their stored formats.
        dynamic_array<Vector3f> positions(kMemTempAlloc);
        dynamic_array<Vector3f> normals(kMemTempAlloc);
        dynamic_array<float> uv(kMemTempAlloc);
        const bool computable = HasChannel(kShaderChannelNormal) && HasChannel(kShaderChannelTexCoord0) &&
                                !triangles.empty() && positions.resize(vertexCount) && normals.resize(vertexCount) &&
                                uv.resize(2ull * vertexCount) && GetVertices(positions.data()) &&
                                GetNormals(normals.data()) && GetUv(0, uv.data(), 2);
        if (computable)
        {
            CalculateTangents(StridedFloats{positions.data(), sizeof(Vector3f)},
                              StridedFloats{normals.data(), sizeof(Vector3f)},
                              StridedFloats{uv.data(), 2 * sizeof(float)}, triangles.data(),
                              static_cast<int>(vertexCount), static_cast<int>(triangles.size()), ToStrided(tangents));
        }
        else
        {
            for (std::uint32_t v = 0; v < vertexCount; ++v)
            {
                float* t = tangents.At(v);
                t[0] = 1.0f;
                t[1] = 0.0f;
                t[2] = 0.0f;
                t[3] = 1.0f;
            }
        }
    }
    SetChannelsDirty(kTangentBit, false);
}
