#include "Runtime/Physics/PhysicsClasses.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ModuleClassRegistration.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/BaseClasses/UnusedAssetReachability.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/SphereCollider.h"

void Collider::RegisterClass()
{
    RegisterModuleObjectClass<Collider>(&s_TypeInfo, "Collider", 56, &Collider::InitializeClass);
}

namespace
{
// What the collection of unused assets follows from the two colliders: the game object when the
// collider is stored in a file, the physic material and the collision mesh.
bool ScanBoxColliderReferences(Object& object, const UnusedAssetScanContext& context)
{
    const Collider& collider = static_cast<const Collider&>(object);
    if (context.fromFile)
        MarkObjectPointerReachable(collider.GetGameObjectPtr(), context.visitor);
    MarkInstanceIDReachable(collider.GetMaterial().GetInstanceID(), context.visitor);
    return true;
}

bool ScanMeshColliderReferences(Object& object, const UnusedAssetScanContext& context)
{
    ScanBoxColliderReferences(object, context);
    MarkInstanceIDReachable(static_cast<const MeshCollider&>(object).GetSharedMesh(), context.visitor);
    return true;
}
} // namespace

void MeshCollider::RegisterClass()
{
    RegisterUnusedAssetScanFunction(64, &ScanMeshColliderReferences);
    RegisterModuleObjectClass<MeshCollider>(&s_TypeInfo, "MeshCollider", 64, &MeshCollider::InitializeClass);
}

void BoxCollider::RegisterClass()
{
    RegisterUnusedAssetScanFunction(65, &ScanBoxColliderReferences);
    RegisterModuleObjectClass<BoxCollider>(&s_TypeInfo, "BoxCollider", 65, nullptr);
}

void SphereCollider::RegisterClass()
{
    RegisterModuleObjectClass<SphereCollider>(&s_TypeInfo, "SphereCollider", 135, nullptr);
}

void CapsuleCollider::RegisterClass()
{
    RegisterModuleObjectClass<CapsuleCollider>(&s_TypeInfo, "CapsuleCollider", 136, nullptr);
}

void RegisterPhysicsClasses()
{
    if (GetTypeRegistry() == nullptr)
    {
        ErrorString("Classes cannot register before the type registry exists.");
        return;
    }
    Collider::RegisterClass();
    MeshCollider::RegisterClass();
    BoxCollider::RegisterClass();
    SphereCollider::RegisterClass();
    CapsuleCollider::RegisterClass();
}
