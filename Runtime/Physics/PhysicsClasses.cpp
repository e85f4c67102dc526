#include "Runtime/Physics/PhysicsClasses.h"

#include <type_traits>

#include "Runtime/BaseClasses/TypeRegistry.h"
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

void MeshCollider::RegisterClass()
{
    RegisterColliderClass<MeshCollider>(&s_TypeInfo, "MeshCollider", 64, &MeshCollider::InitializeClass);
}

void BoxCollider::RegisterClass()
{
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
