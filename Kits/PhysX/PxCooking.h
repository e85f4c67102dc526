#pragma once
// Cooking of collision meshes in the kit layer: a triangle mesh description (points, 16- or 32-bit
// triangles, optional flipping) or a convex description (points whose hull is computed, limited to
// a vertex count, optionally inflated by the skin width) becomes the stored form that
// PxPhysics::createTriangleMesh / createConvexMesh read back. The parameters in force are read and
// replaced with getParams / setParams. Main thread only.

#include "Kits/PhysX/PxPhysics.h"

namespace physx
{
struct PxBoundedData
{
    PxU32 stride = 0;
    PxU32 count = 0;
    const void* data = nullptr;
};

namespace PxMeshFlag
{
enum Enum : PxU16
{
    eFLIPNORMALS = 1,
    e16_BIT_INDICES = 2,
};
}

namespace PxConvexFlag
{
enum Enum : PxU16
{
    eCOMPUTE_CONVEX = 4,
    eINFLATE_CONVEX = 8,
};
}

struct PxTriangleMeshDesc
{
    PxBoundedData points;
    PxBoundedData triangles;
    PxU16 flags = 0;
    PxBoundedData materialIndices;
    PxReal convexEdgeThreshold = 0.001f;
};

struct PxConvexMeshDesc
{
    PxBoundedData points;
    PxBoundedData polygons;
    PxBoundedData indices;
    PxU16 flags = 0;
    PxU16 vertexLimit = 256;
};

struct PxCookingParams
{
    PxReal skinWidth = 0.025f;
    PxU32 targetPlatform = 0;
};

class PxCooking
{
public:
    PxCooking(PxPhysics& physics, const PxCookingParams& params) : mPhysics(physics), mParams(params) {}

    const PxCookingParams& getParams() const { return mParams; }
    void setParams(const PxCookingParams& params) { mParams = params; }

    // False (reported) for empty or non-finite points, triangles indexing outside the points or
    // leaving nothing after degenerate ones are dropped, and a stream that does not take the data.
    bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) const;
    // Only descriptions that ask for the hull to be computed are taken; false when no hull can be
    // made (fewer than four points not in one plane) or the stream does not take the data.
    bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream) const;

    void release();

private:
    PxPhysics& mPhysics;
    PxCookingParams mParams;
};

// Null for another version.
PxCooking* PxCreateCooking(PxU32 version, PxPhysics& physics, const PxCookingParams& params);
} // namespace physx
