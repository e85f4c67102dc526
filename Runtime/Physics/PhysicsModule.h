#pragma once
// The physics module's implementation of PhysicsModuleInterface: cooking meshes into kit meshes
// and releasing them, and the capsule height that primitive creation sets. Made by the module's
// initialise callback and published through GetPhysicsModuleInterface. Main thread only.

#include "Runtime/Physics/PhysicsModuleInterface.h"

class PhysicsModule final : public PhysicsModuleInterface
{
public:
    void ReleaseTriangleMesh(void* shape) override;
    void ReleaseConvexMesh(void* shape) override;
    void SetCapsuleColliderHeight(CapsuleCollider& collider, float height) override;
};
