#pragma once
// Test helper for sprite masks: the renderer fixture with the Sprite body attached and the
// SpriteMask class registered, and masks made on their own game objects.

#include "Runtime/2D/SpriteMask.h"
#include "Runtime/Renderers/Tests/RendererTestFixture.h"

class SpriteMaskTest : public rendertest::RendererTest
{
protected:
    static constexpr ClassID kSpriteClassID = 213;

    void AttachClasses() override { ASSERT_TRUE(RegisterSpriteFactory()); }
    void RegisterTestClasses() override { SpriteMask::RegisterClass(); }
    void DetachClasses() override { AttachCoreClassFactory(kSpriteClassID, nullptr, 0); }

    // A sprite of no texture, for the test to delete.
    static Sprite* MakeSprite()
    {
        return static_cast<Sprite*>(ProduceObject(TypeOf<Sprite>(), 0, kMemBaseObject, kCreateObjectDefault));
    }

    // A sprite mask on a new game object of that name; null when it could not be made.
    SpriteMask* MakeMask(const char* name = "Mask")
    {
        GameObject* go = Make(name, "SpriteMask");
        return go != nullptr ? go->QueryComponent<SpriteMask>() : nullptr;
    }
};
