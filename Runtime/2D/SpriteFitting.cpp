#include "Runtime/2D/SpriteFitting.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/RectTransform.h"

namespace
{
const Sprite* FindSprite(InstanceID sprite)
{
    return static_cast<const Sprite*>(InstanceIDToObjectOfType(sprite, TypeOf<Sprite>()));
}

bool FindRendererSprite(GameObject& go, InstanceID& sprite)
{
    auto* renderer = static_cast<SpriteRenderer*>(go.FindComponentOfType(TypeOf<SpriteRenderer>()));
    if (renderer == nullptr)
        return false;
    sprite = renderer->GetSpriteInstanceID();
    return true;
}

bool GetSpriteSize(InstanceID sprite, Vector2f& size)
{
    const Sprite* found = FindSprite(sprite);
    if (found == nullptr)
        return false;
    size = Vector2f(found->GetRect().width / found->GetPixelsToUnits(),
                    found->GetRect().height / found->GetPixelsToUnits());
    return true;
}

bool GetSpriteBoundsMin(InstanceID sprite, Vector2f& corner)
{
    const Sprite* found = FindSprite(sprite);
    if (found == nullptr)
        return false;
    const AABB bounds = found->GetBounds(Vector2f(0.0f, 0.0f), false, false);
    corner = Vector2f(bounds.m_Center.x - bounds.m_Extent.x, bounds.m_Center.y - bounds.m_Extent.y);
    return true;
}

const RectTransformSpriteQueries kSpriteQueries = {&FindRendererSprite, &GetSpriteSize, &GetSpriteBoundsMin};
} // namespace

void InstallRectTransformSpriteQueries()
{
    SetRectTransformSpriteQueries(&kSpriteQueries);
}

void UninstallRectTransformSpriteQueries()
{
    SetRectTransformSpriteQueries(nullptr);
}
