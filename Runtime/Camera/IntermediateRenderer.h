#pragma once
// Intermediate renderers: renderers that exist for the draws of one frame made without a renderer
// component (a mesh drawn by script). Each is created, initialised and added to an intermediate
// node list in one call; the list owns it from then on and destroys it when it is emptied: the
// renderer scene's list after the frame is rendered (drawn by every camera of the frame), a
// camera's own list after that camera renders (drawn by it alone). An intermediate renderer counts
// as visible for its whole life. Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Graphics/Mesh/MeshIntermediateUsers.h"

class Camera;
class Mesh;
class InstancedMeshIntermediateRenderer;
class MeshIntermediateRenderer;
class ShaderPropertyStore;

class IntermediateRenderer : public BaseRenderer
{
public:
    IntermediateRenderer();
    ~IntermediateRenderer() override;

    // Material, layer (32 and above become 0), scene culling mask, shadow casting mode, receive
    // shadows; the world matrix with its scale class, the local bounds and the world bounds they
    // give through the matrix.
    void Initialize(const Matrix4x4f& worldMatrix, const AABB& localAABB, InstanceID material, int layer,
                    std::uint64_t sceneCullingMask, int castShadows, bool receiveShadows);

    int GetLayer() const override { return m_Layer; }
    // One entry: the default sorting layer and order, in no sorting group.
    const SortingEntry& GetSortingEntry(std::uint32_t entry) const override
    {
        (void)entry;
        return m_SortingEntry;
    }
    // The mesh kind, or null for another kind.
    virtual MeshIntermediateRenderer* AsMeshRenderer() { return nullptr; }
    virtual InstancedMeshIntermediateRenderer* AsInstancedMeshRenderer() { return nullptr; }
    std::uint32_t GetLayerMask() const { return 1u << m_Layer; }
    std::uint64_t GetSceneCullingMask() const { return m_SceneCullingMask; }
    InstanceID GetMaterialID() const { return m_MaterialID; }
    bool GetReceiveShadows() const { return (m_FlagsByte & kReceiveShadowsFlag) != 0; }

    // The renderer draws with a private copy of the block (its full hash computed by the caller):
    // a copy whose hash matches is kept rather than copied again, and a copy shared with earlier
    // nodes is copied before it is written. False when no copy could be made.
    bool SetPropertyBlock(const ShaderPropertyStore& block);
    // The properties every node of the renderer takes; null: none.
    const ShaderPropertyStore* GetCustomProperties() const { return m_CustomProperties; }

    // Probes are looked up at the transform's position instead of the bounds centre: reflection
    // probes blended and simple (usage 3).
    void SetProbeAnchor(InstanceID transform);
    InstanceID GetProbeAnchor() const { return m_ProbeAnchor; }
    int GetReflectionProbeUsage() const { return m_FlagsByte >> 6; }
    // 0 off, 1 blend probes.
    void SetLightProbeUsage(int usage) { m_LightProbeUsage = static_cast<std::uint8_t>(usage & 3); }
    int GetLightProbeUsage() const { return m_LightProbeUsage; }

    // Destroys the renderer and returns its storage where it came from.
    virtual void Destroy();

private:
    // The private copy, made unshared first when others hold it too; null when none can be had.
    ShaderPropertyStore* GetWritableProperties();

    SortingEntry m_SortingEntry;
    ShaderPropertyStore* m_Properties = nullptr;
    ShaderPropertyStore* m_CustomProperties = nullptr;
    InstanceID m_MaterialID = 0;
    InstanceID m_ProbeAnchor = 0;
    std::uint8_t m_LightProbeUsage = 0;
    std::int32_t m_Layer = 0;
    std::uint64_t m_SceneCullingMask = SceneNode::kDefaultSceneCullingMask;
};

// One sub-mesh of a mesh drawn with one material. The mesh is not owned: a mesh destroyed before
// the draw leaves the renderer drawing nothing.
class MeshIntermediateRenderer final : public IntermediateRenderer, private MeshIntermediateUser
{
public:
    MeshIntermediateRenderer() = default;
    ~MeshIntermediateRenderer() override = default;

