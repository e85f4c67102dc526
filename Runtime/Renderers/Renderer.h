#pragma once
// Renderer (ClassID 25, abstract): the base of every component that draws for its game object. It
// holds the material slots, the static-batching range and root, lightmap, sorting, shadow and probe
// settings, and the renderer's transform data (world matrix, world and local bounds), which every
// bounds query first brings up to date from the transform the renderer draws with. Subclasses pass
// their renderer type to the constructor and keep the local bounds current (SetLocalAABB).
// Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/SortingEntry.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SerializeTraits.h"

class Transform;
struct RenderNode;
struct RendererJobData;
struct VisibleRendererEntry;

// The sub-mesh range of a combined static-batch mesh; subMeshCount 0 means not statically batched.
struct StaticBatchInfo
{
    MOXEL_DECLARE_SERIALIZE(StaticBatchInfo)
    std::uint16_t firstSubMesh;
    std::uint16_t subMeshCount;
};

template <class TransferFunction>
void StaticBatchInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(firstSubMesh, "firstSubMesh");
    transfer.Transfer(subMeshCount, "subMeshCount");
}

// A material slot: a reference to a material, stored under the material class's reference name.
class MaterialReference : public PPtr<Object>
{
public:
    MaterialReference() = default;
    explicit MaterialReference(InstanceID id) : PPtr<Object>(id) {}
    static const char* GetTypeString() { return "PPtr<Material>"; }
};

