// The sprite renderer as the renderer-bounds queries see it.

#include "Runtime/2D/SpriteFitting.h"
#include "Runtime/Renderers/RendererBounds.h"
#include "Runtime/Renderers/Tests/RendererTestFixture.h"

using namespace rendertest;

namespace
{
constexpr ClassID kSpriteRendererClassID = 212;

class SpriteRendererBoundsTest : public RendererTest
{
protected:
    void AttachClasses() override
    {
        ASSERT_TRUE(AttachCoreClassFactory(kSpriteRendererClassID, &ProduceClassObject<SpriteRenderer>,
                                           sizeof(SpriteRenderer)));
    }
    void DetachClasses() override { AttachCoreClassFactory(kSpriteRendererClassID, nullptr, 0); }
};
} // namespace

// The sprite renderer's class record derives from Renderer, so the queries take it for one: its
// body must be a Renderer (an empty sprite renderer has no bounds, and reads nothing past itself).
TEST_F(SpriteRendererBoundsTest, ASpriteRendererAnswersAsARenderer)
{
    GameObject* go = Make("Sprite", "SpriteRenderer");
    ASSERT_NE(go, nullptr);
    Component* found = go->FindComponentOfType(TypeOf<Renderer>());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetTypeInfo(), TypeOf<SpriteRenderer>());
    AABB bounds(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    EXPECT_FALSE(TryGetRendererWorldBounds(*go, bounds));
    EXPECT_EQ(bounds.m_Extent.x, 0.0f);
    EXPECT_EQ(static_cast<Renderer*>(found)->GetMaterialCount(), 1);
}
