#include "Runtime/Physics/PhysicsModule.h"

#include "Kits/PhysX/PxMeshes.h"
#include "Runtime/Physics/CapsuleCollider.h"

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
