#include "Runtime/Physics/MeshCollisionData.h"

#include <cmath>
#include <cstring>

#include "Kits/PhysX/PxCooking.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Physics/CollisionMeshCooking.h"
#include "Runtime/Physics/PhysicsObjects.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const char* TopologyName(int topology)
{
    switch (topology)
    {
    case kMeshTopologyTriangles:
        return "Triangles";
    case kMeshTopologyTriangleStrip:
        return "TriangleStrip";
    case kMeshTopologyQuads:
        return "Quads";
    case kMeshTopologyLines:
        return "Lines";
    case kMeshTopologyLineStrip:
        return "LineStrip";
    case kMeshTopologyPoints:
        return "Points";
    default:
        return "Unknown type";
    }
}

void ReportMeshError(const Mesh& mesh, const core::string& message)
{
    // At run time no asset path is known: its quotes enclose nothing.
    const core::string text =
        message + FormatString(" Mesh asset path \"\", Mesh name \"%s\"", mesh.GetName()).c_str();
    ReportLogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeError, mesh.GetInstanceID(), 0, 0);
}

// Appends the strip's triangles; those with two equal corners are dropped, odd positions swap
// their first two corners so every triangle keeps the strip's winding.
bool AppendStrip(const std::uint16_t* strip, std::uint32_t count, dynamic_array<std::uint16_t>& out)
{
    if (count < 3)
        return true;
    for (std::uint32_t j = 0; j + 2 < count; ++j)
    {
        const std::uint16_t a = strip[j], b = strip[j + 1], c = strip[j + 2];
        if (a == b || b == c || a == c)
            continue;
        const std::uint16_t corners[3] = {(j & 1) != 0 ? b : a, (j & 1) != 0 ? a : b, c};
        for (std::uint16_t corner : corners)
        {
            if (!out.push_back(corner))
                return false;
        }
    }
    return true;
}

// The bit pattern of a float as the weld's hash reads it.
std::uint32_t FloatBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The weld's bucket key. A sign bit changes the sum by a multiple of 2^31, which the cleared top
// bit removes, so +0 and -0 in any component land in the same bucket and merge.
std::uint32_t PositionKey(const Vector3f& p)
{
    return (FloatBits(p.x) + 11u * FloatBits(p.y) - 17u * FloatBits(p.z)) & 0x7FFFFFFFu;
}

bool SameSkin(const BoneWeights4& a, const BoneWeights4& b)
{
    for (int i = 0; i < 4; ++i)
    {
        if (!(std::fabs(a.weight[i] - b.weight[i]) <= kWeldWeightTolerance) ||
            a.boneIndex[i] != b.boneIndex[i])
            return false;
    }
    return true;
}

// Refuses what the 16-bit remap cannot describe and indices that name no vertex, before anything
// is changed.
bool CanWeld(std::size_t vertexCount, const dynamic_array<std::uint16_t>& indices)
{
    if (vertexCount > kMaxWeldVertexCount)
    {
        ErrorString(FormatString("Cannot weld %zu vertices: at most %u fit 16-bit indices.", vertexCount,
                                 kMaxWeldVertexCount)
                        .c_str());
        return false;
    }
    for (std::size_t i = 0; i < indices.size(); ++i)
    {
        if (indices[i] >= vertexCount)
        {
            ErrorString(FormatString("Cannot weld vertices: index %zu is %u, past the %zu vertices.", i,
                                     static_cast<unsigned>(indices[i]), vertexCount)
                            .c_str());
            return false;
        }
    }
    return true;
}

// One pass over the vertices with a chained hash table of the next power of two of buckets; kept
// vertices move down in place, their skin records with them when skin is not null.
bool WeldInPlace(dynamic_array<Vector3f>& vertices, dynamic_array<BoneWeights4>* skin,
                 dynamic_array<std::uint16_t>& indices, dynamic_array<std::uint16_t>& remap)
{
    const std::size_t n = vertices.size();
    remap.clear();
    if (!CanWeld(n, indices))
        return false;
    std::size_t buckets = 1;
    while (buckets < n)
        buckets *= 2;
    const std::uint32_t mask = static_cast<std::uint32_t>(buckets - 1);
    // Bucket heads, then one chain link per kept vertex.
    dynamic_array<std::int32_t> table(kMemTempAlloc);
    if (!table.resize(buckets + n, -1) || !remap.resize(n))
    {
        remap.clear();
        ErrorString("Cannot weld vertices: out of memory.");
        return false;
    }
    std::int32_t* heads = table.data();
    std::int32_t* next = table.data() + buckets;

    std::size_t unique = 0;
    for (std::size_t j = 0; j < n; ++j)
    {
        const Vector3f p = vertices[j];
        const std::uint32_t key = PositionKey(p);
        const std::uint32_t bucket = (key ^ (key >> 12) ^ (key >> 22)) & mask;
        std::int32_t k = heads[bucket];
        while (k >= 0 && !(vertices[k] == p && (skin == nullptr || SameSkin((*skin)[k], (*skin)[j]))))
            k = next[k];
        if (k >= 0)
        {
            remap[j] = static_cast<std::uint16_t>(k);
            continue;
        }
        remap[j] = static_cast<std::uint16_t>(unique);
        vertices[unique] = p;
        if (skin != nullptr)
            (*skin)[unique] = (*skin)[j];
        next[unique] = heads[bucket];
        heads[bucket] = static_cast<std::int32_t>(unique);
        ++unique;
    }
    if (unique == n)
        return false;
    vertices.resize(unique);
    if (skin != nullptr)
        skin->resize(unique);
    for (std::uint16_t& index : indices)
        index = remap[index];
    return true;
}
} // namespace

