// Sprite masks follow their transforms: the renderers' update before culling runs the masks'
// transform job over the transforms that changed since the last update.

#include <gtest/gtest.h>

#include "Runtime/2D/Tests/SpriteMaskTestFixture.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Renderers/RendererUpdateManager.h"

using rendertest::MatricesEqual;
using rendertest::NearBox;

namespace
{
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

} // namespace

class SpriteMaskTransformTest : public SpriteMaskTest
{
protected:
    // The renderers' update, as the player loop runs it before culling.
    static void UpdateRenderers()
    {
        PlayerLoopFunction step = GetPlayerLoopCallbacks().UpdateAllRenderers;
        ASSERT_NE(step, nullptr);
        step();
    }

    // Runs the job itself once over the mask's transform, as part of update stamp.
    static void RunJob(SpriteMask& mask, std::int32_t stamp)
    {
        const TransformAccess access = TransformOf(mask.GetGameObject()).GetTransformAccess();
        SpriteMask::UpdateTransformsJob(RendererJobData{nullptr, stamp}, &access, 1);
    }
};

TEST_F(SpriteMaskTransformTest, AMaskUnderAScaledParentGetsItsWorldMatrixFromTheUpdate)
{
    GameObject* parent = Make("Parent");
    SpriteMask* mask = MakeMask();
    ASSERT_TRUE(parent != nullptr && mask != nullptr);
    TransformOf(*parent).SetLocalPosition(Vector3f(0, 3, 0));
    TransformOf(*parent).SetLocalScale(Vector3f(2, 2, 2));
    Transform& own = TransformOf(mask->GetGameObject());
    ASSERT_TRUE(own.SetParent(&TransformOf(*parent), Transform::kLocalPositionStays));
    own.SetLocalPosition(Vector3f(1, 0, 0));
    EXPECT_EQ(mask->GetLastUpdateStamp(), -1);

    UpdateRenderers();
    const std::int32_t stamp = GetRendererUpdateManager().GetUpdateStamp();
    EXPECT_EQ(mask->GetLastUpdateStamp(), stamp);
    Matrix4x4f expected;
    expected.SetTRS(Vector3f(2, 3, 0), Quaternionf(0, 0, 0, 1), Vector3f(2, 2, 2));
    EXPECT_TRUE(MatricesEqual(mask->GetStoredTransformInfo().worldMatrix, expected));
    EXPECT_TRUE(MatricesEqual(mask->GetStoredTransformInfo().prevWorldMatrix, expected))
        << "never updated before: the previous matrix is the new one";
    EXPECT_NE(mask->GetStoredTransformInfo().transformType, 0u);
    EXPECT_EQ(mask->GetStoredTransformInfo().worldAABB.m_Center.x, 2.0f);

    // Nothing moved: the next update leaves the mask as it was.
    UpdateRenderers();
    EXPECT_EQ(mask->GetLastUpdateStamp(), stamp);

    // Moved: the previous matrix is the one the last update stored.
    own.SetLocalPosition(Vector3f(2, 0, 0));
    UpdateRenderers();
    EXPECT_EQ(mask->GetLastUpdateStamp(), stamp + 2) << "one update per call, the quiet one too";
    EXPECT_TRUE(MatricesEqual(mask->GetStoredTransformInfo().prevWorldMatrix, expected));
    EXPECT_EQ(mask->GetStoredTransformInfo().worldMatrix[12], 4.0f);
}

TEST_F(SpriteMaskTransformTest, ASecondChangeInOneUpdateKeepsThePreviousMatrixOfTheFirst)
{
    SpriteMask* mask = MakeMask();
    ASSERT_NE(mask, nullptr);
    Transform& own = TransformOf(mask->GetGameObject());
    own.SetLocalPosition(Vector3f(1, 0, 0));
    RunJob(*mask, 40);
    own.SetLocalPosition(Vector3f(2, 0, 0));
    RunJob(*mask, 41);
    EXPECT_TRUE(MatricesEqual(mask->GetStoredTransformInfo().prevWorldMatrix, Translation(1, 0, 0)));
    own.SetLocalPosition(Vector3f(3, 0, 0));
    RunJob(*mask, 41);
    EXPECT_TRUE(MatricesEqual(mask->GetStoredTransformInfo().prevWorldMatrix, Translation(1, 0, 0)))
        << "the same update: the previous matrix stays";
    EXPECT_TRUE(MatricesEqual(mask->GetStoredTransformInfo().worldMatrix, Translation(3, 0, 0)));
    EXPECT_EQ(mask->GetLastUpdateStamp(), 41);
}

TEST_F(SpriteMaskTransformTest, ATransformWhoseMaskIsGoneIsPassedOverAndTheBatchGoesOn)
{
    SpriteMask* gone = MakeMask("Gone");
    SpriteMask* kept = MakeMask("Kept");
    ASSERT_TRUE(gone != nullptr && kept != nullptr);
    GameObject& goneObject = gone->GetGameObject();
    const TransformAccess batch[] = {TransformOf(goneObject).GetTransformAccess(),
                                     TransformOf(kept->GetGameObject()).GetTransformAccess()};
    DestroyObjectChecked(gone, false);
    ASSERT_EQ(goneObject.QueryComponent<SpriteMask>(), nullptr);
    TransformOf(kept->GetGameObject()).SetLocalPosition(Vector3f(5, 0, 0));
    SpriteMask::UpdateTransformsJob(RendererJobData{nullptr, 7}, batch, 2);
    EXPECT_EQ(kept->GetLastUpdateStamp(), 7);
    EXPECT_TRUE(MatricesEqual(kept->GetStoredTransformInfo().worldMatrix, Translation(5, 0, 0)));
}

