#include "Runtime/BaseClasses/PrimitiveObjects.h"

#include "Runtime/Assets/BuiltinResourceManager.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Graphics/Materials/Material.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/PhysicsModuleInterface.h"
#include "Runtime/Renderers/Renderer.h"

namespace
{
enum class ColliderAdjustment
{
    kNone,
    kCapsuleHeight,
    kRefit,
};

struct PrimitiveDescription
{
    const char* name;
    const char* colliderClass;
    const char* builtinMesh;
    ColliderAdjustment adjustment;
};

const PrimitiveDescription kPrimitives[] = {
    {"Sphere", "SphereCollider", "New-Sphere.fbx", ColliderAdjustment::kNone},
    {"Capsule", "CapsuleCollider", "New-Capsule.fbx", ColliderAdjustment::kCapsuleHeight},
    {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx", ColliderAdjustment::kCapsuleHeight},
    {"Cube", "BoxCollider", "Cube.fbx", ColliderAdjustment::kRefit},
    {"Plane", "MeshCollider", "New-Plane.fbx", ColliderAdjustment::kRefit},
    {"Quad", "MeshCollider", "Quad.fbx", ColliderAdjustment::kRefit},
};

constexpr float kPrimitiveCapsuleHeight = 2.0f;

bool IsPrimitiveType(PrimitiveType type)
{
    return type >= kPrimitiveSphere && type <= kPrimitiveQuad;
}

// The first component of the named class; null when the class or the component is missing (the
// collider classes are looked up by name: a player may be built without them).
Component* FindComponentOfClass(GameObject& go, const char* className)
{
    const TypeInfo* type = FindTypeByName(className);
    return type != nullptr ? go.FindComponentOfType(type) : nullptr;
}

void AdjustCollider(GameObject& go, ColliderAdjustment adjustment)
{
    switch (adjustment)
    {
    case ColliderAdjustment::kNone:
        break;
    case ColliderAdjustment::kRefit:
        // The box takes the new mesh's bounds and the mesh collider the filter's mesh.
        if (Component* collider = FindComponentOfClass(go, "Collider"))
            ResetAndAwake(*collider);
        break;
    case ColliderAdjustment::kCapsuleHeight:
        if (Component* capsule = FindComponentOfClass(go, "CapsuleCollider"))
            if (PhysicsModuleInterface* physics = GetPhysicsModuleInterface())
                physics->SetCapsuleColliderHeight(*static_cast<CapsuleCollider*>(capsule),
                                                  kPrimitiveCapsuleHeight);
        break;
    }
}
} // namespace

GameObject* CreatePrimitive(PrimitiveType type)
{
    if (!IsPrimitiveType(type))
        return nullptr;
    return CreatePrimitiveObject(core::string(kPrimitives[type].name), type);
}

GameObject* CreatePrimitiveObject(const core::string& name, PrimitiveType type)
{
    if (!IsPrimitiveType(type))
        return nullptr;
    const PrimitiveDescription& primitive = kPrimitives[type];
    // The mesh filter brings the transform it requires: transform, filter, collider, renderer.
    GameObject* go = CreateGameObject(name, "MeshFilter", primitive.colliderClass, "MeshRenderer", nullptr);
    if (go == nullptr)
        return nullptr;

    Object* mesh = GetBuiltinResource(TypeOf<Mesh>(), core::string(primitive.builtinMesh));
    if (MeshFilter* filter = go->QueryComponent<MeshFilter>())
        filter->SetSharedMesh(mesh != nullptr ? mesh->GetInstanceID() : 0);

    AdjustCollider(*go, primitive.adjustment);

    if (Renderer* renderer = go->QueryComponent<Renderer>())
    {
        Material* material = GetDefaultMaterial();
        renderer->SetMaterialInstanceID(material != nullptr ? material->GetInstanceID() : 0, 0);
    }
    return go;
}
