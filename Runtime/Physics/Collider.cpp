#include "Runtime/Physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Kits/PhysX/PxGeometryQuery.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TransformMessages.h"
#include "Runtime/Geometry/BoundsQueries.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/PhysicsMessages.h"
#include "Runtime/Physics/PhysicsObjects.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Utilities/Word.h"

using namespace physx;

TypeInfo Collider::s_TypeInfo;

namespace
{
// The shape limit of the physics object: 2^18 - 1 shapes in total.
constexpr PxU32 kMaxShapeCount = 262143;
constexpr PxShapeFlags kNewShapeFlags =
    PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eVISUALIZATION;
constexpr ClassID kIntTypeID = 100000;

void ReceiveLayersChanged(Object* receiver, std::int32_t, MessageData&)
{
    static_cast<Collider*>(receiver)->UpdateFilterData();
}

void ReceiveForceRecreate(Object* receiver, std::int32_t, MessageData&)
{
    static_cast<Collider*>(receiver)->CreateIfActiveAndEnabled();
}

void ReceiveTransformChanged(Object* receiver, std::int32_t, MessageData& data)
{
    static_cast<Collider*>(receiver)->TransformChanged(static_cast<int>(data.data));
}

bool IsActiveAndEnabled(Collider& collider)
{
    GameObject* go = collider.GetGameObjectPtr();
    return go != nullptr && go->IsActiveInHierarchy() && collider.GetEnabled();
}
} // namespace

Collider::Collider(MemLabelIdentifier label)
    : Component(label), m_Shape(nullptr), m_IsTrigger(false), m_Enabled(true),
      m_IgnoredColliders(kMemPhysics),
      // The physics manager's default contact offset is not available here; a shape made before it
      // exists gets 0, as for a collider made without a physics manager.
      m_ContactOffset(0.0f)
{
}

Collider::~Collider() = default;

void Collider::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<Collider>(), kOnLayersChanged, &ReceiveLayersChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<Collider>(), kForceRecreateCollider, &ReceiveForceRecreate,
                                    nullptr);
    handler.RegisterMessageCallback(TypeOf<Collider>(), kOnTransformChanged, &ReceiveTransformChanged,
                                    GetNonObjectType(kIntTypeID));
}

Transform* Collider::GetOwnTransform() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Transform>() : nullptr;
}

void Collider::SplitPointerToWords(const Collider* collider, std::uint32_t& low, std::uint32_t& high)
{
    const std::uint64_t address = reinterpret_cast<std::uintptr_t>(collider);
    low = static_cast<std::uint32_t>(address);
    high = static_cast<std::uint32_t>(address >> 32);
}

Collider* Collider::JoinWordsToPointer(std::uint32_t low, std::uint32_t high)
{
    const std::uint64_t address = (static_cast<std::uint64_t>(high) << 32) | low;
    return reinterpret_cast<Collider*>(static_cast<std::uintptr_t>(address));
}

std::uint32_t Collider::PairFlagsForMessageMask(std::uint32_t mask)
{
    if ((mask & MessageMaskBit(kOnCollisionStay)) != 0)
        return kContactReportFlagsWithStay;
    if ((mask & (MessageMaskBit(kOnCollisionEnter) | MessageMaskBit(kOnCollisionExit))) != 0)
        return kContactReportFlags;
    return 0;
}

// --- creating and destroying the shape

PxMaterial* Collider::GetPxMaterialOrDefault() const
{
    // Physic materials bring their own kit materials; until one does, every shape takes the default
    // material, the first of the physics object.
    PxPhysics* physics = GetPhysicsSDK();
    PxMaterial* material = nullptr;
    if (physics != nullptr)
        physics->getMaterials(&material, 1, 0);
    return material;
}

// Every shape here sits on a static actor, where a non-trigger of any geometry simulates.
void Collider::ApplyTriggerRule(PxShapeFlags& flags) const
{
    if (m_IsTrigger)
    {
        flags = static_cast<PxShapeFlags>((flags & ~PxShapeFlag::eSIMULATION_SHAPE) |
                                          PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eTRIGGER_SHAPE);
        return;
    }
    flags = static_cast<PxShapeFlags>((flags & ~PxShapeFlag::eTRIGGER_SHAPE) |
                                      PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eSIMULATION_SHAPE);
}

