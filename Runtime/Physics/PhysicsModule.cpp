#include "Runtime/Physics/PhysicsModule.h"

#include "Kits/PhysX/PxMeshes.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/MeshCollisionData.h"

void* PhysicsModule::CookMesh(Mesh& mesh, bool convex, int inflate, const Matrix4x4f& transform,
                              int transformType, float skinWidth)
{
    return CreatePxMeshFromMesh(mesh, convex, inflate != 0, transform, transformType, skinWidth);
}

void PhysicsModule::ReleaseTriangleMesh(void* shape)
{
    if (shape != nullptr)
        static_cast<physx::PxTriangleMesh*>(shape)->release();
}

void PhysicsModule::ReleaseConvexMesh(void* shape)
{
    if (shape != nullptr)
        static_cast<physx::PxConvexMesh*>(shape)->release();
}

void PhysicsModule::SetCapsuleColliderHeight(CapsuleCollider& collider, float height)
{
    if (collider.GetHeight() != height)
        collider.SetHeight(height);
}
