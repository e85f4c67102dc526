#include "Kits/PhysX/PxGeometry.h"

namespace physx
{
bool PxGeometryHolder::storeAny(const PxGeometry& geometry)
{
    switch (geometry.getType())
    {
    case PxGeometryType::eSPHERE:
        mStorage.sphere = static_cast<const PxSphereGeometry&>(geometry);
        return true;
    case PxGeometryType::eCAPSULE:
        mStorage.capsule = static_cast<const PxCapsuleGeometry&>(geometry);
        return true;
    case PxGeometryType::eBOX:
        mStorage.box = static_cast<const PxBoxGeometry&>(geometry);
        return true;
    case PxGeometryType::eCONVEXMESH:
        mStorage.convex = static_cast<const PxConvexMeshGeometry&>(geometry);
        return true;
    case PxGeometryType::eTRIANGLEMESH:
        mStorage.triangles = static_cast<const PxTriangleMeshGeometry&>(geometry);
        return true;
    default:
        return false;
    }
}

bool IsGeometryValid(const PxGeometry& geometry)
{
    switch (geometry.getType())
    {
    case PxGeometryType::eSPHERE:
        return static_cast<const PxSphereGeometry&>(geometry).isValid();
    case PxGeometryType::eCAPSULE:
        return static_cast<const PxCapsuleGeometry&>(geometry).isValid();
    case PxGeometryType::eBOX:
        return static_cast<const PxBoxGeometry&>(geometry).isValid();
    case PxGeometryType::eCONVEXMESH:
        return static_cast<const PxConvexMeshGeometry&>(geometry).isValid();
    case PxGeometryType::eTRIANGLEMESH:
        return static_cast<const PxTriangleMeshGeometry&>(geometry).isValid();
    default:
        return false;
    }
}
} // namespace physx
