#include "Runtime/2D/VertexNormalsAndTangents.h"

#include <cmath>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Geometry/TangentFrames.h"

namespace
{
Vector3f ReadVector3(const StridedFloats& array, std::uint32_t i)
{
    const float* p = array.At(i);
    return Vector3f(p[0], p[1], p[2]);
}
} // namespace

void CalculateNormals(StridedFloats positions, const std::uint32_t* triangles, int vertexCount, int triangleCount,
                      StridedFloats normals)
{
    for (std::uint32_t v = 0; v < static_cast<std::uint32_t>(vertexCount); ++v)
    {
        float* n = normals.At(v);
        n[0] = n[1] = n[2] = 0.0f;
    }
    for (int t = 0; t < triangleCount; ++t)
    {
        const std::uint32_t* corner = triangles + 3 * t;
        const Vector3f p0 = ReadVector3(positions, corner[0]);
        const Vector3f face = Cross(ReadVector3(positions, corner[1]) - p0, ReadVector3(positions, corner[2]) - p0);
        for (int c = 0; c < 3; ++c)
        {
            float* n = normals.At(corner[c]);
            n[0] += face.x;
            n[1] += face.y;
            n[2] += face.z;
        }
    }
    for (std::uint32_t v = 0; v < static_cast<std::uint32_t>(vertexCount); ++v)
    {
        float* n = normals.At(v);
        const float squared = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
        if (squared > 0.0f)
        {
            const float scale = 1.0f / std::sqrt(squared);
            n[0] *= scale;
            n[1] *= scale;
            n[2] *= scale;
        }
    }
}

void CalculateTangents(StridedFloats positions, StridedFloats normals, StridedFloats uv0, const std::uint32_t* indices,
                       int vertexCount, int indexCount, StridedFloats tangents)
{
    dynamic_array<TangentAccumulator> sums(kMemTempAlloc);
    if (!sums.resize(static_cast<std::size_t>(vertexCount)))
        return;
    for (TangentAccumulator& sum : sums)
        sum = TangentAccumulator{Vector3d(0, 0, 0), Vector3d(0, 0, 0)};
    for (int i = 0; i + 2 < indexCount; i += 3)
    {
        const std::uint32_t* corner = indices + i;
        Vector2f uv[3];
        for (int c = 0; c < 3; ++c)
            uv[c] = Vector2f(uv0.At(corner[c])[0], uv0.At(corner[c])[1]);
        TriangleTangentContribution contribution;
        CalculateTriangleTangentContribution(ReadVector3(positions, corner[0]), ReadVector3(positions, corner[1]),
                                             ReadVector3(positions, corner[2]), uv[0], uv[1], uv[2], contribution);
        for (int c = 0; c < 3; ++c)
        {
            sums[corner[c]].tangent += contribution.corner[c].tangent;
            sums[corner[c]].bitangent += contribution.corner[c].bitangent;
        }
    }
    for (std::uint32_t v = 0; v < static_cast<std::uint32_t>(vertexCount); ++v)
    {
        Vector4f tangent;
        OrthonormalizeTangentFrame(sums[v], ReadVector3(normals, v), tangent);
        float* out = tangents.At(v);
        out[0] = tangent.x;
        out[1] = tangent.y;
        out[2] = tangent.z;
        out[3] = tangent.w;
    }
}
