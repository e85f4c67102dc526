// The private copy of a mesh that a component (the mesh filter's mesh getter) gets to edit.

#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/ObjectCopy.h"

namespace
{
Mesh* ProduceMesh()
{
    return static_cast<Mesh*>(ProduceObject(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace

Mesh* GetInstantiatedMesh(Mesh* mesh, Object& owner)
{
    const InstanceID ownerID = owner.GetInstanceID();
    if (mesh != nullptr && mesh->GetOwnerID() == ownerID)
        return mesh;
    if (!IsWorldPlaying())
        ErrorStringObject("Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak "
                          "meshes. Please use MeshFilter.sharedMesh instead.",
                          ownerID);
    if (mesh != nullptr && mesh->GetVertexData().GetDataPtr() != nullptr)
    {
        Mesh* copy = ProduceMesh();
        if (copy == nullptr)
            return nullptr;
        CopySerializedData(*mesh, *copy);
        core::string name(mesh->GetName(), kMemTempAlloc);
        name.append(" Instance");
        copy->SetName(name.c_str());
        copy->SetOwnerID(ownerID);
        return copy;
    }
    Mesh* target = mesh != nullptr ? mesh : ProduceMesh();
    if (target == nullptr)
        return nullptr;
    target->Reset();
    target->SetName(owner.GetName());
    target->SetOwnerID(ownerID);
    target->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return target;
}