    // Links into the mesh's users (a sub-mesh outside the mesh's becomes 0), then the base
    // initialisation.
    void Initialize(const Matrix4x4f& worldMatrix, Mesh* mesh, const AABB& localAABB, InstanceID material, int layer,
                    std::uint64_t sceneCullingMask, int castShadows, bool receiveShadows, int subMeshIndex);

    MeshIntermediateRenderer* AsMeshRenderer() override { return this; }
    Mesh* GetMesh() const { return m_Mesh; }
    int GetSubMeshIndex() const { return m_SubMeshIndex; }
    // Back to the pool of mesh intermediate renderers.
    void Destroy() override;

private:
    void OnMeshReleased() override { m_Mesh = nullptr; }

    Mesh* m_Mesh = nullptr;
    std::int32_t m_SubMeshIndex = 0;
};

// One sub-mesh of a mesh drawn once per world matrix with one material, through instancing. Its
// bounds enclose every instance; its instance properties (the caller's block plus the matrices)
// are shared by reference with the nodes made from it.
class InstancedMeshIntermediateRenderer final : public IntermediateRenderer, private MeshIntermediateUser
{
public:
    InstancedMeshIntermediateRenderer() = default;
    ~InstancedMeshIntermediateRenderer() override;

    // The instanced draw of the coming frame, for the camera alone or for every camera: count
    // matrices (more than 1023 are cut, with the array warning), the block copied. A count below 1
    // queues nothing. Returns the renderer (owned by the list it joined) or null.
    static InstancedMeshIntermediateRenderer* Create(Mesh& mesh, int subMeshIndex, InstanceID material,
                                                     int castShadows, bool receiveShadows, int layer,
                                                     Camera* camera, const Matrix4x4f* matrices, int count,
                                                     const ShaderPropertyStore* block);

    InstancedMeshIntermediateRenderer* AsInstancedMeshRenderer() override { return this; }
    Mesh* GetMesh() const { return m_Mesh; }
    int GetSubMeshIndex() const { return m_SubMeshIndex; }
    ShaderPropertyStore* GetInstanceProperties() const { return m_InstanceProperties; }
    void Destroy() override;

private:
    void OnMeshReleased() override { m_Mesh = nullptr; }

    Mesh* m_Mesh = nullptr;
    std::int32_t m_SubMeshIndex = 0;
    ShaderPropertyStore* m_InstanceProperties = nullptr;
};

// A mesh draw for the coming frame: for the camera alone, or for every camera without one. The
// local bounds are the mesh's ((0, 0, 0) extents without a mesh); the scene culling mask the
// default one. Returns the renderer (owned by the list it joined), or null when no storage could
// be had.
MeshIntermediateRenderer* AddMeshIntermediateRenderer(const Matrix4x4f& worldMatrix, Mesh* mesh, InstanceID material,
                                                      int layer, int castShadows, bool receiveShadows,
                                                      int subMeshIndex, Camera* camera);
MeshIntermediateRenderer* AddMeshIntermediateRendererWithBounds(const Matrix4x4f& worldMatrix, Mesh* mesh,
                                                                const AABB& localAABB, InstanceID material,
                                                                int layer, int castShadows, bool receiveShadows,
                                                                int subMeshIndex, Camera* camera);
// Adds an initialised intermediate renderer to the camera's list, or without camera to the renderer
// scene's; the node's bounds entry, or null when it could not be added (the renderer is destroyed
// then). Without a renderer scene the renderer is destroyed and null returned.
AABB* AddIntermediateRendererNode(IntermediateRenderer& renderer, Camera* camera);

// The pool mesh intermediate renderers come from, made at run-time initialisation and destroyed
// (every block at once) at its clean-up; without it no mesh draw is added.
void CreateIntermediateRendererPools();
void DestroyIntermediateRendererPools();
