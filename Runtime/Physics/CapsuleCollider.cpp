#include "Runtime/Physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Renderers/RendererBounds.h"
#include "Runtime/Math/MathTypesTransfer.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

using namespace physx;

TypeInfo CapsuleCollider::s_TypeInfo;

namespace
{
constexpr float kMinimumSize = 0.00001f;
constexpr float kSqrtHalf = 0.70710677f;
constexpr TransferMetaFlags kVectorMetaFlags = 0x200000;

float ScaleComponent(const Vector3f& s, int axis)
{
    return axis == 0 ? s.x : (axis == 1 ? s.y : s.z);
}
} // namespace

CapsuleCollider::CapsuleCollider(MemLabelIdentifier label)
    : Collider(label), m_Radius(0.5f), m_Height(1.0f), m_Direction(1), m_Center(0, 0, 0)
{
}

void CapsuleCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f(0, 0, 0);
}

ScaledCapsuleSize CapsuleCollider::GetScaledDimensionsWithExtraScale(const Vector3f& extraScale)
{
    Transform* transform = GetOwnTransform();
    Vector3f s = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
    s = Vector3f(s.x * extraScale.x, s.y * extraScale.y, s.z * extraScale.z);
    // A direction outside 0..2 lies along X here too, as the direction rotation has it; taking it
    // modulo 3 would read a negative index.
    const int d = m_Direction >= 0 && m_Direction <= 2 ? m_Direction : 0;
    const int a = (d + 1) % 3;
    const int b = (d + 2) % 3;
    float h = std::fabs(m_Height * ScaleComponent(s, d));
    if (h < kMinimumSize)
        h = kMinimumSize;
    const float r = std::max(std::fabs(ScaleComponent(s, a)), std::fabs(ScaleComponent(s, b))) * m_Radius;
    ScaledCapsuleSize size;
    size.radius = r < kMinimumSize ? kMinimumSize : r;
    size.cylinderLength = h - 2.0f * r;
    if (size.cylinderLength < kMinimumSize)
        size.cylinderLength = kMinimumSize;
    return size;
}

ScaledCapsuleSize CapsuleCollider::GetScaledDimensions()
{
    return GetScaledDimensionsWithExtraScale(Vector3f(1, 1, 1));
}

Quaternionf CapsuleCollider::GetDirectionRotation() const
{
    if (m_Direction == 1)
        return Quaternionf(0, 0, -kSqrtHalf, kSqrtHalf);
    if (m_Direction == 2)
        return Quaternionf(0, kSqrtHalf, 0, kSqrtHalf);
    return Quaternionf(0, 0, 0, 1);
}

Vector3f CapsuleCollider::GetWorldCenter()
{
    Transform* transform = GetOwnTransform();
    return transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
}

void CapsuleCollider::GetGlobalPose(Transform& transform, Matrix4x4f& out)
{
    out.SetTR(transform.TransformPoint(m_Center), transform.GetRotation() * GetDirectionRotation());
}

Matrix4x4f CapsuleCollider::GetWorldPoseMatrix()
{
    Matrix4x4f pose;
    pose.SetIdentity();
    if (Transform* transform = GetOwnTransform())
        GetGlobalPose(*transform, pose);
    return pose;
}

void CapsuleCollider::UpdateStaticActorPose()
{
    Transform* transform = GetOwnTransform();
    if (m_Shape == nullptr || transform == nullptr)
        return;
    const PxTransform pose(ToPx(transform->TransformPoint(m_Center)),
                           ToPx(transform->GetRotation() * GetDirectionRotation()));
    m_Shape->getActor()->setGlobalPose(pose, true);
}

void CapsuleCollider::Create()
{
    if (m_Shape != nullptr)
        Cleanup();
    const ScaledCapsuleSize size = GetScaledDimensions();
    FinalizeCreate(PxCapsuleGeometry(size.radius, size.cylinderLength * 0.5f));
}

void CapsuleCollider::ScaleChanged()
{
    const ScaledCapsuleSize size = GetScaledDimensions();
    PxCapsuleGeometry capsule(0.0f, 0.0f);
    m_Shape->getCapsuleGeometry(capsule);
    capsule.radius = size.radius;
    capsule.halfHeight = size.cylinderLength * 0.5f;
    m_Shape->setGeometry(capsule);
}

void CapsuleCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (m_Shape != nullptr)
        ScaleChanged();
}

void CapsuleCollider::SetHeight(float height)
{
    m_Height = height;
    if (m_Shape == nullptr)
        return;
    // The radius does not depend on the height: only the straight part changes.
    const ScaledCapsuleSize size = GetScaledDimensions();
    PxCapsuleGeometry capsule(0.0f, 0.0f);
    m_Shape->getCapsuleGeometry(capsule);
    capsule.halfHeight = size.cylinderLength * 0.5f;
    m_Shape->setGeometry(capsule);
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(kColliderCenterChange);
}

void CapsuleCollider::SetDirection(int direction)
{
    m_Direction = direction;
    TransformChanged(kColliderOwnChange);
}

void CapsuleCollider::ResetFromOwner()
{
    Super::ResetFromOwner();
    AABB bounds;
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && GetRendererBoundsInLocalSpace(*go, bounds))
    {
        SetRadius(std::max(bounds.m_Extent.x, bounds.m_Extent.z));
        SetHeight(2.0f * bounds.m_Extent.y);
        SetCenter(bounds.m_Center);
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(1.0f);
        SetCenter(Vector3f(0, 0, 0));
    }
    // The fitted capsule always stands along Y.
    SetDirection(1);
}

void CapsuleCollider::AwakeFromLoad(int awakeMode)
{
    if (m_Shape != nullptr)
    {
        SetRadius(m_Radius);
        SetHeight(m_Height);
        SetCenter(m_Center);
        SetDirection(m_Direction);
    }
    Super::AwakeFromLoad(awakeMode);
}

template <class TransferFunction>
void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        return;
    transfer.Align();
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.Transfer(m_Center, "m_Center", kVectorMetaFlags);
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(CapsuleCollider)
