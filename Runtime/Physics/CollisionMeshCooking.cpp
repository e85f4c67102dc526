#include "Runtime/Physics/CollisionMeshCooking.h"

#include "Kits/PhysX/PxCooking.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Physics/PhysicsObjects.h"
#include "Runtime/Utilities/Word.h"

using namespace physx;

namespace
{
constexpr int kOddNegativeScale = 4;
constexpr PxU16 kConvexVertexLimit = 256;
} // namespace

bool CookCollisionData(dynamic_array<Vector3f>& positions, const dynamic_array<std::uint16_t>& triangles,
                       bool convex, bool inflate, const Matrix4x4f& transform, int transformType,
                       PxOutputStream& stream, const CollisionSource& source)
{
    PxCooking* cooking = GetPhysicsCooking();
    if (cooking == nullptr)
        return false;
    if (transformType != 0)
    {
        for (Vector3f& p : positions)
            p = Vector3f(transform.Get(0, 0) * p.x + transform.Get(0, 1) * p.y + transform.Get(0, 2) * p.z,
                         transform.Get(1, 0) * p.x + transform.Get(1, 1) * p.y + transform.Get(1, 2) * p.z,
                         transform.Get(2, 0) * p.x + transform.Get(2, 1) * p.y + transform.Get(2, 2) * p.z);
    }
    const PxBoundedData points = {sizeof(Vector3f), static_cast<PxU32>(positions.size()), positions.data()};
    if (convex)
    {
        PxConvexMeshDesc desc;
        desc.points = points;
        desc.flags = PxConvexFlag::eCOMPUTE_CONVEX | (inflate ? PxConvexFlag::eINFLATE_CONVEX : 0);
        desc.vertexLimit = kConvexVertexLimit;
        const bool cooked = cooking->cookConvexMesh(desc, stream);
        if (!cooked)
            ErrorStringObject(
                FormatString(
                    "Failed to create Convex Mesh from source mesh \"%s\". Source mesh is likely have too "
                    "many smooth surface regions. Please reduce the surface smoothness of the source "
                    "mesh. Alternatively turn on Inflate Mesh and increase the Skin Width sufficiently for "
                    "this mesh.",
                    source.name)
                    .c_str(),
                source.instanceID);
        return cooked;
    }
    PxTriangleMeshDesc desc;
    desc.points = points;
    desc.triangles = {3 * sizeof(std::uint16_t), static_cast<PxU32>(triangles.size() / 3), triangles.data()};
    desc.flags =
        static_cast<PxU16>(PxMeshFlag::e16_BIT_INDICES |
                           ((transformType & kOddNegativeScale) != 0 ? PxMeshFlag::eFLIPNORMALS : 0));
    desc.convexEdgeThreshold = 0.001f;
    return cooking->cookTriangleMesh(desc, stream);
}

void* CreatePxMeshFromCollisionData(dynamic_array<Vector3f>& positions,
                                    const dynamic_array<std::uint16_t>& triangles, bool convex, bool inflate,
                                    const Matrix4x4f& transform, int transformType, float skinWidth,
                                    const CollisionSource& source)
{
    PxCooking* cooking = GetPhysicsCooking();
    PxPhysics* physics = GetPhysicsSDK();
    if (cooking == nullptr || physics == nullptr)
        return nullptr;
    const PxCookingParams kept = cooking->getParams();
    PxCookingParams params = kept;
    params.skinWidth = skinWidth;
    cooking->setParams(params);

    void* result = nullptr;
    PxDefaultMemoryOutputStream stream;
    if (CookCollisionData(positions, triangles, convex, inflate, transform, transformType, stream, source))
    {
        PxDefaultMemoryInputData input(stream.getData(), stream.getSize());
        if (convex)
            result = physics->createConvexMesh(input);
        else
            result = physics->createTriangleMesh(input);
    }
    cooking->setParams(kept);
    return result;
}