class Renderer : public Component, public BaseRenderer
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(Renderer, Component, 25)

    Renderer(RendererType type, MemLabelIdentifier label);
    // Leaves the renderer scene.
    ~Renderer() override;

    // Clamps the static-batch sub-mesh count to the material count (after loading).
    void CheckConsistency() override;
    // Exactly one material slot: the first is kept, an empty renderer gets one empty slot.
    void ResetFromOwner() override;
    // Component's wake-up, then joins or leaves the renderer scene to match.
    void AwakeFromLoad(int awakeMode) override;
    // Leaves the renderer scene, for any operation.
    void Deactivate(int operation) override;
    bool HasEnabledProperty() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    // Stores the value, then joins or leaves the renderer scene to match.
    void SetEnabled(bool enabled) override;

    // The renderer scene (RendererScene.h) holds the renderers that are enabled on an active game
    // object: this joins it (the renderer brought up to date and its bounds entry filled) or leaves
    // it to match. While the scene is locked the change waits for the scene's pending changes.
    void UpdateSceneMembership();
    // The renderer's node index in the renderer scene; -1 while not in it. The scene writes it.
    std::int32_t GetSceneHandle() const { return m_SceneHandle; }
    void SetSceneHandle(std::int32_t handle) { m_SceneHandle = handle; }
    // The game object's layer (0 without one).
    int GetLayer() const override;
    // The visible bit, then "OnBecameVisible" or "OnBecameInvisible" to the game object's
    // components.
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;

    // Material slots: instance IDs of materials, 0 for an empty slot. Indices outside the slots
    // are refused with an error (reads give 0).
    int GetMaterialCount() const { return static_cast<int>(m_Materials.size()); }
    InstanceID GetMaterialID(int index) const;
    void SetMaterialInstanceID(InstanceID material, int index);
    // New slots are empty; the static-batch sub-mesh count never exceeds the slot count. A
    // negative count is refused with an error.
    void SetMaterialCount(int count);
    void SetMaterials(const dynamic_array<InstanceID>& materials);
    // The sub-mesh that material slot index draws.
    int GetSubsetIndex(int materialIndex) const;

    // Static batching: the range is stored as given; clearing leaves the batch.
    const StaticBatchInfo& GetStaticBatchInfo() const { return m_StaticBatchInfo; }
    void SetStaticBatchInfo(std::uint16_t firstSubMesh, std::uint16_t subMeshCount);
    void ClearStaticBatchInfo() { SetStaticBatchInfo(0, 0); }
    bool IsPartOfStaticBatch() const { return m_StaticBatchInfo.subMeshCount != 0; }
    InstanceID GetStaticBatchRoot() const { return m_StaticBatchRoot.GetInstanceID(); }
    void SetStaticBatchRoot(InstanceID transform) { m_StaticBatchRoot.SetInstanceID(transform); }
    // The transform the renderer draws with: its own when not statically batched; else the static
    // batch root when that is a live transform, otherwise the identity transform. Null only for a
    // detached renderer or before the identity transform exists.
    Transform* GetStaticBatchRootTransform() const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    Matrix4x4f GetWorldToLocalMatrix() const;

    // Lightmaps; which 0 is the baked one, 1 the realtime one. An index above 65535 is stored as
    // none with an error; -1 and 65535 both mean none and read back as -1.
    void SetLightmapIndex(int index, int which);
    int GetLightmapIndex(int which) const;
    void SetLightmapScaleOffset(const Vector4f& scaleOffset, int which);
    const Vector4f& GetLightmapScaleOffset(int which) const;

    // Sorting: the order is kept in 16 bits; the sorting word orders by layer, then order. Layers
    // are named by unique ID or name through the tag manager (without one only the default layer,
    // ID 0, exists): an ID naming no layer is refused with an error and the layer kept, a name
    // naming none selects the default layer. The stored unique ID is left as loaded.
    void SetSortingLayerID(std::int32_t uniqueID);
    void SetSortingLayerName(const core::string& name);
    std::int32_t GetSortingLayerID() const;
    core::string GetSortingLayerName() const;
    void SetSortingOrder(int order);
    int GetSortingOrder() const { return m_SortingOrder; }
    int GetSortingLayer() const { return m_SortingLayer; }
    std::int32_t GetStoredSortingLayerID() const { return m_SortingLayerID; }
    std::uint32_t GetSortingWord() const { return m_SortingEntry.sortKey; }
    virtual void RefreshSortingData();

    // The sorting entries, which sorting groups read and write: a plain renderer has one and
    // ignores the index; a renderer with more overrides the count and the entry access. Callers
    // pass an index below the count.
    virtual std::uint32_t GetSortingEntryCount() const { return 1; }
    const SortingEntry& GetSortingEntry(std::uint32_t entry) const override
    {
        (void)entry;
        return m_SortingEntry;
    }
    virtual void SetSortingEntry(const SortingEntry& value, std::uint32_t entry)
    {
        (void)entry;
        m_SortingEntry = value;
    }
    std::uint32_t GetSortingGroupID(std::uint32_t entry) const { return GetSortingEntry(entry).sortingGroup >> 12; }
    // Bits of the ID above bit 19 are lost.
    void SetSortingGroupID(std::uint32_t id, std::uint32_t entry);
    std::uint32_t GetSortingGroupOrder(std::uint32_t entry) const
    {
        return GetSortingEntry(entry).sortingGroup & 0xFFFu;
    }
    // The order's low 12 bits replace those of the group word; its bits 12..31 stay.
    void SetSortingGroupOrder(std::uint32_t order, std::uint32_t entry);

    // Shadows, motion vectors and probes: two-bit modes (receive shadows one bit).
    void SetShadowCastingMode(int mode);
    void SetReceiveShadows(bool receive);
    bool GetReceiveShadows() const { return (m_FlagsByte & kReceiveShadowsBit) != 0; }
    void SetMotionVectors(int mode);
    int GetMotionVectors() const { return (m_FlagsByte >> 2) & 3; }
    void SetLightProbeUsage(int usage)
    {
        m_ProbeByte = static_cast<std::uint8_t>((m_ProbeByte & ~3) | (usage & 3));
    }
    int GetLightProbeUsage() const { return m_ProbeByte & 3; }
    void SetReflectionProbeUsage(int usage);
    int GetReflectionProbeUsage() const { return m_FlagsByte >> 6; }
    InstanceID GetProbeAnchor() const { return m_ProbeAnchor.GetInstanceID(); }
    void SetProbeAnchor(InstanceID transform) { m_ProbeAnchor.SetInstanceID(transform); }
    InstanceID GetLightProbeVolumeOverride() const { return m_LightProbeVolumeOverride.GetInstanceID(); }
    void SetLightProbeVolumeOverride(InstanceID gameObject)
    {
        m_LightProbeVolumeOverride.SetInstanceID(gameObject);
    }
    // Where probes are sampled: the probe anchor's position when it names a transform, else the
    // world bounds centre ((0, 0, 0) when the bounds are not finite).
    Vector3f GetLightProbeSamplePosition();

    // The transform data, recomputed from the transform the renderer draws with: its matrix and
    // transform type, and the world bounds as the local bounds carried through that matrix.
    void UpdateTransformInfo();
    const TransformInfo& GetTransformInfo();
    // The transform data as last computed, without a refresh: what the transform updates wrote.
    void GetWorldAABB(AABB& out);
    void GetLocalAABB(AABB& out);

    // Adds the renderer's node for this frame and returns its index, or -1 when it makes none. The
    // base gives the common data alone (PrepareRenderNodeDefault).
    virtual std::int32_t PrepareRenderNode(dynamic_array<RenderNode>& nodes, const VisibleRendererEntry& entry);

    // What a renderer type's transform job computed in the update of `job` (RendererUpdateManager.h):
    // the first change of an update keeps the matrix stored so far as the previous one (the new
    // one for a renderer never updated); a second change in the same update leaves the previous
    // matrix alone. Then the new matrix and transform type, and the world bounds from the local
    // bounds, also into the job's scene bounds at the renderer's handle while it is in the scene.
    // Safe on job workers for different renderers at once.
    void ApplyTransformUpdate(const Matrix4x4f& worldMatrix, std::uint32_t transformType, const RendererJobData& job);
    // The same with bounds the renderer computed in both spaces, for renderers whose world bounds
    // are not their local bounds carried through the matrix (points given in world space).
    void ApplyTransformUpdate(const Matrix4x4f& worldMatrix, std::uint32_t transformType, const RendererJobData& job,
                              const AABB& worldBounds, const AABB& localBounds);
    // Runs the callbacks of the renderer's type list for this renderer alone, with the camera now
    // rendering and its world-to-camera matrix (null and the identity when none renders).
    void InvokeRendererTypeCallbacks();

    // The hidden "InternalIdentityTransform" game object (hide flags 125) and its transform are
    // made after start-up and left to the general object teardown at shutdown.
    static void PostInitializeClass();
    static void CleanupClass();
    // Attaches the class hooks to the core record of ClassID 25.
    static bool RegisterClassHooks();

    // Serialization (RendererTransfer.cpp): Component's fields, then the renderer's settings,
    // material slots, static batching, probe references and sorting.
    MOXEL_DECLARE_OBJECT_SERIALIZE();

