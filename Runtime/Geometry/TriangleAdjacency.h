#pragma once
// Edge adjacency of an indexed triangle list: each triangle keeps its three input indices and, per
// edge, the neighbouring triangle across it. Edge 0 is {vertex[0], vertex[1]}, edge 1 is
// {vertex[0], vertex[2]}, edge 2 is {vertex[1], vertex[2]}. A link holds the neighbour's index in
// bits 0-29 and the neighbour's own edge number in bits 30-31; kBoundaryLink marks a boundary.
// Building fails on non-manifold input (an edge shared by more than two triangles).

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

struct AdjacencyTriangle
{
    uint32_t vertex[3];
    uint32_t link[3];
};

class TriangleAdjacency
{
public:
    static constexpr uint32_t kBoundaryLink = 0xFFFFFFFFu;
    static constexpr uint32_t kTriangleMask = 0x3FFFFFFFu;
    // Triangle indices must fit the 30 bits of a link.
    static constexpr uint32_t kMaxTriangles = kTriangleMask;

    explicit TriangleAdjacency(MemLabelIdentifier label = kMemGeometry) : m_Label(label) {}
    ~TriangleAdjacency();
    TriangleAdjacency(const TriangleAdjacency&) = delete;
    TriangleAdjacency& operator=(const TriangleAdjacency&) = delete;

    // Builds from 16-bit indices when indices16 is set, else from indices32 (3 per triangle).
    // False, with nothing kept, on non-manifold input, too many triangles or failed allocation.
    bool Build(uint32_t triangleCount, const uint32_t* indices32, const uint16_t* indices16);
    void Release();

    uint32_t GetTriangleCount() const { return m_TriangleCount; }
    const AdjacencyTriangle* GetTriangles() const { return m_Triangles; }

    // Edge number (0-2) of the undirected edge {a, b} in the triangle, or -1 when it has none.
    static int FindEdge(const AdjacencyTriangle& triangle, uint32_t a, uint32_t b);

private:
    struct EdgeEntry
    {
        uint32_t ref0;
        uint32_t ref1;
        uint32_t triangle;
    };

    bool LinkTriangles(uint32_t t1, uint32_t t2, uint32_t a, uint32_t b);

    MemLabelIdentifier m_Label;
    uint32_t m_TriangleCount = 0;
    AdjacencyTriangle* m_Triangles = nullptr;
};
