#pragma once
// The physics module's implementation of PhysicsModuleInterface: cooking meshes into kit meshes
// and releasing them, and the capsule height that primitive creation sets. Made by the module's
// initialise callback and published through GetPhysicsModuleInterface. Main thread only.

#include "Runtime/Physics/PhysicsModuleInterface.h"

class PhysicsModule final : public PhysicsModuleInterface
{
public:
    // The returned kit mesh carries one reference for the caller, dropped by the matching release.
    void* CookMesh(Mesh& mesh, bool convex, int inflate, const Matrix4x4f& transform, int transformType,
                   float skinWidth) override;
    void ReleaseTriangleMesh(void* shape) override;
    void ReleaseConvexMesh(void* shape) override;
    void SetCapsuleColliderHeight(CapsuleCollider& collider, float height) override;
};
