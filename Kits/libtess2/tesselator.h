#pragma once
// Polygon tessellator with the tess* call set: add closed 2-D contours, tessellate them under the
// nonzero winding rule into triangles, read back vertices and index triples. Contours may touch
// but must not cross one another or themselves; holes are contours of opposite orientation inside
// an outer one. Only what the engine uses is supported: TESS_WINDING_NONZERO, TESS_POLYGONS with 3
// vertices per polygon, 2 components per vertex; any other request fails and yields no elements.
// A tessellator is owned by one thread at a time. Results stay valid until the next tessTesselate
// or tessDeleteTess.

typedef float TESSreal;
typedef int TESSindex;
typedef struct TESStesselator TESStesselator;
// Custom allocators are not supported: pass null to tessNewTess.
typedef struct TESSalloc TESSalloc;

#define TESS_UNDEF (~(TESSindex)0)

enum TessWindingRule
{
    TESS_WINDING_ODD,
    TESS_WINDING_NONZERO,
    TESS_WINDING_POSITIVE,
    TESS_WINDING_NEGATIVE,
    TESS_WINDING_ABS_GEQ_TWO,
};

enum TessElementType
{
    TESS_POLYGONS,
    TESS_CONNECTED_POLYGONS,
    TESS_BOUNDARY_CONTOURS,
};

extern "C"
{
    // Null when alloc is not null or memory runs out.
    TESStesselator* tessNewTess(TESSalloc* alloc);
    void tessDeleteTess(TESStesselator* tess);

    // Copies count vertices of size components (2 or 3; the third is ignored), stride bytes apart.
    void tessAddContour(TESStesselator* tess, int size, const void* pointer, int stride, int count);

    // 1 on success, 0 for unsupported options or when memory runs out (then no elements).
    int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize,
                      const TESSreal* normal);

    int tessGetVertexCount(TESStesselator* tess);
    // vertexSize components per vertex.
    const TESSreal* tessGetVertices(TESStesselator* tess);
    int tessGetElementCount(TESStesselator* tess);
    // polySize vertex indices per element.
    const TESSindex* tessGetElements(TESStesselator* tess);
}