void Collider::FinalizeCreate(const PxGeometry& geometry)
{
    PxPhysics* physics = GetPhysicsSDK();
    PxScene* scene = GetPhysicsScene();
    if (physics == nullptr || scene == nullptr)
        return;
    if (physics->getNbShapes() >= kMaxShapeCount)
    {
        ErrorStringObject(
            "Could not create Collider. You cannot have more than 262143 Colliders enabled in total, "
            "including Tree Colliders. Try to disable some Colliders or merge adjacent Colliders "
            "together.",
            GetInstanceID());
        return;
    }
    PxRigidStatic* actor = physics->createRigidStatic(PxTransform());
    if (actor == nullptr)
    {
        ErrorStringObject(
            "Could not create actor. Maybe you are using too many colliders or rigidbodies in your "
            "scene?",
            GetInstanceID());
        return;
    }
    actor->userData = nullptr;
    CreateShape(geometry, *actor);
    if (m_Shape == nullptr)
    {
        actor->release();
        return;
    }
    UpdateStaticActorPose();
    scene->addActor(*actor);
    GameObject* go = GetGameObjectPtr();
    SupportedMessageMaskChanged(go != nullptr ? go->GetSupportedMessages() : 0);
}

void Collider::CreateShape(const PxGeometry& geometry, PxRigidActor& actor)
{
    PxMaterial* material = GetPxMaterialOrDefault();
    m_Shape = actor.createShape(geometry, &material, 1, kNewShapeFlags);
    if (m_Shape == nullptr)
        return;
    m_Shape->userData = this;
    PxShapeFlags flags = m_Shape->getFlags();
    ApplyTriggerRule(flags);

    GameObject* go = GetGameObjectPtr();
    const std::uint32_t mask = go != nullptr ? go->GetSupportedMessages() : 0;
    const std::uint32_t layer = go != nullptr ? go->GetLayer() : 0;
    PxFilterData simulation;
    simulation.word0 = layer | (PairFlagsForMessageMask(mask) << 8);
    SplitPointerToWords(this, simulation.word1, simulation.word3);
    simulation.word2 =
        actor.getConcreteType() == PxConcreteType::eRIGID_DYNAMIC ? kFilterDynamicActor : kFilterStaticActor;
    PxFilterData query = simulation;
    query.word2 = 0;
    m_Shape->setSimulationFilterData(simulation);
    m_Shape->setQueryFilterData(query);
    m_Shape->setFlags(flags);
    m_Shape->setRestOffset(0.0f);
    m_Shape->setContactOffset(m_ContactOffset);
}

void Collider::Cleanup()
{
    if (m_Shape == nullptr)
        return;
    PxRigidActor* actor = m_Shape->getActor();
    m_Shape = nullptr;
    // The collider's own static actor takes its shape with it.
    actor->release();
}

void Collider::Recreate()
{
    if (m_Shape == nullptr)
        return;
    Cleanup();
    Create();
}

void Collider::CreateIfNeeded()
{
    if (m_Shape == nullptr && IsActiveAndEnabled(*this))
        Create();
}

void Collider::CreateIfActiveAndEnabled()
{
    if (IsActiveAndEnabled(*this))
        Create();
}

// --- poses

void Collider::GetGlobalPose(Transform& transform, Matrix4x4f& out)
{
    Vector3f position;
    Quaternionf rotation;
    transform.GetPositionAndRotation(position, rotation);
    out.SetTR(position, rotation);
}

void Collider::GetGlobalPoseWithCenter(Transform& transform, const Vector3f& center, Matrix4x4f& out)
{
    out.SetTR(transform.TransformPoint(center), transform.GetRotation());
}

void Collider::UpdateStaticActorPose()
{
    Transform* transform = GetOwnTransform();
    if (m_Shape == nullptr || transform == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    m_Shape->getActor()->setGlobalPose(PxTransform(ToPx(position), ToPx(rotation)), true);
}

void Collider::UpdateStaticActorPoseWithCenter(const Vector3f& center)
{
    Transform* transform = GetOwnTransform();
    if (m_Shape == nullptr || transform == nullptr)
        return;
    m_Shape->getActor()->setGlobalPose(
        PxTransform(ToPx(transform->TransformPoint(center)), ToPx(transform->GetRotation())), true);
}

// A shape on the collider's own static actor follows scale changes with its geometry and every
// change with the actor's pose.
void Collider::TransformChanged(int changeMask)
{
    if (m_Shape == nullptr)
        return;
    if ((changeMask & kScaleChanged) != 0)
        ScaleChanged();
    UpdateStaticActorPose();
}

// --- state changes

void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    Cleanup();
    CreateIfNeeded();
}

void Collider::Deactivate(int operation)
{
    Super::Deactivate(operation);
    Cleanup();
}

void Collider::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    if (!IsActiveAndEnabled(*this))
    {
        Cleanup();
        return;
    }
    if (m_Shape != nullptr)
    {
        if (SupportsMaterial())
            SetMaterial(m_Material);
        SetIsTrigger(m_IsTrigger);
    }
    CreateIfNeeded();
}

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    PxShapeFlags flags = m_Shape->getFlags();
    ApplyTriggerRule(flags);
    m_Shape->setFlags(flags);
}

