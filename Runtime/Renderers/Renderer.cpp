#include "Runtime/Renderers/Renderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Callbacks/RendererTypeCallbackLists.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Geometry/BoundsTransforms.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Renderers/CommandBufferRendererDrawing.h"
#include "Runtime/Renderers/IntermediateRendererNodes.h"
#include "Runtime/Renderers/RenderNodePreparation.h"
#include "Runtime/Renderers/RendererMessages.h"
#include "Runtime/Renderers/RendererUpdateManager.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr ClassID kRendererClassID = 25;
constexpr std::uint16_t kNoLightmap = 0xFFFF;
// Receive shadows, motion vectors 1 (per object), reflection probe usage 1 (blend probes).
constexpr std::uint8_t kDefaultFlags = 0x45;
constexpr int kIdentityTransformHideFlags = 125;

Transform* s_IdentityTransform = nullptr;

void RegisterRendererHooksEntry(void*)
{
    Renderer::RegisterClassHooks();
}

void RemoveRendererHooksEntry(void*)
{
    AttachCoreClassHooks(kRendererClassID, nullptr, nullptr, nullptr);
}

RegisterRuntimeInitializeAndCleanup s_RendererHooksEntry(&RegisterRendererHooksEntry,
                                                         &RemoveRendererHooksEntry);

Matrix4x4f IdentityMatrix()
{
    Matrix4x4f identity;
    identity.SetIdentity();
    return identity;
}

// The loop's step before culling: the renderers whose transforms changed are brought up to date.
void UpdateAllRenderers()
{
    GetRendererUpdateManager().UpdateChangedRenderers(GetRendererScene());
}
} // namespace

Renderer::Renderer(RendererType type, MemLabelIdentifier label)
    : Component(label), BaseRenderer(type, kDefaultFlags), m_StaticBatchInfo{0, 0},
      m_LightmapTilingOffset(1.0f, 1.0f, 0.0f, 0.0f), m_LightmapTilingOffsetDynamic(1.0f, 1.0f, 0.0f, 0.0f),
      m_LightmapIndex(kNoLightmap), m_LightmapIndexDynamic(kNoLightmap),
      m_ProbeByte(1), m_Materials(label), m_Enabled(1), m_SortingLayerID(0), m_SortingOrder(0),
      m_SortingLayer(0)
{
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    ClampStaticBatchToMaterials();
}

void Renderer::ResetFromOwner()
{
    // A longer array keeps its first entry; an empty one gets an empty slot.
    if (m_Materials.size() != 1)
        m_Materials.resize(1, MaterialReference());
    m_StaticBatchInfo.subMeshCount = std::min<std::uint16_t>(m_StaticBatchInfo.subMeshCount, 1);
}

InstanceID Renderer::GetMaterialID(int index) const
{
    if (index < 0 || index >= GetMaterialCount())
    {
        ErrorStringObject(
            FormatString("Material index %d is out of range: the renderer has %d material slots.", index,
                         GetMaterialCount())
                .c_str(),
            GetInstanceID());
        return 0;
    }
    return m_Materials[index].GetInstanceID();
}

void Renderer::SetMaterialInstanceID(InstanceID material, int index)
{
    if (index < 0 || index >= GetMaterialCount())
    {
        ErrorStringObject(
            FormatString("Material index %d is out of range: the renderer has %d material slots.", index,
                         GetMaterialCount())
                .c_str(),
            GetInstanceID());
        return;
    }
    m_Materials[index].SetInstanceID(material);
}

void Renderer::SetMaterialCount(int count)
{
    if (count < 0)
    {
        ErrorStringObject(FormatString("Material count %d is negative.", count).c_str(), GetInstanceID());
        return;
    }
    if (count == GetMaterialCount())
        return;
    if (!m_Materials.resize(static_cast<std::size_t>(count), MaterialReference()))
        ErrorStringObject("The material slots could not be resized.", GetInstanceID());
    ClampStaticBatchToMaterials();
}

void Renderer::SetMaterials(const dynamic_array<InstanceID>& materials)
{
    if (!m_Materials.resize(materials.size(), MaterialReference()))
    {
        ErrorStringObject("The material slots could not be resized.", GetInstanceID());
        return;
    }
    for (std::size_t i = 0; i < materials.size(); ++i)
        m_Materials[i].SetInstanceID(materials[i]);
    ClampStaticBatchToMaterials();
}

int Renderer::GetSubsetIndex(int materialIndex) const
{
    if (m_StaticBatchInfo.subMeshCount > 0)
        return m_StaticBatchInfo.firstSubMesh + std::min(materialIndex, m_StaticBatchInfo.subMeshCount - 1);
    return m_StaticBatchInfo.firstSubMesh + materialIndex;
}

