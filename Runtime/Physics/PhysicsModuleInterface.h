#pragma once
// The object the 3-D physics module publishes through GetPhysicsModuleInterface
// (Runtime/Core/Modules/ModuleInterfaces.h), so that code outside the module reaches it without
// linking to it. The module overrides the operations; the defaults stand for a physics engine that
// cooks nothing. Main thread only, like the physics objects.

class CapsuleCollider;
class Matrix4x4f;
class Mesh;

class PhysicsModuleInterface
{
public:
    virtual ~PhysicsModuleInterface() = default;

    // Cooks the mesh's geometry, placed by transform, into a convex mesh (convex) or a triangle mesh
    // of the physics engine; null when cooking fails. The first option inflates a convex hull by
    // the tolerance (the skin width); the second is the transform type (bits 1 uniform, 2
    // non-uniform, 4 odd negative scale; 0 leaves the positions as they are). The shape cache of
    // meshes passes 0 for the two options and the tolerance.
    virtual void* CookMesh(Mesh& /*mesh*/, bool /*convex*/, int /*firstOption*/,
                           const Matrix4x4f& /*transform*/, int /*secondOption*/, float /*tolerance*/)
    {
        return nullptr;
    }
    // Release a cooked triangle mesh and a cooked convex mesh.
    virtual void ReleaseTriangleMesh(void* /*shape*/) {}
    virtual void ReleaseConvexMesh(void* /*shape*/) {}
    // Stores the height when it differs, resizing the collider's live shape.
    virtual void SetCapsuleColliderHeight(CapsuleCollider& /*collider*/, float /*height*/) {}
};
