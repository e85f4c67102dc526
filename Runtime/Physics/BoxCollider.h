#pragma once
// BoxCollider (ClassID 65): a box of full size "m_Size" around "m_Center", both in the game
// object's local space and aligned with its axes. The kit box's half extents are half the size
// times the lossy world scale per axis, made positive and at least the float epsilon. A new
// collider fits itself to the sibling renderer's local bounds. Main thread only.

#include "Runtime/Math/Vector3.h"
#include "Runtime/Physics/Collider.h"

class BoxCollider : public Collider
{
    MOXEL_DECLARE_OBJECT_CLASS(BoxCollider, Collider)

    explicit BoxCollider(MemLabelIdentifier label);

    void Reset() override;
    void ResetFromOwner() override;
    void AwakeFromLoad(int awakeMode) override;
    void Create() override;
    void ScaleChanged() override;
    void GetGlobalPose(Transform& transform, Matrix4x4f& out) override;
    void UpdateStaticActorPose() override;

    const Vector3f& GetSize() const { return m_Size; }
    const Vector3f& GetCenter() const { return m_Center; }
    // Any value is stored; a live shape is resized (or re-posed) even when the value is the same.
    void SetSize(const Vector3f& size);
    void SetCenter(const Vector3f& center);
    Vector3f GetScaledHalfExtents();
    Vector3f GetScaledHalfExtentsWithScale(const Vector3f& extraScale);
    Vector3f GetWorldCenter();

    MOXEL_DECLARE_OBJECT_SERIALIZE();

private:
    void WriteGeometry();

    Vector3f m_Center;
    Vector3f m_Size;
};
