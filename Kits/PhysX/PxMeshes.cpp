#include "Kits/PhysX/PxMeshes.h"

#include <cfloat>

#include "Kits/PhysX/PxPhysics.h"

namespace physx
{
PxBaseMesh::PxBaseMesh(PxPhysics& physics, bool convex)
    : mPhysics(physics), mConvex(convex), mReferences(1), mVertices(kMemPhysics), mIndices(kMemPhysics)
{
}

PxBounds3 PxBaseMesh::getLocalBounds() const
{
    PxBounds3 bounds;
    if (mVertices.empty())
        return bounds;
    bounds.minimum = PxVec3(FLT_MAX, FLT_MAX, FLT_MAX);
    bounds.maximum = PxVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const PxVec3& v : mVertices)
    {
        bounds.minimum = PxVec3(std::fmin(bounds.minimum.x, v.x), std::fmin(bounds.minimum.y, v.y),
                                std::fmin(bounds.minimum.z, v.z));
        bounds.maximum = PxVec3(std::fmax(bounds.maximum.x, v.x), std::fmax(bounds.maximum.y, v.y),
                                std::fmax(bounds.maximum.z, v.z));
    }
    return bounds;
}

void PxBaseMesh::release()
{
    if (mReferences == 0)
        return;
    if (--mReferences == 0)
        mPhysics.destroyMesh(this);
}
} // namespace physx