bool WeldVertexPositions(dynamic_array<Vector3f>& vertices, dynamic_array<std::uint16_t>& indices,
                         dynamic_array<std::uint16_t>& remap)
{
    return WeldInPlace(vertices, nullptr, indices, remap);
}

bool WeldVertexPositionsWithSkin(dynamic_array<Vector3f>& vertices, dynamic_array<BoneWeights4>& skin,
                                 dynamic_array<std::uint16_t>& indices, dynamic_array<std::uint16_t>& remap)
{
    if (skin.empty())
        return WeldInPlace(vertices, nullptr, indices, remap);
    if (skin.size() != vertices.size())
    {
        remap.clear();
        ErrorString(FormatString("Cannot weld vertices: %zu skin records for %zu vertices.", skin.size(),
                                 vertices.size())
                        .c_str());
        return false;
    }
    return WeldInPlace(vertices, &skin, indices, remap);
}

bool ExtractCollisionData(const Mesh& mesh, dynamic_array<Vector3f>& vertices,
                          dynamic_array<std::uint16_t>& triangles, dynamic_array<std::uint16_t>& remap)
{
    const std::uint32_t n = mesh.GetVertexCount();
    if (n == 0)
        return false;
    if (mesh.GetVertexData().GetDataPtr() == nullptr)
    {
        ReportMeshError(
            mesh,
            "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible.");
        return false;
    }
    if (!vertices.resize(n) || !mesh.GetVertices(vertices.data()))
        return false;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const Vector3f& p = vertices[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        {
            ReportMeshError(
                mesh, FormatString("Failed extracting collision mesh because vertex at index %i contains a "
                                   "non-finite value (%f, %f, %f).",
                                   static_cast<int>(i), p.x, p.y, p.z));
            return false;
        }
    }
    triangles.clear();
    for (std::uint32_t i = 0; i < mesh.GetSubMeshCount(); ++i)
    {
        const SubMesh& subMesh = mesh.GetSubMesh(static_cast<int>(i));
        const std::uint16_t* indices = mesh.GetSubMeshIndexPointer(static_cast<int>(i));
        if (indices == nullptr)
        {
            ReportMeshError(mesh, FormatString("Failed getting triangles. Submesh %u has no indices.", i));
            return false;
        }
        // The weld reads the map at every index: one past the vertices would read outside it.
        for (std::uint32_t k = 0; k < subMesh.indexCount; ++k)
        {
            if (indices[k] >= n)
            {
                ReportMeshError(
                    mesh, FormatString("Failed getting triangles. Submesh %u has an index (%u) past the "
                                       "mesh's %u vertices.",
                                       i, static_cast<unsigned>(indices[k]), n));
                return false;
            }
        }
        if (subMesh.topology == kMeshTopologyTriangles)
        {
            if (!triangles.insert(triangles.end(), indices, indices + subMesh.indexCount))
                return false;
        }
        else if (subMesh.topology == kMeshTopologyTriangleStrip)
        {
            if (!AppendStrip(indices, subMesh.indexCount, triangles))
                return false;
        }
        else
        {
            core::string message = FormatString(
                "Failed to extract collision data: Submesh %u uses unsupported primitive type \"%s\". "
                "Please use either \"%s\" or \"%s\".",
                i, TopologyName(subMesh.topology), "TriangleStrip", "Triangles");
            if (subMesh.topology == kMeshTopologyQuads)
                message +=
                    " Please make sure you have unchecked \"Keep Quads\" on your model's Import Settings.";
            ReportMeshError(mesh, message);
            return false;
        }
    }
    WeldVertexPositions(vertices, triangles, remap);
    // The weld refuses only what the checks above already ruled out; its remap is then complete.
    return remap.size() == n;
}

void* CreatePxMeshFromMesh(const Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& transform,
                           int transformType, float skinWidth)
{
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<std::uint16_t> triangles(kMemTempAlloc);
    dynamic_array<std::uint16_t> remap(kMemTempAlloc);
    if (!ExtractCollisionData(mesh, vertices, triangles, remap))
        return nullptr;
    const CollisionSource source = {mesh.GetName(), mesh.GetInstanceID()};
    return CreatePxMeshFromCollisionData(vertices, triangles, convex, inflate, transform, transformType,
                                         skinWidth, source);
}

void CookMeshToBytes(const Mesh& mesh, bool convex, bool inflate, bool platformFlag,
                     dynamic_array<std::uint8_t>& out)
{
    physx::PxCooking* cooking = GetPhysicsCooking();
    bool cooked = false;
    if (cooking != nullptr)
    {
        const physx::PxCookingParams kept = cooking->getParams();
        physx::PxCookingParams params = kept;
        params.targetPlatform = platformFlag ? 2 : 0;
        cooking->setParams(params);
        dynamic_array<Vector3f> vertices(kMemTempAlloc);
        dynamic_array<std::uint16_t> triangles(kMemTempAlloc);
        dynamic_array<std::uint16_t> remap(kMemTempAlloc);
        physx::PxDefaultMemoryOutputStream stream;
        Matrix4x4f unused;
        unused.SetIdentity();
        const CollisionSource source = {mesh.GetName(), mesh.GetInstanceID()};
        cooked = ExtractCollisionData(mesh, vertices, triangles, remap) &&
                 CookCollisionData(vertices, triangles, convex, inflate, unused, 0, stream, source) &&
                 out.resize(stream.getSize());
        if (cooked)
            std::memcpy(out.data(), stream.getData(), stream.getSize());
        cooking->setParams(kept);
    }
    if (!cooked)
        out.clear();
}
