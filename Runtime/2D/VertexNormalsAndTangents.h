#pragma once
// Built into the geometry library (Tools/Layers.txt): the mesh's normal and tangent recalculation
// reads them, and they need only the math library and the tangent frames.
// Per-vertex normals and tangents from a triangle list, over strided arrays (the channels of
// interleaved vertex data). Pure functions; every index must be below vertexCount.

#include <cstddef>
#include <cstdint>

// An array of floats read or written every stride bytes.
struct StridedFloats
{
    void* data;
    std::size_t stride;

    float* At(std::uint32_t i) const
    {
        return reinterpret_cast<float*>(static_cast<std::uint8_t*>(data) + i * stride);
    }
};

// Every normal becomes the sum, over the triangles using its vertex, of (p1 - p0) x (p2 - p0), then
// unit length; a zero sum stays (0, 0, 0).
void CalculateNormals(StridedFloats positions, const std::uint32_t* triangles, int vertexCount, int triangleCount,
                      StridedFloats normals);

// Every tangent (x, y, z, w) from the texture-space directions of the triangles using its vertex,
// summed in double precision and made perpendicular to the vertex normal; w is the handedness.
void CalculateTangents(StridedFloats positions, StridedFloats normals, StridedFloats uv0, const std::uint32_t* indices,
                       int vertexCount, int indexCount, StridedFloats tangents);
