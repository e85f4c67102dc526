#pragma once
// MeshCollider (ClassID 64): a shape made from a Mesh, its convex hull ("m_Convex") or its
// triangles. The cooked kit meshes normally come from the mesh's own cache, shared by every
// collider of the mesh, with the transform's scale handed to the kit as a mesh scale; when that
// cannot express the transform (inflated hulls, skewed or mirrored non-uniform scale) or the
// cache is stale, the collider cooks a private mesh with the scale baked in, which it owns and
// releases. The collider is a user of its mesh: a modified mesh marks it dirty, a deleted mesh
// takes its shape. A triangle mesh never serves as a trigger. Main thread only.

#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/Physics/Collider.h"

class Mesh;

class MeshCollider : public Collider
{
    MOXEL_DECLARE_OBJECT_CLASS(MeshCollider, Collider)

    explicit MeshCollider(MemLabelIdentifier label);

    // Registers the handlers of the mesh's deletion and modification messages.
    static void InitializeClass();

    void Reset() override;
    void AwakeFromLoad(int awakeMode) override;
    void CheckConsistency() override;
    void CleanupBeforeDelete() override;
    void SetIsTrigger(bool trigger) override;
    void Create() override;
    void ScaleChanged() override;
    void Cleanup() override;
    void TransformChanged(int changeMask) override;

    InstanceID GetSharedMesh() const { return m_Mesh.GetInstanceID(); }
    // Assigning the mesh the shape was built from does nothing unless the mesh changed since.
    void SetSharedMesh(InstanceID mesh);
    bool GetConvex() const { return m_Convex; }
    // Refused with an error when it would make a trigger concave.
    void SetConvex(bool convex);
    bool GetInflateMesh() const { return m_InflateMesh; }
    void SetInflateMesh(bool inflate);
    float GetSkinWidth() const { return m_SkinWidth; }
    // Kept within [1e-20, 3.4028233e38]; a value that is not a number takes the minimum.
    void SetSkinWidth(float skinWidth);
    bool UsesSharedPhysXMesh() const { return m_UsesSharedPhysXMesh; }
    bool IsMeshDirty() const { return m_MeshDirty; }

    // The kit mesh for the current transform and its mesh scale; shared tells whether the mesh's
    // cache owns it. Null without a usable mesh or when cooking failed.
    void* GetPhysXMesh(Vector3f& outScale, bool& outShared);
    // Whether the transform's scale cannot be handed to the kit as a mesh scale.
    bool NeedsBakedScale();
    // The kit mesh the collider owns, null without a shape or with a shared mesh.
    void* GetOwnedPhysXMesh() const;

    void OnMeshDeleted();
    void OnMeshModified() { m_MeshDirty = true; }

    MOXEL_DECLARE_OBJECT_SERIALIZE();

private:
    Mesh* ResolveMesh() const;
    bool ShapeIsConvex() const;
    bool IsActiveAndEnabledHere() const;

    bool m_Convex;
    bool m_UsesSharedPhysXMesh;
    PPtr<Object> m_Mesh;
    InstanceID m_ShapeMesh;
    UserListNode m_MeshUserNode;
    bool m_MeshDirty;
    bool m_InflateMesh;
    bool m_ShapeInflateMesh;
    float m_SkinWidth;
    float m_ShapeSkinWidth;
};
