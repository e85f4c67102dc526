#pragma once
// Mesh compression: the quantised stored form of a mesh whose compression level is not 0. Positions,
// texture coordinates, normals and tangents (two components and a sign), colours, skin weights (in
// 31sts) and the 16-bit indices are packed into bit vectors at the level's bit counts; decoding
// rebuilds the mesh's vertex data, index buffer and bone weights. Main thread or the loading thread,
// with the mesh not used elsewhere.

#include <cstdint>

#include "Runtime/Graphics/Mesh/MeshStoredTypes.h"

class Mesh;

struct MeshCompressionBitCounts
{
    std::int32_t vertex;
    std::int32_t normal;
    std::int32_t uv;
    std::int32_t color;
};

// Levels 1 (low) to 3 (high); level 0, and anything else, gives -1 for every count.
MeshCompressionBitCounts GetMeshCompressionBitCounts(int level);

// Fills a fresh CompressedMesh from the mesh's CPU data.
void CompressMeshData(CompressedMesh& out, Mesh& mesh, const MeshCompressionBitCounts& bits);
// Replaces the mesh's vertices, indices and bone weights by the decoded ones. Parts that disagree
// with each other or with their data (counts, bit sizes, indices past the vertices, a weight walk
// running out of bones) give "Corrupt compressed mesh" and false; the mesh is then unchanged.
bool DecompressMeshData(const CompressedMesh& compressed, Mesh& mesh);
