#include "Runtime/2D/Sprite.h"
#include "Runtime/Geometry/Polygon2D.h"

void Polygon2D::GenerateFromSprite(const Sprite* sprite, Vector2f offset, std::uint8_t alphaTolerance,
                                   bool holeDetection, float detail)
{
    ReleaseAll();
    if (sprite == nullptr)
        return;
    const SpritePaths& shape = sprite->GetPhysicsShape();
    if (!shape.empty())
    {
        SetPathCount(static_cast<int>(shape.size()));
        for (size_t i = 0; i < shape.size() && i < m_Paths.size(); ++i)
            CopyPath(m_Paths[i], shape[i]);
    }
    else
    {
        SpritePaths traced(kMemTempAlloc);
        sprite->GenerateOutline(alphaTolerance, holeDetection, traced, 0, detail);
        SetPathCount(static_cast<int>(traced.size()));
        for (size_t i = 0; i < traced.size() && i < m_Paths.size(); ++i)
            CopyPath(m_Paths[i], traced[i]);
    }
    // Compared as floats, so -0 counts as 0 too.
    if (offset.x == 0.0f && offset.y == 0.0f)
        return;
    for (Path& path : m_Paths)
    {
        for (Vector2f& point : path)
            point = Vector2f(point.x + offset.x, point.y + offset.y);
    }
}