TEST_F(SpriteMaskTransformTest, TheRenderersStepIsInTheLoopWhileTheRendererClassIsUp)
{
    EXPECT_NE(GetPlayerLoopCallbacks().UpdateAllRenderers, nullptr);
    EXPECT_GE(GetRendererUpdateManager().GetSystemIndex(kRendererTypeSpriteMask), 0);
    EXPECT_EQ(GetRendererUpdateManager().GetSystemIndex(kRendererTypeMesh), -1) << "not registered here";
}

// With the renderer scene up, masks hold scene nodes and their updates keep their bounds entries.
class SpriteMaskSceneTest : public SpriteMaskTransformTest
{
protected:
    void SetUp() override
    {
        CreateRendererScene();
        SpriteMaskTransformTest::SetUp();
    }

    void TearDown() override
    {
        SpriteMaskTransformTest::TearDown();
        DestroyRendererScene();
    }

    static const AABB& SceneBoundsOf(const Renderer& renderer)
    {
        return GetRendererScene()->GetBoundsArray()[renderer.GetSceneHandle()];
    }
};

TEST_F(SpriteMaskSceneTest, AMaskJoiningTheSceneIsBroughtUpToDateByItsJobAndItsUpdatesWriteItsEntry)
{
    GameObject* go = Make("Mask");
    ASSERT_NE(go, nullptr);
    TransformOf(*go).SetLocalPosition(Vector3f(4, 0, 0));
    UpdateRenderers();
    const std::int32_t stamp = GetRendererUpdateManager().GetUpdateStamp();
    auto* mask = static_cast<SpriteMask*>(AddComponent(*go, "SpriteMask", nullptr));
    ASSERT_NE(mask, nullptr);
    ASSERT_GE(mask->GetSceneHandle(), 0);
    EXPECT_EQ(mask->GetLastUpdateStamp(), stamp) << "the join ran the type's job in the current update";
    EXPECT_TRUE(MatricesEqual(mask->GetStoredTransformInfo().worldMatrix, Translation(4, 0, 0)));
    EXPECT_TRUE(NearBox(AABB(Vector3f(4, 0, 0), Vector3f(0, 0, 0)), SceneBoundsOf(*mask)));

    // A second mask joins after it and the first one's entry follows its moves.
    SpriteMask* other = MakeMask("Other");
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other->GetSceneHandle(), mask->GetSceneHandle());
    TransformOf(*go).SetLocalPosition(Vector3f(-2, 1, 0));
    UpdateRenderers();
    EXPECT_TRUE(NearBox(AABB(Vector3f(-2, 1, 0), Vector3f(0, 0, 0)), SceneBoundsOf(*mask)));
    EXPECT_TRUE(NearBox(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), SceneBoundsOf(*other)))
        << "only the changed mask's entry is written";
}

TEST_F(SpriteMaskSceneTest, AMaskOutsideTheSceneWritesNoEntry)
{
    SpriteMask* inside = MakeMask("Inside");
    SpriteMask* outside = MakeMask("Outside");
    ASSERT_TRUE(inside != nullptr && outside != nullptr);
    outside->SetEnabled(false);
    ASSERT_EQ(outside->GetSceneHandle(), -1);
    ASSERT_EQ(GetRendererScene()->GetNodeCount(), 1);
    TransformOf(outside->GetGameObject()).SetLocalPosition(Vector3f(9, 9, 9));
    const TransformAccess access = TransformOf(outside->GetGameObject()).GetTransformAccess();
    SpriteMask::UpdateTransformsJob(RendererJobData{GetRendererScene()->GetBoundsArray(), 50}, &access, 1);
    EXPECT_EQ(outside->GetLastUpdateStamp(), 50) << "the mask itself is updated";
    EXPECT_TRUE(NearBox(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), SceneBoundsOf(*inside)))
        << "but no scene entry, not even one at -1";
}

TEST_F(SpriteMaskSceneTest, AMaskThatStopsMovingHasItsWorldMatrixAsThePreviousOneAfterTheNextUpdate)
{
    SpriteMask* mask = MakeMask("Mask");
    SpriteMask* still = MakeMask("Still");
    ASSERT_TRUE(mask != nullptr && still != nullptr);
    UpdateRenderers();
    Transform& transform = TransformOf(mask->GetGameObject());
    transform.SetLocalPosition(Vector3f(1, 0, 0));
    UpdateRenderers();
    transform.SetLocalPosition(Vector3f(3, 0, 0));
    UpdateRenderers();
    EXPECT_TRUE(MatricesEqual(mask->GetStoredTransformInfo().prevWorldMatrix, Translation(1, 0, 0)))
        << "moving: the previous matrix is the last update's";
    EXPECT_TRUE(MatricesEqual(mask->GetStoredTransformInfo().worldMatrix, Translation(3, 0, 0)));

    // No move in this update: there is no motion left between the two matrices.
    UpdateRenderers();
    EXPECT_TRUE(MatricesEqual(mask->GetStoredTransformInfo().prevWorldMatrix, Translation(3, 0, 0)));
    EXPECT_TRUE(MatricesEqual(still->GetStoredTransformInfo().prevWorldMatrix, Translation(0, 0, 0)));

    // Moving again starts from there.
    transform.SetLocalPosition(Vector3f(4, 0, 0));
    UpdateRenderers();
    EXPECT_TRUE(MatricesEqual(mask->GetStoredTransformInfo().prevWorldMatrix, Translation(3, 0, 0)));
    EXPECT_TRUE(MatricesEqual(mask->GetStoredTransformInfo().worldMatrix, Translation(4, 0, 0)));
}
