#pragma once
// CapsuleCollider (ClassID 136): a cylinder closed by two hemispheres, "m_Radius" and total
// "m_Height" (caps included) along the local axis "m_Direction" (0 X, 1 Y, 2 Z), centred at
// "m_Center". The kit capsule lies along its own X axis, so the shape is turned onto the chosen
// axis; its radius and straight length come from the fields and the lossy world scale, each at
// least 1e-5. Setters store without checks and edit a live shape in place. Main thread only.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Physics/Collider.h"

// The capsule's size as the kit needs it: the scaled radius and the length of the straight part.
struct ScaledCapsuleSize
{
    float radius;
    float cylinderLength;
};

class CapsuleCollider : public Collider
{
    MOXEL_DECLARE_OBJECT_CLASS(CapsuleCollider, Collider)

    explicit CapsuleCollider(MemLabelIdentifier label);

    void Reset() override;
    void ResetFromOwner() override;
    void AwakeFromLoad(int awakeMode) override;
    void Create() override;
    void ScaleChanged() override;
    void GetGlobalPose(Transform& transform, Matrix4x4f& out) override;
    void UpdateStaticActorPose() override;

    float GetRadius() const { return m_Radius; }
    float GetHeight() const { return m_Height; }
    int GetDirection() const { return m_Direction; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetRadius(float radius);
    void SetHeight(float height);
    void SetCenter(const Vector3f& center);
    // Any value is stored; one outside 0..2 lays the capsule along X.
    void SetDirection(int direction);

    ScaledCapsuleSize GetScaledDimensions();
    ScaledCapsuleSize GetScaledDimensionsWithExtraScale(const Vector3f& extraScale);
    // Turns the kit's capsule axis (+X) onto the capsule's axis.
    Quaternionf GetDirectionRotation() const;
    Vector3f GetWorldCenter();
    Matrix4x4f GetWorldPoseMatrix();

    MOXEL_DECLARE_OBJECT_SERIALIZE();

private:
    float m_Radius;
    float m_Height;
    int m_Direction;
    Vector3f m_Center;
};
