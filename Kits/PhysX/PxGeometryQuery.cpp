#include "Kits/PhysX/PxGeometryQuery.h"

#include <cfloat>

#include "Kits/PhysX/PxMeshes.h"

namespace physx
{
namespace
{
// Half extents of a box of the given half extents after rotation.
PxVec3 RotatedExtents(const PxQuat& q, const PxVec3& half)
{
    const PxVec3 ax = q.rotate(PxVec3(half.x, 0.0f, 0.0f));
    const PxVec3 ay = q.rotate(PxVec3(0.0f, half.y, 0.0f));
    const PxVec3 az = q.rotate(PxVec3(0.0f, 0.0f, half.z));
    return PxVec3(std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x),
                  std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
                  std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z));
}

PxBounds3 MeshBounds(const PxBaseMesh& mesh, const PxMeshScale& scale, const PxTransform& pose)
{
    PxBounds3 bounds;
    bounds.minimum = PxVec3(FLT_MAX, FLT_MAX, FLT_MAX);
    bounds.maximum = PxVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    const PxQuat inverse(-scale.rotation.x, -scale.rotation.y, -scale.rotation.z, scale.rotation.w);
    for (PxU32 i = 0; i < mesh.getNbVertices(); ++i)
    {
        // Scale along the scale rotation's axes, then place.
        PxVec3 v = inverse.rotate(mesh.getVertices()[i]);
        v = PxVec3(v.x * scale.scale.x, v.y * scale.scale.y, v.z * scale.scale.z);
        v = pose.transform(scale.rotation.rotate(v));
        bounds.minimum = PxVec3(std::fmin(bounds.minimum.x, v.x), std::fmin(bounds.minimum.y, v.y),
                                std::fmin(bounds.minimum.z, v.z));
        bounds.maximum = PxVec3(std::fmax(bounds.maximum.x, v.x), std::fmax(bounds.maximum.y, v.y),
                                std::fmax(bounds.maximum.z, v.z));
    }
    return bounds;
}
} // namespace

PxBounds3 PxGeometryQuery::getWorldBounds(const PxGeometry& geometry, const PxTransform& pose,
                                          float inflation)
{
    PxVec3 center = pose.p;
    PxVec3 extents;
    switch (geometry.getType())
    {
    case PxGeometryType::eSPHERE:
    {
        const float r = static_cast<const PxSphereGeometry&>(geometry).radius;
        extents = PxVec3(r, r, r);
        break;
    }
    case PxGeometryType::eCAPSULE:
    {
        const PxCapsuleGeometry& capsule = static_cast<const PxCapsuleGeometry&>(geometry);
        const PxVec3 axis = pose.q.rotate(PxVec3(capsule.halfHeight, 0.0f, 0.0f));
        extents = PxVec3(std::fabs(axis.x) + capsule.radius, std::fabs(axis.y) + capsule.radius,
                         std::fabs(axis.z) + capsule.radius);
        break;
    }
    case PxGeometryType::eBOX:
        extents = RotatedExtents(pose.q, static_cast<const PxBoxGeometry&>(geometry).halfExtents);
        break;
    case PxGeometryType::eCONVEXMESH:
    case PxGeometryType::eTRIANGLEMESH:
    {
        const bool convex = geometry.getType() == PxGeometryType::eCONVEXMESH;
        const PxBaseMesh* mesh = convex ? static_cast<const PxBaseMesh*>(
                                              static_cast<const PxConvexMeshGeometry&>(geometry).convexMesh)
                                        : static_cast<const PxTriangleMeshGeometry&>(geometry).triangleMesh;
        const PxMeshScale& scale = convex ? static_cast<const PxConvexMeshGeometry&>(geometry).scale
                                          : static_cast<const PxTriangleMeshGeometry&>(geometry).scale;
        if (mesh == nullptr || mesh->getNbVertices() == 0)
            break;
        const PxBounds3 box = MeshBounds(*mesh, scale, pose);
        center = (box.minimum + box.maximum) * 0.5f;
        extents = (box.maximum - box.minimum) * 0.5f;
        break;
    }
    default:
        break;
    }
    extents = extents * inflation;
    PxBounds3 bounds;
    bounds.minimum = center - extents;
    bounds.maximum = center + extents;
    return bounds;
}
} // namespace physx
