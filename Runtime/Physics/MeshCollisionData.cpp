#include "Runtime/Physics/MeshCollisionData.h"

#include <cmath>
#include <cstring>

#include "Kits/PhysX/PxCooking.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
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

std::uint32_t HashPosition(const Vector3f& p)
{
    std::uint32_t h = 2166136261u;
    for (float f : {p.x, p.y, p.z})
    {
        // Equal floats hash equally: -0 is +0.
        const float value = f == 0.0f ? 0.0f : f;
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        h = (h ^ bits) * 16777619u;
    }
    return h ^ (h >> 15);
}
} // namespace

bool WeldVertexPositions(dynamic_array<Vector3f>& vertices, dynamic_array<std::uint16_t>& indices,
                         dynamic_array<std::uint16_t>& remap)
{
    const std::size_t n = vertices.size();
    std::size_t capacity = 16;
    while (capacity < n * 2)
        capacity *= 2;
    constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    dynamic_array<std::uint32_t> table(capacity, kEmpty, kMemTempAlloc);
    if (!remap.resize(n))
        return false;
    std::size_t unique = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const Vector3f p = vertices[i];
        std::size_t slot = HashPosition(p) & (capacity - 1);
        while (table[slot] != kEmpty && !(vertices[table[slot]] == p))
            slot = (slot + 1) & (capacity - 1);
        if (table[slot] == kEmpty)
        {
            vertices[unique] = p;
            table[slot] = static_cast<std::uint32_t>(unique);
            ++unique;
        }
        remap[i] = static_cast<std::uint16_t>(table[slot]);
    }
    vertices.resize(unique);
    for (std::uint16_t& index : indices)
        index = remap[index];
    return unique != n;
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
    return true;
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