void Renderer::ClampStaticBatchToMaterials()
{
    const std::uint16_t slots = static_cast<std::uint16_t>(m_Materials.size());
    m_StaticBatchInfo.subMeshCount = std::min(m_StaticBatchInfo.subMeshCount, slots);
}

void Renderer::SetStaticBatchInfo(std::uint16_t firstSubMesh, std::uint16_t subMeshCount)
{
    m_StaticBatchInfo.firstSubMesh = firstSubMesh;
    m_StaticBatchInfo.subMeshCount = subMeshCount;
}

Transform* Renderer::GetStaticBatchRootTransform() const
{
    if (m_StaticBatchInfo.subMeshCount == 0)
    {
        GameObject* go = GetGameObjectPtr();
        return go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    }
    const InstanceID root = m_StaticBatchRoot.GetInstanceID();
    if (root == 0)
        return GetIdentityTransform();
    // Only a live transform counts: a root that is gone or not loaded yet is never loaded here.
    Object* object = InstanceIDToObjectThreadSafe(root, true);
    if (object == nullptr || !object->IsDerivedFrom<Transform>())
        return GetIdentityTransform();
    return static_cast<Transform*>(object);
}

Matrix4x4f Renderer::GetLocalToWorldMatrix() const
{
    Transform* transform = GetStaticBatchRootTransform();
    return transform != nullptr ? transform->GetLocalToWorldMatrix() : IdentityMatrix();
}

Matrix4x4f Renderer::GetWorldToLocalMatrix() const
{
    Transform* transform = GetStaticBatchRootTransform();
    return transform != nullptr ? transform->GetWorldToLocalMatrix() : IdentityMatrix();
}

void Renderer::SetLightmapIndex(int index, int which)
{
    std::uint16_t stored = kNoLightmap;
    if (index == -1 || static_cast<unsigned>(index) <= 65535u)
        stored = static_cast<std::uint16_t>(index);
    else
        ErrorStringObject(FormatString("Lightmap index must be less than %d", 65535).c_str(),
                          GetInstanceID());
    (which == 0 ? m_LightmapIndex : m_LightmapIndexDynamic) = stored;
}

int Renderer::GetLightmapIndex(int which) const
{
    const std::uint16_t stored = which == 0 ? m_LightmapIndex : m_LightmapIndexDynamic;
    return stored == kNoLightmap ? -1 : stored;
}

void Renderer::SetLightmapScaleOffset(const Vector4f& scaleOffset, int which)
{
    (which == 0 ? m_LightmapTilingOffset : m_LightmapTilingOffsetDynamic) = scaleOffset;
}

const Vector4f& Renderer::GetLightmapScaleOffset(int which) const
{
    return which == 0 ? m_LightmapTilingOffset : m_LightmapTilingOffsetDynamic;
}

void Renderer::SetSortingLayerID(std::int32_t uniqueID)
{
    const TagManager* tags = GetTagManagerPtr();
    const std::uint32_t id = static_cast<std::uint32_t>(uniqueID);
    if (tags != nullptr ? !tags->IsSortingLayerUniqueIDValid(id) : id != 0)
    {
        ErrorStringObject(
            "Invalid layer id. Please use the unique id of the layer (which is not the same as its "
            "index in the list).",
            GetInstanceID());
        return;
    }
    m_SortingLayer =
        static_cast<std::int16_t>(tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(id) : 0);
    RefreshSortingData();
}

void Renderer::SetSortingLayerName(const core::string& name)
{
    const TagManager* tags = GetTagManagerPtr();
    SetSortingLayerID(tags != nullptr ? static_cast<std::int32_t>(tags->GetSortingLayerUniqueIDFromName(name))
                                      : 0);
}

std::int32_t Renderer::GetSortingLayerID() const
{
    const TagManager* tags = GetTagManagerPtr();
    if (tags == nullptr)
        return 0;
    return static_cast<std::int32_t>(tags->GetSortingLayerUniqueIDFromValue(m_SortingLayer));
}

core::string Renderer::GetSortingLayerName() const
{
    const TagManager* tags = GetTagManagerPtr();
    if (tags == nullptr)
        return core::string(m_SortingLayer == 0 ? "Default" : "<unknown layer>");
    return tags->GetSortingLayerNameFromValue(m_SortingLayer);
}

void Renderer::SetSortingOrder(int order)
{
    const std::int16_t truncated = static_cast<std::int16_t>(order);
    if (truncated == m_SortingOrder)
        return;
    m_SortingOrder = truncated;
    RefreshSortingData();
}

void Renderer::RefreshSortingData()
{
    // Both halves biased into 0..0xFFFF, so unsigned comparison orders by layer, then order.
    const std::uint32_t layer = static_cast<std::uint32_t>(m_SortingLayer + 0x8000) & 0xFFFFu;
    const std::uint32_t order = static_cast<std::uint32_t>(m_SortingOrder + 0x8000) & 0xFFFFu;
    m_SortingEntry.sortKey = (layer << 16) | order;
}

