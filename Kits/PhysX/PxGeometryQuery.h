#pragma once
// Geometric questions about one geometry record at a pose, without a scene.

#include "Kits/PhysX/PxGeometry.h"

namespace physx
{
class PxGeometryQuery
{
public:
    // The world box around the geometry at pose, its extents scaled by inflation about the centre.
    static PxBounds3 getWorldBounds(const PxGeometry& geometry, const PxTransform& pose,
                                    float inflation = 1.01f);
};
} // namespace physx
