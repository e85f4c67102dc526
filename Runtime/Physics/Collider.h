#pragma once
// Collider (ClassID 56): the abstract base of the 3-D collider components. An enabled collider on a
// game object active in the hierarchy owns one kit shape, here on a static actor that the collider
// makes for itself and owns (the actor's user data is null, the shape's is the collider). The base
// decides the shape's flags, filter data (layer, contact-report pair flags, collider identity,
// static bit), material and contact offset, when the shape is destroyed and made again (enable,
// disable, deactivation, trigger and layer changes), the stored fields "m_Material", "m_IsTrigger"
// and "m_Enabled", the ignored colliders and the bounds queries. Subclasses supply the geometry
// (Create, ScaleChanged) and their pose and transform-change handling. Main thread only.

#include "Kits/PhysX/PxPhysics.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/SerializeTraits.h"

class Transform;

// The stored reference to the collider's physic material ("PPtr<PhysicMaterial>"): an instance ID
// read, written and remapped as every object reference.
struct PhysicMaterialReference
{
    static const char* GetTypeString() { return "PPtr<PhysicMaterial>"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        m_Reference.Transfer(transfer);
    }
    InstanceID GetInstanceID() const { return m_Reference.GetInstanceID(); }
    bool operator==(const PhysicMaterialReference& other) const { return m_Reference == other.m_Reference; }

    PPtr<Object> m_Reference;
};

// Contact-report pair flags of a shape (kit pair-flag bits), from its game object's message mask.
constexpr std::uint32_t kContactReportFlags = 0x214;
constexpr std::uint32_t kContactReportFlagsWithStay = 0x21C;
// Filter word 2 bits.
constexpr std::uint32_t kFilterStaticActor = 0x1;
constexpr std::uint32_t kFilterDynamicActor = 0x2;
constexpr std::uint32_t kFilterCollisionsDisabled = 0x10;
// The change mask bit a collider sets on its own calls of TransformChanged.
constexpr int kColliderOwnChange = static_cast<int>(0x80000000u);
// Position, rotation and the own-change bit: what a centre change sends.
constexpr int kColliderCenterChange = static_cast<int>(0x80000003u);

class Collider : public Component
{
    MOXEL_DECLARE_OBJECT_CLASS(Collider, Component)

    explicit Collider(MemLabelIdentifier label);
    ~Collider() override;

    // Registers the class's message handlers: layer changes, forced re-creation, transform changes.
    static void InitializeClass();

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(int awakeMode) override;
    void SupportedMessageMaskChanged(std::uint32_t newMask) override;
    void Deactivate(int operation) override;
    bool HasEnabledProperty() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;

    virtual bool SupportsMaterial() const { return true; }
    virtual bool SupportsIsTrigger() const { return true; }
    virtual void SetIsTrigger(bool trigger);
    virtual bool GetIsTrigger() const { return m_IsTrigger; }
    // Without a shape a zero box at the transform's position; else the shape's world box.
    virtual AABB GetBounds();
    // Destroys an existing shape, builds the geometry and creates the shape (FinalizeCreate).
    virtual void Create() = 0;
    // Rebuilds the live shape's geometry for the current scale.
    virtual void ScaleChanged() = 0;
    // Destroys the shape with the collider's own static actor.
    virtual void Cleanup();
    // Cleanup and Create, only when a shape exists.
    void Recreate();
    // Create when there is no shape, the game object is active in the hierarchy and enabled.
    void CreateIfNeeded();
    // Create when the game object is active in the hierarchy and the collider enabled.
    void CreateIfActiveAndEnabled();
    // Rotation-translation matrix of the transform's world rotation and position.
    virtual void GetGlobalPose(Transform& transform, Matrix4x4f& out);
    virtual void TransformChanged(int changeMask);
    // Puts the own static actor at the collider's world pose.
    virtual void UpdateStaticActorPose();

    physx::PxShape* GetShape() const { return m_Shape; }
    const PhysicMaterialReference& GetMaterial() const { return m_Material; }
    // A material on a collider without material support is reported and applied anyway.
    void SetMaterial(const PhysicMaterialReference& material);
    float GetContactOffset() const { return m_ContactOffset; }
    // Ignored without a shape; a value not above 0 is reported and changes nothing.
    void SetContactOffset(float offset);
    // Rewrites the layer in word 0 and the identity of both filter data.
    void UpdateFilterData();
    void SetIgnoreCollision(Collider& other, bool ignore);
    bool IgnoresCollisionWith(const Collider& other) const;
    // The point of the world box nearest position and its squared distance.
    void ClosestPointOnBounds(const Vector3f& position, Vector3f& outPoint, float& outSqrDistance);

    // Helpers for subclasses with a centre offset.
    void GetGlobalPoseWithCenter(Transform& transform, const Vector3f& center, Matrix4x4f& out);
    void UpdateStaticActorPoseWithCenter(const Vector3f& center);

    // The collider's address as the two filter words (low, high) and back.
    static void SplitPointerToWords(const Collider* collider, std::uint32_t& low, std::uint32_t& high);
    static Collider* JoinWordsToPointer(std::uint32_t low, std::uint32_t high);
    // The pair flags for a supported-message mask (0 when no collision message is handled).
    static std::uint32_t PairFlagsForMessageMask(std::uint32_t mask);

    MOXEL_DECLARE_OBJECT_SERIALIZE();

protected:
    // Creates the shape for geometry on a new static actor of the collider's own.
    void FinalizeCreate(const physx::PxGeometry& geometry);
    Transform* GetOwnTransform() const;

    physx::PxShape* m_Shape;

private:
    void CreateShape(const physx::PxGeometry& geometry, physx::PxRigidActor& actor);
    physx::PxMaterial* GetPxMaterialOrDefault() const;
    void ApplyTriggerRule(physx::PxShapeFlags& flags) const;

    PhysicMaterialReference m_Material;
    bool m_IsTrigger;
    bool m_Enabled;
    dynamic_array<Collider*> m_IgnoredColliders;
    float m_ContactOffset;
};

// Meta flags of the stored "m_Enabled".
constexpr TransferMetaFlags kColliderEnabledMetaFlags = 0x101;

template <class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (SupportsMaterial())
        transfer.Transfer(m_Material, "m_Material", 0);
    if (SupportsIsTrigger())
        transfer.Transfer(m_IsTrigger, "m_IsTrigger", 0);
    transfer.Transfer(m_Enabled, "m_Enabled", kColliderEnabledMetaFlags);
    transfer.Align();
}
