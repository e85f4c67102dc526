#pragma once
// MeshRenderer (ClassID 23): the renderer of a game object's mesh. The mesh is handed in by the
// sibling MeshFilter as an instance ID (SetSharedMesh) and is not stored; an optional second mesh
// supplies additional vertex streams and is stored. The renderer caches both meshes, is listed as
// a user of each so their change messages reach it, and keeps its local bounds equal to the main
// mesh's (or its static-batch sub-meshes') bounds, zero without a mesh. Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/Renderers/Renderer.h"

class Mesh;

class MeshRenderer : public Renderer
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(MeshRenderer, Renderer, 23)

    explicit MeshRenderer(MemLabelIdentifier label);
    ~MeshRenderer() override = default;

    // Leaves both meshes' user lists.
    void CleanupBeforeDelete() override;
    // Component's wake-up, then both mesh references resolved again.
    void AwakeFromLoad(int awakeMode) override;

    // Stores the mesh to draw and resolves both references again.
    void SetSharedMesh(InstanceID mesh);
    InstanceID GetSharedMeshID() const { return m_SharedMeshID; }
    void SetAdditionalVertexStreams(Mesh* mesh);
    // The stored additional-streams mesh, loaded when needed; null when none.
    Mesh* GetAdditionalVertexStreams() const;
    InstanceID GetAdditionalVertexStreamsID() const { return m_AdditionalVertexStreams.GetInstanceID(); }
    // The meshes currently drawn; null when none, not a mesh, or deleted since.
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    Mesh* GetCachedAdditionalVertexStreams() const { return m_CachedAdditionalStreams; }

    // Resolves both references: a replaced main mesh leaves the static batch; each cached mesh
    // lists this renderer as a user; then the local bounds.
    void UpdateCachedMesh();
    // Recomputes the local bounds from the cached mesh.
    void RefreshLocalAABB();
    // The cached mesh's instance ID when statically batched, else 0.
    InstanceID GetStaticBatchIndex() const;
    // The node of the cached mesh, uploaded first when dirty: the common node data, the mesh's ID
    // as geometry key, a MeshRenderingData (both meshes) in the entry's page buffer, and the mesh
    // node callbacks. -1, no node, without a cached mesh or room for the record.
    std::int32_t PrepareRenderNode(dynamic_array<RenderNode>& nodes, const VisibleRendererEntry& entry) override;

    // Registers the handlers of the mesh messages.
    static void InitializeClass();
    // Attaches the factory and the class hook to the core record of ClassID 23.
    static bool RegisterFactory();

    MOXEL_DECLARE_OBJECT_SERIALIZE();

private:
    // Both cached meshes forgotten and unlinked, zero local bounds: a mesh is being destroyed.
    void OnMeshDeleted();
    AABB CalculateLocalAABB() const;
    static void ReceiveMeshModified(Object* receiver, std::int32_t messageID, MessageData& data);
    static void ReceiveMeshDeleted(Object* receiver, std::int32_t messageID, MessageData& data);

    Mesh* m_CachedMesh;
    Mesh* m_CachedAdditionalStreams;
    UserListNode m_MeshNode;
    UserListNode m_AdditionalStreamsNode;
    InstanceID m_SharedMeshID;
    PPtr<Object> m_AdditionalVertexStreams;
};

template <class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.TransferWithTypeString(m_AdditionalVertexStreams, "m_AdditionalVertexStreams", "PPtr<Mesh>",
                                    kPPtrFieldMetaFlags);
}
