#include "Kits/PhysX/PxCooking.h"

#include <cstring>
#include <utility>

#include "Kits/PhysX/PxConvexHull.h"
#include "Runtime/Allocator/MemoryMacros.h"

namespace physx
{
namespace
{
bool ReadPoints(const PxBoundedData& points, dynamic_array<PxVec3>& out)
{
    if (points.count == 0 || points.data == nullptr || points.stride < sizeof(PxVec3) ||
        !out.resize(points.count))
        return false;
    const PxU8* bytes = static_cast<const PxU8*>(points.data);
    for (PxU32 i = 0; i < points.count; ++i)
    {
        std::memcpy(&out[i], bytes + static_cast<size_t>(i) * points.stride, sizeof(PxVec3));
        if (!out[i].isFinite())
            return false;
    }
    return true;
}

bool WriteMesh(PxOutputStream& stream, PxU32 tag, const dynamic_array<PxVec3>& vertices,
               const dynamic_array<PxU32>& indices)
{
    const PxU32 header[4] = {tag, kCookedMeshFormat, static_cast<PxU32>(vertices.size()),
                             static_cast<PxU32>(indices.size() / 3)};
    const PxU32 vertexBytes = static_cast<PxU32>(vertices.size() * sizeof(PxVec3));
    const PxU32 indexBytes = static_cast<PxU32>(indices.size() * sizeof(PxU32));
    return stream.write(header, sizeof(header)) == sizeof(header) &&
           stream.write(vertices.data(), vertexBytes) == vertexBytes &&
           stream.write(indices.data(), indexBytes) == indexBytes;
}
} // namespace

bool PxCooking::cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) const
{
    dynamic_array<PxVec3> vertices(kMemPhysics);
    if (!ReadPoints(desc.points, vertices))
    {
        mPhysics.reportError(PxErrorCode::eINVALID_PARAMETER,
                             "cookTriangleMesh: points are missing or not finite");
        return false;
    }
    const bool sixteenBit = (desc.flags & PxMeshFlag::e16_BIT_INDICES) != 0;
    const PxU32 indexSize = sixteenBit ? 2 : 4;
    if (desc.triangles.count == 0 || desc.triangles.data == nullptr || desc.triangles.stride < 3 * indexSize)
    {
        mPhysics.reportError(PxErrorCode::eINVALID_PARAMETER, "cookTriangleMesh: triangles are missing");
        return false;
    }
    const bool flip = (desc.flags & PxMeshFlag::eFLIPNORMALS) != 0;
    dynamic_array<PxU32> indices(kMemPhysics);
    if (!indices.reserve(static_cast<size_t>(desc.triangles.count) * 3))
        return false;
    const PxU8* bytes = static_cast<const PxU8*>(desc.triangles.data);
    for (PxU32 t = 0; t < desc.triangles.count; ++t)
    {
        const PxU8* triangle = bytes + static_cast<size_t>(t) * desc.triangles.stride;
        PxU32 v[3];
        for (int i = 0; i < 3; ++i)
        {
            if (sixteenBit)
            {
                PxU16 index;
                std::memcpy(&index, triangle + i * 2, 2);
                v[i] = index;
            }
            else
                std::memcpy(&v[i], triangle + i * 4, 4);
            if (v[i] >= desc.points.count)
            {
                mPhysics.reportError(PxErrorCode::eINVALID_PARAMETER, "cookTriangleMesh: index out of range");
                return false;
            }
        }
        // A triangle with a repeated corner has no surface to collide with.
        if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2])
            continue;
        if (flip)
            std::swap(v[1], v[2]);
        for (PxU32 index : v)
            indices.push_back(index);
    }
    if (indices.empty())
    {
        mPhysics.reportError(PxErrorCode::eINVALID_PARAMETER,
                             "cookTriangleMesh: every triangle is degenerate");
        return false;
    }
    return WriteMesh(stream, kCookedTriangleMeshTag, vertices, indices);
}

bool PxCooking::cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream) const
{
    if ((desc.flags & PxConvexFlag::eCOMPUTE_CONVEX) == 0)
    {
        mPhysics.reportError(PxErrorCode::eINVALID_PARAMETER,
                             "cookConvexMesh: only descriptions that compute the hull are supported");
        return false;
    }
    dynamic_array<PxVec3> points(kMemPhysics);
    if (!ReadPoints(desc.points, points))
        return false;
    dynamic_array<PxVec3> vertices(kMemPhysics);
    dynamic_array<PxU32> indices(kMemPhysics);
    if (!ComputeConvexHull(points.data(), static_cast<PxU32>(points.size()), desc.vertexLimit, vertices,
                           indices))
        return false;
    if ((desc.flags & PxConvexFlag::eINFLATE_CONVEX) != 0 && mParams.skinWidth > 0.0f)
    {
        // Each hull vertex pushed out along the normal of every face it belongs to: the hull of
        // those points has each face moved out by the skin width.
        dynamic_array<PxVec3> pushed(kMemPhysics);
        if (!pushed.reserve(indices.size()))
            return false;
        for (size_t f = 0; f < indices.size(); f += 3)
        {
            const PxVec3& a = vertices[indices[f]];
            PxVec3 n = (vertices[indices[f + 1]] - a).cross(vertices[indices[f + 2]] - a);
            const float length = n.magnitude();
            if (!(length > 0.0f))
                continue;
            n = n * (mParams.skinWidth / length);
            for (size_t c = 0; c < 3; ++c)
                pushed.push_back(vertices[indices[f + c]] + n);
        }
        if (!ComputeConvexHull(pushed.data(), static_cast<PxU32>(pushed.size()), desc.vertexLimit, vertices,
                               indices))
            return false;
    }
    return WriteMesh(stream, kCookedConvexMeshTag, vertices, indices);
}

void PxCooking::release()
{
    PxCooking* self = this;
    MOXEL_DELETE(self, kMemPhysics);
}

PxCooking* PxCreateCooking(PxU32 version, PxPhysics& physics, const PxCookingParams& params)
{
    if (version != PX_PHYSICS_VERSION)
        return nullptr;
    return MOXEL_NEW(PxCooking, kMemPhysics, physics, params);
}
} // namespace physx
