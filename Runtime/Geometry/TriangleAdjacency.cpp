#include "Runtime/Geometry/TriangleAdjacency.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Geometry/RadixSorter.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr int kEdgeVertices[3][2] = {{0, 1}, {0, 2}, {1, 2}};
}

TriangleAdjacency::~TriangleAdjacency()
{
    Release();
}

void TriangleAdjacency::Release()
{
    MOXEL_FREE(m_Label, m_Triangles);
    m_Triangles = nullptr;
    m_TriangleCount = 0;
}

int TriangleAdjacency::FindEdge(const AdjacencyTriangle& triangle, uint32_t a, uint32_t b)
{
    for (int e = 0; e < 3; ++e)
    {
        const uint32_t u = triangle.vertex[kEdgeVertices[e][0]];
        const uint32_t v = triangle.vertex[kEdgeVertices[e][1]];
        if ((u == a && v == b) || (u == b && v == a))
            return e;
    }
    return -1;
}

bool TriangleAdjacency::LinkTriangles(uint32_t t1, uint32_t t2, uint32_t a, uint32_t b)
{
    const int e1 = FindEdge(m_Triangles[t1], a, b);
    const int e2 = FindEdge(m_Triangles[t2], a, b);
    if (e1 < 0 || e2 < 0)
        return false;
    m_Triangles[t1].link[e1] = t2 | (static_cast<uint32_t>(e2) << 30);
    m_Triangles[t2].link[e2] = t1 | (static_cast<uint32_t>(e1) << 30);
    return true;
}

bool TriangleAdjacency::Build(uint32_t triangleCount, const uint32_t* indices32, const uint16_t* indices16)
{
    Release();
    if (triangleCount == 0)
        return true;
    if (triangleCount > kMaxTriangles)
    {
        ErrorString(FormatString("Triangle adjacency: %u triangles is more than the %u a link can address",
                                 triangleCount, kMaxTriangles)
                        .c_str());
        return false;
    }
    if (indices32 == nullptr && indices16 == nullptr)
    {
        ErrorString("Triangle adjacency: no index list given");
        return false;
    }

    const uint32_t edgeCount = triangleCount * 3;
    m_Triangles = static_cast<AdjacencyTriangle*>(
        MOXEL_MALLOC_NULL(m_Label, sizeof(AdjacencyTriangle) * static_cast<size_t>(triangleCount)));
    EdgeEntry* edges = static_cast<EdgeEntry*>(
        MOXEL_MALLOC_NULL(m_Label, sizeof(EdgeEntry) * static_cast<size_t>(edgeCount)));
    uint32_t* keys =
        static_cast<uint32_t*>(MOXEL_MALLOC_NULL(m_Label, sizeof(uint32_t) * static_cast<size_t>(edgeCount)));
    bool ok = m_Triangles != nullptr && edges != nullptr && keys != nullptr;
    if (ok)
    {
        m_TriangleCount = triangleCount;
        for (uint32_t t = 0; t < triangleCount; ++t)
        {
            AdjacencyTriangle& tri = m_Triangles[t];
            for (int k = 0; k < 3; ++k)
            {
                const size_t i = static_cast<size_t>(t) * 3 + k;
                tri.vertex[k] = indices16 != nullptr ? indices16[i] : indices32[i];
                tri.link[k] = kBoundaryLink;
            }
            for (int e = 0; e < 3; ++e)
            {
                const uint32_t u = tri.vertex[kEdgeVertices[e][0]];
                const uint32_t v = tri.vertex[kEdgeVertices[e][1]];
                EdgeEntry& entry = edges[t * 3 + e];
                entry.ref0 = u < v ? u : v;
                entry.ref1 = u < v ? v : u;
                entry.triangle = t;
            }
        }

        // Three stable passes give the order by ref1, then ref0, then triangle.
        RadixSorter sorter(m_Label);
        for (int pass = 0; pass < 3 && ok; ++pass)
        {
            for (uint32_t i = 0; i < edgeCount; ++i)
                keys[i] = pass == 0 ? edges[i].triangle : (pass == 1 ? edges[i].ref0 : edges[i].ref1);
            ok = sorter.Sort(keys, edgeCount, false);
        }

        const uint32_t* ranks = sorter.GetRanks();
        uint32_t groupStart = 0;
        while (ok && groupStart < edgeCount)
        {
            const EdgeEntry& first = edges[ranks[groupStart]];
            uint32_t groupEnd = groupStart + 1;
            while (groupEnd < edgeCount && edges[ranks[groupEnd]].ref0 == first.ref0 &&
                   edges[ranks[groupEnd]].ref1 == first.ref1)
                ++groupEnd;
            const uint32_t size = groupEnd - groupStart;
            if (size > 2)
            {
                ErrorString(FormatString("Triangle adjacency: the edge (%u, %u) is shared by more than two "
                                         "triangles",
                                         first.ref0, first.ref1)
                                .c_str());
                ok = false;
            }
            else if (size == 2 && !LinkTriangles(first.triangle, edges[ranks[groupStart + 1]].triangle,
                                                 first.ref0, first.ref1))
            {
                ErrorString("Triangle adjacency: a linked triangle does not contain its shared edge");
                ok = false;
            }
            groupStart = groupEnd;
        }
    }

    MOXEL_FREE(m_Label, edges);
    MOXEL_FREE(m_Label, keys);
    if (!ok)
        Release();
    return ok;
}
