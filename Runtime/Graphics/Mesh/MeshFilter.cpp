#include "Runtime/Graphics/Mesh/MeshFilter.h"

#include "Runtime/BaseClasses/UnusedAssetReachability.h"

#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/RenamedFields.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

MessageIdentifier kOnMeshFilterChanged;

namespace
{
constexpr ClassID kMeshFilterClassID = 33;

struct RegisterMeshFilterMessages
{
    RegisterMeshFilterMessages()
    {
        RegisterMessageIdentifier(&kOnMeshFilterChanged, "OnMeshFilterChanged", MessageIdentifier::kNoOptions,
                                  nullptr, nullptr);
    }
} s_RegisterMeshFilterMessages;

void RegisterMeshFilterEntry(void*)
{
    MeshFilter::RegisterFactory();
}

void RemoveMeshFilterEntry(void*)
{
    AttachCoreClassHooks(kMeshFilterClassID, nullptr, nullptr, nullptr);
    AttachCoreClassFactory(kMeshFilterClassID, nullptr, 0);
}

RegisterRuntimeInitializeAndCleanup s_MeshFilterEntry(&RegisterMeshFilterEntry, &RemoveMeshFilterEntry);
} // namespace

MeshFilter::MeshFilter(MemLabelIdentifier label) : Component(label) {}

void MeshFilter::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    AssignMeshToRenderer();
}

void MeshFilter::SetSharedMesh(InstanceID mesh)
{
    m_Mesh.SetInstanceID(mesh);
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    if (MeshRenderer* renderer = go->QueryComponent<MeshRenderer>())
        renderer->SetSharedMesh(mesh);
    SendMeshFilterChanged();
}

void MeshFilter::SetSharedMeshObject(Mesh* mesh)
{
    SetSharedMesh(mesh != nullptr ? mesh->GetInstanceID() : 0);
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* shared = static_cast<Mesh*>(InstanceIDToObjectOfType(m_Mesh.GetInstanceID(), TypeOf<Mesh>()));
    Mesh* owned = ::GetInstantiatedMesh(shared, *this);
    const InstanceID ownedID = owned != nullptr ? owned->GetInstanceID() : 0;
    if (ownedID != m_Mesh.GetInstanceID())
        SetSharedMesh(ownedID);
    return owned;
}

void MeshFilter::AssignMeshToRenderer()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
    if (renderer != nullptr && renderer->GetSharedMeshID() != m_Mesh.GetInstanceID())
        renderer->SetSharedMesh(m_Mesh.GetInstanceID());
    SendMeshFilterChanged();
}

void MeshFilter::WillDestroyComponent()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
    if (renderer != nullptr && renderer->GetSharedMeshID() != 0)
        renderer->SetSharedMesh(0);
    SendMeshFilterChanged();
}

void MeshFilter::SendMeshFilterChanged()
{
    MessageData none{nullptr, 0, nullptr};
    SendMessageAny(kOnMeshFilterChanged, none);
}

void MeshFilter::ReceiveComponentAdded(Object* receiver, std::int32_t, MessageData&)
{
    static_cast<MeshFilter*>(receiver)->AssignMeshToRenderer();
}

void MeshFilter::InitializeClass()
{
    RegisterRenamedField("MeshFilter", "m_LodMesh", "m_Mesh");
    GetMessageHandler().RegisterMessageCallback(TypeOf<MeshFilter>(), kOnDidAddComponent,
                                                &ReceiveComponentAdded, TypeOf<Component>());
}

namespace
{
// What the collection of unused assets follows from a mesh filter: its game object when it is
// stored in a file, and its mesh.
bool ScanMeshFilterReferences(Object& object, const UnusedAssetScanContext& context)
{
    const MeshFilter& filter = static_cast<const MeshFilter&>(object);
    if (context.fromFile)
        MarkObjectPointerReachable(filter.GetGameObjectPtr(), context.visitor);
    MarkInstanceIDReachable(filter.GetSharedMeshID(), context.visitor);
    return true;
}
} // namespace

bool MeshFilter::RegisterFactory()
{
    RegisterUnusedAssetScanFunction(kMeshFilterClassID, &ScanMeshFilterReferences);
    return AttachCoreClassHooks(kMeshFilterClassID, &MeshFilter::InitializeClass, nullptr, nullptr) &&
           AttachCoreClassFactory(kMeshFilterClassID, &ProduceClassObject<MeshFilter>,
                                  static_cast<std::int32_t>(sizeof(MeshFilter)));
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(MeshFilter)
