#include "Runtime/Physics/PhysicsClasses.h"

#include <type_traits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/BaseClasses/UnusedAssetReachability.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/SphereCollider.h"

namespace
{
template <class T>
void RegisterColliderClass(TypeInfo* storage, const char* name, ClassID classID,
                           ClassHookFunction* initializeHook)
{
    TypeRegistry* registry = GetTypeRegistry();
    if (registry == nullptr)
        return;
    constexpr bool isAbstract = std::is_abstract_v<T>;
    TypeRegistrationRecord record;
    record.base = TypeOf<typename T::Super>();
    if constexpr (isAbstract)
        record.factory = &ProduceNoObject;
    else
        record.factory = &ProduceClassObject<T>;
    record.name = name;
    record.classID = classID;
    record.size = static_cast<std::int32_t>(sizeof(T));
    record.isAbstract = isAbstract;
    record.isSealed = !isAbstract;
    record.initializeHook = initializeHook;
    record.storage = storage;
    registry->RegisterClass(&record);
}
} // namespace

void Collider::RegisterClass()
{
    RegisterColliderClass<Collider>(&s_TypeInfo, "Collider", 56, &Collider::InitializeClass);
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
    RegisterColliderClass<MeshCollider>(&s_TypeInfo, "MeshCollider", 64, &MeshCollider::InitializeClass);
}

void BoxCollider::RegisterClass()
{
    RegisterUnusedAssetScanFunction(65, &ScanBoxColliderReferences);
    RegisterColliderClass<BoxCollider>(&s_TypeInfo, "BoxCollider", 65, nullptr);
}

void SphereCollider::RegisterClass()
{
    RegisterColliderClass<SphereCollider>(&s_TypeInfo, "SphereCollider", 135, nullptr);
}

void CapsuleCollider::RegisterClass()
{
    RegisterColliderClass<CapsuleCollider>(&s_TypeInfo, "CapsuleCollider", 136, nullptr);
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