void Renderer::SetSortingGroupID(std::uint32_t id, std::uint32_t entry)
{
    SortingEntry value = GetSortingEntry(entry);
    value.sortingGroup = (value.sortingGroup & 0xFFFu) | (id << 12);
    SetSortingEntry(value, entry);
}

void Renderer::SetSortingGroupOrder(std::uint32_t order, std::uint32_t entry)
{
    SortingEntry value = GetSortingEntry(entry);
    value.sortingGroup = (value.sortingGroup & 0xFFFFF000u) | (order & 0xFFFu);
    SetSortingEntry(value, entry);
}

void Renderer::SetShadowCastingMode(int mode)
{
    m_TypeByte = static_cast<std::uint8_t>((m_TypeByte & 0x3F) | ((mode & 3) << 6));
}

void Renderer::SetReceiveShadows(bool receive)
{
    m_FlagsByte =
        static_cast<std::uint8_t>((m_FlagsByte & ~kReceiveShadowsBit) | (receive ? kReceiveShadowsBit : 0));
}

void Renderer::SetMotionVectors(int mode)
{
    m_FlagsByte = static_cast<std::uint8_t>((m_FlagsByte & ~0x0C) | ((mode & 3) << 2));
}

void Renderer::SetReflectionProbeUsage(int usage)
{
    m_FlagsByte = static_cast<std::uint8_t>((m_FlagsByte & 0x3F) | ((usage & 3) << 6));
}

Vector3f Renderer::GetLightProbeSamplePosition()
{
    if (m_ProbeAnchor.GetInstanceID() != 0)
    {
        Object* anchor = InstanceIDToObject(m_ProbeAnchor.GetInstanceID(), false);
        if (anchor != nullptr && anchor->IsDerivedFrom<Transform>())
            return static_cast<Transform*>(anchor)->GetPosition();
    }
    UpdateTransformInfo();
    const AABB& bounds = m_TransformInfo.worldAABB;
    for (int i = 0; i < 3; ++i)
    {
        if (!std::isfinite(bounds.m_Center[i]) || !std::isfinite(bounds.m_Extent[i]))
            return Vector3f(0, 0, 0);
    }
    return bounds.m_Center;
}

void Renderer::UpdateTransformInfo()
{
    Transform* transform = GetStaticBatchRootTransform();
    if (transform != nullptr)
    {
        m_TransformInfo.worldMatrix = transform->GetLocalToWorldMatrix();
        m_TransformInfo.transformType = transform->GetWorldTransformType();
    }
    else
    {
        m_TransformInfo.worldMatrix.SetIdentity();
        m_TransformInfo.transformType = 0;
    }
    TransformAABB(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix, m_TransformInfo.worldAABB);
}

const TransformInfo& Renderer::GetTransformInfo()
{
    UpdateTransformInfo();
    return m_TransformInfo;
}

std::int32_t Renderer::PrepareRenderNode(dynamic_array<RenderNode>& nodes, const VisibleRendererEntry& entry)
{
    return PrepareRenderNodeDefault(nodes, entry);
}

void Renderer::StoreWorldMatrix(const Matrix4x4f& worldMatrix, std::uint32_t transformType,
                                const RendererJobData& job)
{
    if (m_LastUpdateStamp != job.updateStamp)
    {
        m_TransformInfo.prevWorldMatrix = m_LastUpdateStamp == -1 ? worldMatrix : m_TransformInfo.worldMatrix;
        m_LastUpdateStamp = job.updateStamp;
    }
    m_TransformInfo.worldMatrix = worldMatrix;
    m_TransformInfo.transformType = transformType;
}

void Renderer::StoreWorldBounds(const AABB& worldBounds, const RendererJobData& job)
{
    m_TransformInfo.worldAABB = worldBounds;
    // The handle is checked rather than trusting the caller to give a scratch entry at -1.
    if (job.sceneBounds != nullptr && m_SceneHandle >= 0)
        job.sceneBounds[m_SceneHandle] = worldBounds;
}

void Renderer::ApplyTransformUpdate(const Matrix4x4f& worldMatrix, std::uint32_t transformType,
                                    const RendererJobData& job)
{
    StoreWorldMatrix(worldMatrix, transformType, job);
    AABB worldBounds;
    TransformAABB(m_TransformInfo.localAABB, worldMatrix, worldBounds);
    StoreWorldBounds(worldBounds, job);
}

