#pragma once
// Cooked collision meshes of the physics kit layer: a triangle mesh (vertices and triangles with
// 32-bit indices) and a convex mesh (the vertices of a hull and its triangulated faces, outward
// wound). Both are reference counted: the creator holds the first reference, each shape whose
// geometry names the mesh holds one, and the mesh is destroyed with its last release. The physics
// object counts the meshes that exist. Main thread only.

#include "Kits/PhysX/PxMath.h"
#include "Runtime/Core/Containers/DynamicArray.h"

namespace physx
{
class PxPhysics;

class PxBaseMesh
{
public:
    PxU32 getNbVertices() const { return static_cast<PxU32>(mVertices.size()); }
    const PxVec3* getVertices() const { return mVertices.data(); }
    // Triangles as three indices each.
    PxU32 getNbTriangles() const { return static_cast<PxU32>(mIndices.size() / 3); }
    const PxU32* getTriangles() const { return mIndices.data(); }
    PxBounds3 getLocalBounds() const;

    PxU32 getReferenceCount() const { return mReferences; }
    void acquireReference() { ++mReferences; }
    // Drops one reference; the last destroys the mesh.
    void release();

protected:
    PxBaseMesh(PxPhysics& physics, bool convex);
    ~PxBaseMesh() = default;

    friend class PxPhysics;
    PxPhysics& mPhysics;
    bool mConvex;
    PxU32 mReferences;
    dynamic_array<PxVec3> mVertices;
    dynamic_array<PxU32> mIndices;
};

// Made only by PxPhysics::createTriangleMesh.
class PxTriangleMesh : public PxBaseMesh
{
public:
    explicit PxTriangleMesh(PxPhysics& physics) : PxBaseMesh(physics, false) {}
};

// Made only by PxPhysics::createConvexMesh.
class PxConvexMesh : public PxBaseMesh
{
public:
    explicit PxConvexMesh(PxPhysics& physics) : PxBaseMesh(physics, true) {}
};

// The stored form that cooking writes and mesh creation reads: a tag, a format number, the vertex
// and triangle counts, the vertices (three floats each) and the indices (three u32 per triangle).
constexpr PxU32 kCookedTriangleMeshTag = 0x4D54584D; // "MXTM"
constexpr PxU32 kCookedConvexMeshTag = 0x5843584D;   // "MXCX"
constexpr PxU32 kCookedMeshFormat = 1;
} // namespace physx
