#pragma once
// MeshPhysicsShapes: the physics shapes cooked from one mesh's geometry, embedded in the mesh so
// that every collider using the mesh shares one cooked triangle mesh and one cooked convex mesh.
// Shapes are cooked on demand through the physics module interface and live until ReleaseShapes.
// When the mesh's geometry changes while shapes exist (FlagDirty), the next request releases the
// stale shapes and cooks again. Without a physics module nothing is cooked and the getters return
// null. Main thread only.

#include <cstdint>

class Mesh;

// Mesh usage flags that ask for collision shapes.
enum MeshPhysicsUsage : int
{
    kMeshUsageConvexShape = 2,
    kMeshUsageTriangleShape = 4,
};

class MeshPhysicsShapes
{
public:
    MeshPhysicsShapes() { Init(); }
    MeshPhysicsShapes(const MeshPhysicsShapes&) = delete;
    MeshPhysicsShapes& operator=(const MeshPhysicsShapes&) = delete;

    // No shapes and no change recorded. The mesh calls it from its constructor.
    void Init();

    // The stored shape, cooked first when there is none (a failed cooking returns null and is
    // tried again on the next request).
    void* GetTriangleShape(Mesh& mesh);
    void* GetConvexShape(Mesh& mesh);

    // Cooks the shapes that usageFlags ask for (kMeshUsage*) and that do not exist yet.
    void PrepareShapes(Mesh& mesh, int usageFlags);

    // Records that the mesh's vertex or index data changed; only meaningful while a shape exists.
    void FlagDirty();

    // Releases both shapes through the physics module. The mesh calls it from its destructor and
    // when its data is replaced or unloaded.
    void ReleaseShapes();

    bool AreShapesDirty() const { return m_ShapesDirty != 0; }

private:
    void* Cook(Mesh& mesh, bool convex);
    void ReleaseIfDirty();

    void* m_ConvexShape;
    void* m_TriangleShape;
    std::uint8_t m_ShapesDirty;
};