void Collider::SupportedMessageMaskChanged(std::uint32_t newMask)
{
    if (m_Shape == nullptr || m_Shape->getActor()->userData != nullptr)
        return;
    PxFilterData simulation = m_Shape->getSimulationFilterData();
    simulation.word0 = (PairFlagsForMessageMask(newMask) << 8) | (simulation.word0 & 0xFF);
    m_Shape->setSimulationFilterData(simulation);
}

void Collider::UpdateFilterData()
{
    if (m_Shape == nullptr)
        return;
    GameObject* go = GetGameObjectPtr();
    const std::uint32_t layer = go != nullptr ? go->GetLayer() : 0;
    PxFilterData simulation = m_Shape->getSimulationFilterData();
    simulation.word0 = (simulation.word0 & ~0xFFu) | layer;
    SplitPointerToWords(this, simulation.word1, simulation.word3);
    PxFilterData query = m_Shape->getQueryFilterData();
    query.word0 = simulation.word0;
    query.word1 = simulation.word1;
    query.word3 = simulation.word3;
    m_Shape->setSimulationFilterData(simulation);
    m_Shape->setQueryFilterData(query);
}

void Collider::SetMaterial(const PhysicMaterialReference& material)
{
    if (!SupportsMaterial())
        ErrorStringObject(
            FormatString("Setting the Material property is not supported for Colliders of type %s.",
                         GetTypeInfo()->name)
                .c_str(),
            GetInstanceID());
    m_Material = material;
    if (m_Shape != nullptr)
    {
        PxMaterial* pxMaterial = GetPxMaterialOrDefault();
        m_Shape->setMaterials(&pxMaterial, 1);
    }
}

void Collider::SetContactOffset(float offset)
{
    if (m_Shape == nullptr)
        return;
    if (!(offset > 0.0f))
    {
        ErrorStringObject("Contact offset must be greater than zero", GetInstanceID());
        return;
    }
    m_ContactOffset = offset;
    m_Shape->setContactOffset(offset);
}

// --- ignored colliders

void Collider::SetIgnoreCollision(Collider& other, bool ignore)
{
    if (&other == this)
        return;
    // Writing the filter data back makes the kit filter the shape's pairs again.
    if (m_Shape != nullptr)
        m_Shape->setSimulationFilterData(m_Shape->getSimulationFilterData());
    Collider** place = std::lower_bound(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), &other);
    const bool present = place != m_IgnoredColliders.end() && *place == &other;
    if (ignore && !present)
        m_IgnoredColliders.insert(place, &other);
    else if (!ignore && present)
        m_IgnoredColliders.erase(place);
}

bool Collider::IgnoresCollisionWith(const Collider& other) const
{
    Collider* key = const_cast<Collider*>(&other);
    return std::binary_search(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), key);
}

void Collider::CleanupBeforeDelete()
{
    for (Collider* other : m_IgnoredColliders)
    {
        if (other->m_Shape != nullptr)
            other->m_Shape->setSimulationFilterData(other->m_Shape->getSimulationFilterData());
        Collider** place =
            std::lower_bound(other->m_IgnoredColliders.begin(), other->m_IgnoredColliders.end(), this);
        if (place != other->m_IgnoredColliders.end() && *place == this)
            other->m_IgnoredColliders.erase(place);
    }
    m_IgnoredColliders.clear();
    // Deletion without deactivation (a whole hierarchy at once) must not leave a shape whose user
    // data names a deleted collider.
    Cleanup();
    Super::CleanupBeforeDelete();
}

// --- bounds

AABB Collider::GetBounds()
{
    if (m_Shape == nullptr)
    {
        Transform* transform = GetOwnTransform();
        return AABB(transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    }
    const PxTransform pose = m_Shape->getActor()->getGlobalPose() * m_Shape->getLocalPose();
    const PxBounds3 box = PxGeometryQuery::getWorldBounds(m_Shape->getGeometry().any(), pose, 1.0f);
    return AABB(FromPx((box.minimum + box.maximum) * 0.5f), FromPx((box.maximum - box.minimum) * 0.5f));
}

void Collider::ClosestPointOnBounds(const Vector3f& position, Vector3f& outPoint, float& outSqrDistance)
{
    outSqrDistance = std::numeric_limits<float>::infinity();
    if (m_Shape == nullptr)
    {
        Transform* transform = GetOwnTransform();
        outPoint = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
        const Vector3f d = position - outPoint;
        outSqrDistance = d.x * d.x + d.y * d.y + d.z * d.z;
        return;
    }
    GetClosestPointOnAABB(position, GetBounds(), outPoint, outSqrDistance);
}

// --- stored form

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(Collider)
