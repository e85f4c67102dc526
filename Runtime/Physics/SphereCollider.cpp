#include "Runtime/Physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Renderers/RendererBounds.h"
#include "Runtime/Math/MathTypesTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

using namespace physx;

TypeInfo SphereCollider::s_TypeInfo;

namespace
{
// The float nearest 1e-5: the smallest radius handed to the kit.
constexpr float kMinimumRadius = 0.00001f;
constexpr TransferMetaFlags kVectorMetaFlags = 0x200000;
} // namespace

SphereCollider::SphereCollider(MemLabelIdentifier label) : Collider(label), m_Radius(0.5f), m_Center(0, 0, 0)
{
}

void SphereCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f(0, 0, 0);
}

float SphereCollider::GetScaledRadiusWithScale(const Vector3f& extraScale)
{
    Transform* transform = GetOwnTransform();
    Vector3f s = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
    s = Vector3f(s.x * extraScale.x, s.y * extraScale.y, s.z * extraScale.z);
    float r = std::fabs(m_Radius * std::max(std::max(std::fabs(s.x), std::fabs(s.y)), std::fabs(s.z)));
    // A radius that is not a number would reach the kit as an invalid sphere; it gets the floor too.
    if (!(r >= kMinimumRadius))
        r = kMinimumRadius;
    return r;
}

float SphereCollider::GetScaledRadius()
{
    return GetScaledRadiusWithScale(Vector3f(1, 1, 1));
}

Vector3f SphereCollider::GetWorldCenter()
{
    Transform* transform = GetOwnTransform();
    return transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
}

void SphereCollider::WriteGeometry()
{
    PxSphereGeometry sphere;
    if (!m_Shape->getSphereGeometry(sphere))
        return;
    sphere.radius = GetScaledRadius();
    m_Shape->setGeometry(sphere);
}

void SphereCollider::Create()
{
    if (m_Shape != nullptr)
        Cleanup();
    FinalizeCreate(PxSphereGeometry(GetScaledRadius()));
}

void SphereCollider::ScaleChanged()
{
    if (m_Shape != nullptr)
        WriteGeometry();
}

void SphereCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (m_Shape != nullptr)
        WriteGeometry();
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(kColliderCenterChange);
}

void SphereCollider::GetGlobalPose(Transform& transform, Matrix4x4f& out)
{
    GetGlobalPoseWithCenter(transform, m_Center, out);
}

void SphereCollider::UpdateStaticActorPose()
{
    UpdateStaticActorPoseWithCenter(m_Center);
}

AABB SphereCollider::GetBounds()
{
    if (m_Shape == nullptr)
        return Super::GetBounds();
    const float r = GetScaledRadius();
    return AABB(GetWorldCenter(), Vector3f(r, r, r));
}

void SphereCollider::AwakeFromLoad(int awakeMode)
{
    if (m_Shape != nullptr)
    {
        WriteGeometry();
        TransformChanged(kColliderCenterChange);
    }
    Super::AwakeFromLoad(awakeMode);
}

void SphereCollider::ResetFromOwner()
{
    Super::ResetFromOwner();
    AABB bounds;
    float radius = 0.5f;
    Vector3f center(0, 0, 0);
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && GetRendererBoundsInLocalSpace(*go, bounds))
    {
        // The largest half size: the sphere reaches the box's widest faces, not its corners.
        radius = std::max(std::max(bounds.m_Extent.x, bounds.m_Extent.y), bounds.m_Extent.z);
        center = bounds.m_Center;
    }
    if (radius != m_Radius)
    {
        m_Radius = radius;
        if (m_Shape != nullptr)
            WriteGeometry();
    }
    if (!(center == m_Center))
    {
        m_Center = center;
        if (m_Shape != nullptr)
            TransformChanged(kColliderCenterChange);
    }
}

template <class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        return;
    transfer.SetVersion(2);
    transfer.Align();
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Center, "m_Center", kVectorMetaFlags);
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(SphereCollider)
