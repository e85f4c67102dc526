#pragma once
// What other subsystems read to fit a rectangle to a sprite: the sprite itself (Sprite.h) and a
// sprite renderer's sprite reference. The sprite renderer is a Renderer like its class record says
// (code that finds renderers on a game object treats it as one); only its sprite reference lives
// here so far, drawing comes with the rest of the class. It attaches to its core class record
// (SpriteRenderer 212) with AttachCoreClassFactory. Main thread only.

#include "Runtime/2D/Sprite.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Renderers/Renderer.h"

class SpriteRenderer : public Renderer
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(SpriteRenderer, Renderer, 212)

    explicit SpriteRenderer(MemLabelIdentifier label) : Renderer(kRendererTypeSprite, label) {}

    // The sprite's instance ID; 0 when none is set.
    InstanceID GetSpriteInstanceID() const { return m_Sprite; }
    void SetSpriteInstanceID(InstanceID sprite) { m_Sprite = sprite; }

private:
    InstanceID m_Sprite = 0;
};

// Gives RectTransform the sprite renderer's sprite and the sprite's size and bounds, so that a
// rectangle on a sprite's game object fits itself to the sprite; installed with the sprite class
// at start-up, uninstalled with it.
void InstallRectTransformSpriteQueries();
void UninstallRectTransformSpriteQueries();
