#include "Runtime/Renderers/MeshRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/UnusedAssetReachability.h"

#include <algorithm>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshMessages.h"
#include "Runtime/Graphics/Mesh/MeshRenderingData.h"
#include "Runtime/GfxDevice/MeshBatchDrawing.h"
#include "Runtime/Renderers/MeshRenderingDataNode.h"
#include "Runtime/Renderers/RenderNodePreparation.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
constexpr ClassID kMeshRendererClassID = 23;

void RegisterMeshRendererEntry(void*)
{
    MeshRenderer::RegisterFactory();
}

void RemoveMeshRendererEntry(void*)
{
    AttachCoreClassHooks(kMeshRendererClassID, nullptr, nullptr, nullptr);
    AttachCoreClassFactory(kMeshRendererClassID, nullptr, 0);
}

RegisterRuntimeInitializeAndCleanup s_MeshRendererEntry(&RegisterMeshRendererEntry, &RemoveMeshRendererEntry);

// Only a live or loadable Mesh counts: an ID naming another class caches nothing.
Mesh* ResolveMesh(InstanceID id)
{
    return id == 0 ? nullptr : static_cast<Mesh*>(InstanceIDToObjectOfType(id, TypeOf<Mesh>()));
}

// Moves node into mesh's user list (out of any other), or out of every list for null.
void LinkToMesh(UserListNode& node, Mesh* mesh)
{
    node.Clear();
    if (mesh != nullptr)
        mesh->GetUsers().AddUser(node);
}
} // namespace

MeshRenderer::MeshRenderer(MemLabelIdentifier label)
    : Renderer(kRendererTypeMesh, label), m_CachedMesh(nullptr), m_CachedAdditionalStreams(nullptr),
      m_MeshNode(this), m_AdditionalStreamsNode(this), m_SharedMeshID(0)
{
    SetLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
}

void MeshRenderer::CleanupBeforeDelete()
{
    m_MeshNode.Clear();
    m_AdditionalStreamsNode.Clear();
    Super::CleanupBeforeDelete();
}

void MeshRenderer::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    UpdateCachedMesh();
}

std::int32_t MeshRenderer::PrepareRenderNode(dynamic_array<RenderNode>& nodes, const VisibleRendererEntry& entry)
{
    if (m_CachedMesh == nullptr)
        return -1;
    return PrepareMeshRenderingDataNode(nodes, entry, *m_CachedMesh, m_CachedAdditionalStreams, GetInstanceID());
}

void MeshRenderer::SetSharedMesh(InstanceID mesh)
{
    m_SharedMeshID = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::SetAdditionalVertexStreams(Mesh* mesh)
{
    m_AdditionalVertexStreams.SetInstanceID(mesh != nullptr ? mesh->GetInstanceID() : 0);
    UpdateCachedMesh();
}

Mesh* MeshRenderer::GetAdditionalVertexStreams() const
{
    return ResolveMesh(m_AdditionalVertexStreams.GetInstanceID());
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = ResolveMesh(m_SharedMeshID);
    if (mesh != m_CachedMesh)
    {
        // A replaced mesh leaves the batch; the first mesh after loading keeps the loaded range.
        if (m_CachedMesh != nullptr)
            ClearStaticBatchInfo();
        m_CachedMesh = mesh;
        LinkToMesh(m_MeshNode, mesh);
    }
    Mesh* streams = GetAdditionalVertexStreams();
    if (streams != m_CachedAdditionalStreams)
    {
        m_CachedAdditionalStreams = streams;
        LinkToMesh(m_AdditionalStreamsNode, streams);
    }
    RefreshLocalAABB();
}

void MeshRenderer::RefreshLocalAABB()
{
    SetLocalAABB(CalculateLocalAABB());
}

AABB MeshRenderer::CalculateLocalAABB() const
{
    if (m_CachedMesh == nullptr)
        return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    // The batch range is clipped to the mesh's sub-meshes; a range outside them means the whole
    // mesh.
    const StaticBatchInfo& batch = GetStaticBatchInfo();
    const std::uint32_t first = batch.firstSubMesh;
    const std::uint32_t end =
        std::min<std::uint32_t>(first + batch.subMeshCount, m_CachedMesh->GetSubMeshCount());
    if (batch.subMeshCount == 0 || first >= end)
        return m_CachedMesh->GetLocalAABB();
    if (end - first == 1)
        return m_CachedMesh->GetSubMesh(static_cast<int>(first)).localAABB;
    MinMaxAABB bounds;
    for (std::uint32_t i = first; i < end; ++i)
    {
        const AABB& box = m_CachedMesh->GetSubMesh(static_cast<int>(i)).localAABB;
        bounds.Encapsulate(box.GetMin());
        bounds.Encapsulate(box.GetMax());
    }
    return ToAABB(bounds);
}

InstanceID MeshRenderer::GetStaticBatchIndex() const
{
    return m_CachedMesh != nullptr && IsPartOfStaticBatch() ? m_CachedMesh->GetInstanceID() : 0;
}

void MeshRenderer::OnMeshDeleted()
{
    m_CachedMesh = nullptr;
    m_CachedAdditionalStreams = nullptr;
    // Unlinked too, so no link outlives the mesh it points into; the stored IDs stay.
    m_MeshNode.Clear();
    m_AdditionalStreamsNode.Clear();
    SetLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
}

void MeshRenderer::ReceiveMeshModified(Object* receiver, std::int32_t, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->RefreshLocalAABB();
}

void MeshRenderer::ReceiveMeshDeleted(Object* receiver, std::int32_t, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->OnMeshDeleted();
}

void MeshRenderer::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    const TypeInfo* meshType = TypeOf<Mesh>();
    handler.RegisterMessageCallback(TypeOf<MeshRenderer>(), kOnDidModifyMesh, &ReceiveMeshModified, meshType);
    handler.RegisterMessageCallback(TypeOf<MeshRenderer>(), kOnDidModifyMeshBounds, &ReceiveMeshModified,
                                    meshType);
    handler.RegisterMessageCallback(TypeOf<MeshRenderer>(), kOnDidModifyMeshDelete, &ReceiveMeshDeleted,
                                    meshType);
}

namespace
{
// The collection of unused assets follows the materials, the probe anchor and the additional
// streams; the static-batch root and the light-probe volume override keep nothing alive.
bool ScanMeshRendererReferences(Object& object, const UnusedAssetScanContext& context)
{
    const MeshRenderer& renderer = static_cast<const MeshRenderer&>(object);
    if (context.fromFile)
        MarkObjectPointerReachable(renderer.GetGameObjectPtr(), context.visitor);
    for (int i = 0; i < renderer.GetMaterialCount(); ++i)
        MarkInstanceIDReachable(renderer.GetMaterialID(i), context.visitor);
    MarkInstanceIDReachable(renderer.GetProbeAnchor(), context.visitor);
    MarkInstanceIDReachable(renderer.GetAdditionalVertexStreamsID(), context.visitor);
    return true;
}
} // namespace

bool MeshRenderer::RegisterFactory()
{
    RegisterUnusedAssetScanFunction(kMeshRendererClassID, &ScanMeshRendererReferences);
    return AttachCoreClassHooks(kMeshRendererClassID, &MeshRenderer::InitializeClass, nullptr, nullptr) &&
           AttachCoreClassFactory(kMeshRendererClassID, &ProduceClassObject<MeshRenderer>,
                                  static_cast<std::int32_t>(sizeof(MeshRenderer)));
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(MeshRenderer)
