#pragma once
// SphereCollider (ClassID 135): a sphere of radius "m_Radius" around "m_Center", both in the game
// object's local space. The kit sphere's radius is the radius times the largest absolute component
// of the lossy world scale, at least 1e-5, so the shape stays a sphere under any scale. A new
// collider fits itself to the sibling renderer's local bounds. Main thread only.

#include "Runtime/Math/Vector3.h"
#include "Runtime/Physics/Collider.h"

class SphereCollider : public Collider
{
    MOXEL_DECLARE_OBJECT_CLASS(SphereCollider, Collider)

    explicit SphereCollider(MemLabelIdentifier label);

    void Reset() override;
    void ResetFromOwner() override;
    void AwakeFromLoad(int awakeMode) override;
    void Create() override;
    void ScaleChanged() override;
    AABB GetBounds() override;
    void GetGlobalPose(Transform& transform, Matrix4x4f& out) override;
    void UpdateStaticActorPose() override;

    float GetRadius() const { return m_Radius; }
    const Vector3f& GetCenter() const { return m_Center; }
    // Any value is stored; a live shape is resized (or re-posed) even when the value is the same.
    void SetRadius(float radius);
    void SetCenter(const Vector3f& center);
    float GetScaledRadius();
    float GetScaledRadiusWithScale(const Vector3f& extraScale);
    Vector3f GetWorldCenter();

    MOXEL_DECLARE_OBJECT_SERIALIZE();

private:
    void WriteGeometry();

    float m_Radius;
    Vector3f m_Center;
};
