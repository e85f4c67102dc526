#pragma once
// The object the 3-D physics module publishes through GetPhysicsModuleInterface
// (Runtime/Core/Modules/ModuleInterfaces.h), so that code outside the module reaches it without
// linking to it. The module overrides the operations; the defaults stand for a physics engine that
// cooks nothing. Main thread only, like the physics objects.

class Matrix4x4f;
class Mesh;

class PhysicsModuleInterface
{
public:
    virtual ~PhysicsModuleInterface() = default;

    // Cooks the mesh's geometry, placed by transform, into a convex mesh (convex) or a triangle mesh
    // of the physics engine; null when cooking fails. The shape cache of meshes passes 0 for the
    // two options and the tolerance, whose meaning the physics engine defines.
    virtual void* CookMesh(Mesh& /*mesh*/, bool /*convex*/, int /*firstOption*/,
                           const Matrix4x4f& /*transform*/, int /*secondOption*/, float /*tolerance*/)
    {
        return nullptr;
    }
    // Release a cooked triangle mesh and a cooked convex mesh.
    virtual void ReleaseTriangleMesh(void* /*shape*/) {}
    virtual void ReleaseConvexMesh(void* /*shape*/) {}
};
