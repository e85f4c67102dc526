#pragma once
// What other subsystems read to fit a rectangle to a sprite: the sprite itself (Sprite.h) and a
// sprite renderer's sprite reference. Only that reference lives here; drawing comes with the
// renderer class. The renderer attaches to its core class record (SpriteRenderer 212) with
// AttachCoreClassFactory. Main thread only.

#include "Runtime/2D/Sprite.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Component.h"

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
