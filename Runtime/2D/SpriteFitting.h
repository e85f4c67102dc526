#pragma once
// The part of the sprite classes that other subsystems read to fit a rectangle to a sprite: a
// sprite's rectangle in pixels, its pixels per unit and the bounds of its quad, and a sprite
// renderer's sprite reference. Only these fields live here; drawing comes with the renderer classes.
// Both classes attach to their core class records (Sprite 213, SpriteRenderer 212) with
// AttachCoreClassFactory. Main thread only.

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class Sprite : public NamedObject
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(Sprite, NamedObject, 213)

    explicit Sprite(MemLabelIdentifier label) : NamedObject(label) {}

    const Rectf& GetRect() const { return m_Rect; }
    void SetRect(const Rectf& rect) { m_Rect = rect; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    void SetPixelsToUnits(float pixelsToUnits) { m_PixelsToUnits = pixelsToUnits; }
    // The point of the rectangle, as a fraction of its size, at the sprite's origin.
    const Vector2f& GetPivot() const { return m_Pivot; }
    void SetPivot(const Vector2f& pivot) { m_Pivot = pivot; }

    // The quad's box in local units, its centre moved by offset and mirrored by the flips.
    AABB GetBounds(const Vector2f& offset, bool flipX, bool flipY) const
    {
        const float width = m_Rect.width / m_PixelsToUnits;
        const float height = m_Rect.height / m_PixelsToUnits;
        Vector3f center((0.5f - m_Pivot.x) * width + offset.x, (0.5f - m_Pivot.y) * height + offset.y, 0.0f);
        if (flipX)
            center.x = -center.x;
        if (flipY)
            center.y = -center.y;
        return AABB(center, Vector3f(0.5f * width, 0.5f * height, 0.0f));
    }

private:
    Rectf m_Rect;
    float m_PixelsToUnits = 100.0f;
    Vector2f m_Pivot{0.5f, 0.5f};
};

class SpriteRenderer : public Component
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(SpriteRenderer, Component, 212)

    explicit SpriteRenderer(MemLabelIdentifier label) : Component(label) {}

    // The sprite's instance ID; 0 when none is set.
    InstanceID GetSpriteInstanceID() const { return m_Sprite; }
    void SetSpriteInstanceID(InstanceID sprite) { m_Sprite = sprite; }

private:
    InstanceID m_Sprite = 0;
};
