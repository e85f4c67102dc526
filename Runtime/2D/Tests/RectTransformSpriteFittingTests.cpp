// RectTransform fitted to the sprite of a sprite renderer on its game object, through the sprite
// queries the 2-D library installs.

#include "Runtime/2D/SpriteFitting.h"
#include "Runtime/BaseClasses/Tests/RectTransformTestFixture.h"

using namespace recttest;

namespace
{
class RectTransformSpriteFittingTest : public RectTransformTest
{
protected:
    void AttachClasses() override
    {
        ASSERT_TRUE(AttachCoreClassFactory(212, &ProduceClassObject<SpriteRenderer>, sizeof(SpriteRenderer)));
        ASSERT_TRUE(AttachCoreClassFactory(213, &ProduceClassObject<Sprite>, sizeof(Sprite)));
        InstallRectTransformSpriteQueries();
    }
    void DetachClasses() override
    {
        UninstallRectTransformSpriteQueries();
        AttachCoreClassFactory(212, nullptr, 0);
        AttachCoreClassFactory(213, nullptr, 0);
    }
};
} // namespace

TEST_F(RectTransformSpriteFittingTest, FitsTheRectangleToTheSpriteOfASpriteRenderer)
{
    RectTransform* root = Make("root");
    Settle(*root);
    root->ResetFromOwner();
    EXPECT_EQ(root->GetSizeDelta().x, 100.0f) << "no sprite renderer: nothing changes";

    auto* renderer = Produce<SpriteRenderer>();
    root->GetGameObject().AddComponentInternal(renderer);
    root->ResetFromOwner();
    EXPECT_EQ(root->GetSizeDelta().x, 1.0f);
    EXPECT_EQ(root->GetSizeDelta().y, 1.0f);

    auto* sprite = Produce<Sprite>();
    sprite->SetRect(MakeRect(0, 0, 64, 32));
    sprite->SetPixelsToUnits(100);
    sprite->SetPivot(Vector2f(0.25f, 0.75f));
    renderer->SetSpriteInstanceID(sprite->GetInstanceID());
    root->ResetFromOwner();
    EXPECT_FLOAT_EQ(root->GetSizeDelta().x, 0.64f);
    EXPECT_FLOAT_EQ(root->GetSizeDelta().y, 0.32f);
    EXPECT_FLOAT_EQ(root->GetPivot().x, 0.25f);
    EXPECT_FLOAT_EQ(root->GetPivot().y, 0.75f);
    EXPECT_TRUE(SameRect(MakeRect(-0.16f, -0.24f, 0.64f, 0.32f), root->GetRect()));

    // A sprite reference that no longer resolves counts as no sprite.
    DeleteObject(sprite);
    root->ResetFromOwner();
    EXPECT_EQ(root->GetSizeDelta().x, 1.0f);

    root->DidReplaceTransform();
    EXPECT_EQ(root->GetSizeDelta().x, 1.0f) << "the replacement refits after its defaults";
    EXPECT_EQ(root->GetPivot().x, 0.5f);
}