void Renderer::ApplyTransformUpdate(const Matrix4x4f& worldMatrix, std::uint32_t transformType,
                                    const RendererJobData& job, const AABB& worldBounds, const AABB& localBounds)
{
    m_TransformInfo.localAABB = localBounds;
    StoreWorldMatrix(worldMatrix, transformType, job);
    StoreWorldBounds(worldBounds, job);
}

void Renderer::InvokeRendererTypeCallbacks()
{
    Camera* camera = GetRenderManager() != nullptr ? GetRenderManager()->GetCurrentCamera() : nullptr;
    Matrix4x4f worldToCamera;
    worldToCamera.SetIdentity();
    if (camera != nullptr)
        worldToCamera = camera->GetWorldToCameraMatrix();
    Renderer* self = this;
    GetRendererTypeCallbacks(GetRendererType()).Invoke(&self, 1, camera, worldToCamera);
}

Renderer::~Renderer()
{
    // The game object's other components may already be gone: no message now.
    BaseRenderer::RendererBecameInvisible();
    LeaveScene();
}

void Renderer::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    UpdateSceneMembership();
}

void Renderer::Deactivate(int operation)
{
    Super::Deactivate(operation);
    LeaveScene();
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled ? 1 : 0;
    UpdateSceneMembership();
}

void Renderer::UpdateSceneMembership()
{
    GameObject* go = GetGameObjectPtr();
    const bool wanted = m_Enabled != 0 && go != nullptr && go->IsActiveInHierarchy();
    RendererScene* scene = GetRendererScene();
    if (!wanted || scene == nullptr)
    {
        LeaveScene();
        return;
    }
    if (m_SceneHandle >= 0)
        return;
    m_SceneHandle = scene->AddRenderer(*this);
    if (m_SceneHandle < 0)
        return;
    // A type with a transform job computes the transform data the way its updates do.
    if (!GetRendererUpdateManager().UpdateSingleRenderer(*this, scene))
    {
        UpdateTransformInfo();
        scene->GetBoundsArray()[m_SceneHandle] = m_TransformInfo.worldAABB;
    }
}

int Renderer::GetLayer() const
{
    const GameObject* go = GetGameObjectPtr();
    return go != nullptr ? static_cast<int>(go->GetLayer()) : 0;
}

void Renderer::RendererBecameVisible()
{
    BaseRenderer::RendererBecameVisible();
    MessageData data{nullptr, 0, nullptr};
    SendMessageAny(kOnBecameVisible, data);
}

void Renderer::RendererBecameInvisible()
{
    BaseRenderer::RendererBecameInvisible();
    MessageData data{nullptr, 0, nullptr};
    SendMessageAny(kOnBecameInvisible, data);
}

void Renderer::LeaveScene()
{
    // A renderer that cameras saw is told it is no longer seen when it leaves.
    if (IsVisibleInScene())
        RendererBecameInvisible();
    RendererScene* scene = GetRendererScene();
    if (scene == nullptr)
    {
        m_SceneHandle = -1;
        return;
    }
    if (m_SceneHandle >= 0)
        scene->RemoveRenderer(m_SceneHandle);
    else
        scene->CancelPendingAdd(this);
    m_SceneHandle = -1;
}

void Renderer::GetWorldAABB(AABB& out)
{
    UpdateTransformInfo();
    out = m_TransformInfo.worldAABB;
}

void Renderer::GetLocalAABB(AABB& out)
{
    UpdateTransformInfo();
    out = m_TransformInfo.localAABB;
}

bool Renderer::RegisterClassHooks()
{
    return AttachCoreClassHooks(kRendererClassID, nullptr, &Renderer::PostInitializeClass,
                                &Renderer::CleanupClass);
}

void Renderer::PostInitializeClass()
{
    auto* go = static_cast<GameObject*>(
        ProduceObject(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    auto* transform =
        static_cast<Transform*>(ProduceObject(TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (go == nullptr || transform == nullptr)
    {
        ErrorString("The identity transform could not be created.");
        DeleteObject(go);
        DeleteObject(transform);
        return;
    }
    go->Reset();
    go->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    go->SetName("InternalIdentityTransform");
    transform->Reset();
    transform->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    s_IdentityTransform = transform;
    go->AppendComponentEntry(transform);
    go->SetHideFlags(kIdentityTransformHideFlags);
    GetPlayerLoopCallbacks().UpdateAllRenderers = &UpdateAllRenderers;
    RegisterIntermediateRendererNodeCallbacks();
    InstallCommandBufferRendererDrawing();
}

void Renderer::CleanupClass()
{
    GetPlayerLoopCallbacks().UpdateAllRenderers = nullptr;
    UnregisterIntermediateRendererNodeCallbacks();
    UninstallCommandBufferRendererDrawing();
    s_IdentityTransform = nullptr;
}

Transform* GetIdentityTransform()
{
    return s_IdentityTransform;
}
