#include "Runtime/Physics/BoxCollider.h"

#include <cfloat>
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

TypeInfo BoxCollider::s_TypeInfo;

namespace
{
constexpr TransferMetaFlags kVectorMetaFlags = 0x200000;

// The kit takes no negative, zero or undefined extent.
float PositiveExtent(float h)
{
    const float a = std::fabs(h);
    return a > FLT_EPSILON ? a : FLT_EPSILON;
}
} // namespace

BoxCollider::BoxCollider(MemLabelIdentifier label) : Collider(label), m_Center(0, 0, 0), m_Size(1, 1, 1) {}

void BoxCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0, 0, 0);
    m_Size = Vector3f(1, 1, 1);
}

Vector3f BoxCollider::GetScaledHalfExtentsWithScale(const Vector3f& extraScale)
{
    Transform* transform = GetOwnTransform();
    const Vector3f s = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
    return Vector3f(PositiveExtent(0.5f * s.x * extraScale.x * m_Size.x),
                    PositiveExtent(0.5f * s.y * extraScale.y * m_Size.y),
                    PositiveExtent(0.5f * s.z * extraScale.z * m_Size.z));
}

Vector3f BoxCollider::GetScaledHalfExtents()
{
    return GetScaledHalfExtentsWithScale(Vector3f(1, 1, 1));
}

Vector3f BoxCollider::GetWorldCenter()
{
    Transform* transform = GetOwnTransform();
    return transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
}

void BoxCollider::WriteGeometry()
{
    PxBoxGeometry box;
    if (!m_Shape->getBoxGeometry(box))
        return;
    const Vector3f half = GetScaledHalfExtents();
    box.halfExtents = PxVec3(half.x, half.y, half.z);
    m_Shape->setGeometry(box);
}

void BoxCollider::Create()
{
    if (m_Shape != nullptr)
        Cleanup();
    const Vector3f half = GetScaledHalfExtents();
    FinalizeCreate(PxBoxGeometry(PxVec3(half.x, half.y, half.z)));
}

void BoxCollider::ScaleChanged()
{
    if (m_Shape != nullptr)
        WriteGeometry();
}

void BoxCollider::SetSize(const Vector3f& size)
{
    m_Size = size;
    if (m_Shape != nullptr)
        WriteGeometry();
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(kColliderCenterChange);
}

void BoxCollider::GetGlobalPose(Transform& transform, Matrix4x4f& out)
{
    GetGlobalPoseWithCenter(transform, m_Center, out);
}

void BoxCollider::UpdateStaticActorPose()
{
    UpdateStaticActorPoseWithCenter(m_Center);
}

void BoxCollider::AwakeFromLoad(int awakeMode)
{
    if (m_Shape != nullptr)
    {
        SetSize(m_Size);
        TransformChanged(kColliderCenterChange);
    }
    Super::AwakeFromLoad(awakeMode);
}

void BoxCollider::ResetFromOwner()
{
    Super::ResetFromOwner();
    AABB bounds;
    GameObject* go = GetGameObjectPtr();
    const bool fitted = go != nullptr && GetRendererBoundsInLocalSpace(*go, bounds);
    SetSize(fitted ? bounds.m_Extent * 2.0f : Vector3f(1, 1, 1));
    const Vector3f center = fitted ? bounds.m_Center : Vector3f(0, 0, 0);
    if (!(center == m_Center))
    {
        m_Center = center;
        if (m_Shape != nullptr)
            TransformChanged(kColliderCenterChange);
    }
}

template <class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        return;
    transfer.SetVersion(2);
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
    {
        if (!transfer.IsCurrentVersion())
        {
            // Older data stored the half size.
            Vector3f extents = m_Size * 0.5f;
            transfer.Transfer(extents, "m_Extents", kVectorMetaFlags);
            if (transfer.DidReadLastField())
                m_Size = extents * 2.0f;
        }
        else
            transfer.Transfer(m_Size, "m_Size", kVectorMetaFlags);
    }
    else
        transfer.Transfer(m_Size, "m_Size", kVectorMetaFlags);
    transfer.Transfer(m_Center, "m_Center", kVectorMetaFlags);
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(BoxCollider)