protected:
    // Subclasses store their bounds in their own space here whenever their geometry changes.
    void SetLocalAABB(const AABB& bounds) { m_TransformInfo.localAABB = bounds; }

private:
    static constexpr std::uint8_t kReceiveShadowsBit = 0x01;

    // Clamps the static-batch sub-mesh count to the slot count (16-bit comparison).
    void ClampStaticBatchToMaterials();
    void LeaveScene();
    // The matrix half of a transform update: previous matrix by the update stamp, new matrix and type.
    void StoreWorldMatrix(const Matrix4x4f& worldMatrix, std::uint32_t transformType, const RendererJobData& job);
    // The world bounds, also into the job's scene bounds at the renderer's handle while in the scene.
    void StoreWorldBounds(const AABB& worldBounds, const RendererJobData& job);

    std::int32_t m_SceneHandle = -1;
    StaticBatchInfo m_StaticBatchInfo;
    SortingEntry m_SortingEntry;
    Vector4f m_LightmapTilingOffset;
    Vector4f m_LightmapTilingOffsetDynamic;
    std::uint16_t m_LightmapIndex;
    std::uint16_t m_LightmapIndexDynamic;
    // Bits 0..1 the light probe usage.
    std::uint8_t m_ProbeByte;
    PPtr<GameObject> m_LightProbeVolumeOverride;
    PPtr<Transform> m_ProbeAnchor;

    dynamic_array<MaterialReference> m_Materials;
    PPtr<Transform> m_StaticBatchRoot;
    std::uint8_t m_Enabled;
    std::int32_t m_SortingLayerID;
    std::int16_t m_SortingOrder;
    std::int16_t m_SortingLayer;
};

// The transform of the hidden identity game object; null before Renderer::PostInitializeClass and
// after Renderer::CleanupClass.
Transform* GetIdentityTransform();
