#pragma once
// Sprite (ClassID 213): a rectangle of a texture turned into a drawable 2-D piece: where the
// rectangle lies in its texture (pixels), its pivot, pixels per world unit, nine-slice border, the
// outline growth, the polygon flag, its own physics outline and its render data. Sprites are
// assets read from files; their outline for 2-D colliders is traced from the texture's alpha by
// GenerateOutline when no physics outline is stored. The body attaches to the core record of
// ClassID 213 (RegisterSpriteFactory). Main thread only.

#include <algorithm>
#include <cstdint>

#include "Runtime/2D/SpriteRenderData.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/GUID.h"

// Closed outline paths, each a list of points.
using SpritePath = dynamic_array<Vector2f>;
using SpritePaths = dynamic_array<SpritePath>;

// The key under which an atlas stores a sprite's packed render data; stored as a "pair".
struct SpriteRenderDataKey
{
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    GUID first;
    std::int64_t second = 0;
};

class Sprite : public NamedObject
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(Sprite, NamedObject, 213)

    explicit Sprite(MemLabelIdentifier label);
    ~Sprite() override = default;

    const Rectf& GetRect() const { return m_Rect; }
    // Setting the rectangle or the pivot keeps the pivot's offset from the rectangle's centre.
    void SetRect(const Rectf& rect);
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    void SetPixelsToUnits(float pixelsToUnits) { m_PixelsToUnits = pixelsToUnits; }
    // The point of the rectangle, as a fraction of its size, at the sprite's origin.
    const Vector2f& GetPivot() const { return m_Pivot; }
    void SetPivot(const Vector2f& pivot);
    // The pivot relative to the rectangle's centre, in pixels.
    const Vector2f& GetOffset() const { return m_Offset; }
    const Vector4f& GetBorder() const { return m_Border; }
    void SetBorder(const Vector4f& border) { m_Border = border; }
    std::uint32_t GetExtrude() const { return m_Extrude; }
    void SetExtrude(std::uint32_t extrude) { m_Extrude = extrude; }
    bool IsPolygon() const { return m_IsPolygon; }
    void SetIsPolygon(bool isPolygon) { m_IsPolygon = isPolygon; }
    InstanceID GetSpriteAtlas() const { return m_SpriteAtlas.GetInstanceID(); }
    const SpriteRenderDataKey& GetRenderDataKey() const { return m_RenderDataKey; }
    const dynamic_array<core::string>& GetAtlasTags() const { return m_AtlasTags; }

    SpriteRenderData& GetRenderData() { return m_RD; }
    const SpriteRenderData& GetRenderData() const { return m_RD; }

    // The sprite's own physics outline in world units relative to the pivot; empty when the
    // outline is to be traced.
    SpritePaths& GetPhysicsShape() { return m_PhysicsShape; }
    const SpritePaths& GetPhysicsShape() const { return m_PhysicsShape; }

    // The quad's box in world units, moved by offset and mirrored by the flips; z spans +-0.1.
    AABB GetBounds(const Vector2f& offset, bool flipX, bool flipY) const;

    // Closed outline paths of the sprite in world units relative to the pivot. A polygon sprite
    // gives the one boundary path of its mesh; any other sprite traces the alpha of its texture
    // rectangle (pixels with alpha above alphaTolerance; holes kept with holeDetection) unless out
    // already holds paths, which are then only scaled. A negative extrude means the sprite's own.
    // No texture gives no path; unreadable pixels are reported and give no path.
    void GenerateOutline(std::uint8_t alphaTolerance, bool holeDetection, SpritePaths& out, int extrude,
                         float detail) const;

    MOXEL_DECLARE_OBJECT_SERIALIZE();

private:
    void UpdateOffset();

    Rectf m_Rect;
    Vector2f m_Offset{0.0f, 0.0f};
    Vector4f m_Border{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f m_Pivot{0.0f, 0.0f};
    SpriteRenderData m_RD;
    float m_PixelsToUnits = 100.0f;
    std::uint32_t m_Extrude = 0;
    bool m_IsPolygon = false;
    SpriteRenderDataKey m_RenderDataKey;
    dynamic_array<core::string> m_AtlasTags;
    PPtr<Object> m_SpriteAtlas;
    SpritePaths m_PhysicsShape;
};

// Inline: the rectangle fitting of the object model reads it without linking the sprite library.
inline AABB Sprite::GetBounds(const Vector2f& offset, bool flipX, bool flipY) const
{
    const float p = m_PixelsToUnits;
    const float halfWidth = (m_Rect.width / p) * 0.5f;
    const float halfHeight = (m_Rect.height / p) * 0.5f;
    float left = -halfWidth - m_Offset.x / p + offset.x;
    float right = halfWidth - m_Offset.x / p + offset.x;
    float bottom = -halfHeight - m_Offset.y / p + offset.y;
    float top = halfHeight - m_Offset.y / p + offset.y;
    if (flipX)
    {
        const float oldLeft = left;
        left = -right;
        right = -oldLeft;
    }
    if (flipY)
    {
        const float oldBottom = bottom;
        bottom = -top;
        top = -oldBottom;
    }
    const float minX = std::min(left, right);
    const float maxX = std::max(left, right);
    const float minY = std::min(bottom, top);
    const float maxY = std::max(bottom, top);
    return AABB(Vector3f((minX + maxX) * 0.5f, (minY + maxY) * 0.5f, 0.0f),
                Vector3f((maxX - minX) * 0.5f, (maxY - minY) * 0.5f, 0.1f));
}

// Attaches the factory (alignment 16, the requested label) to the record of ClassID 213.
bool RegisterSpriteFactory();
