// The renderer scene: renderers enabled on active game objects hold one node each, whose index is
// their scene handle; removal swaps the last node in and re-points its renderer; while the scene is
// locked, additions and removals wait for ApplyPendingNodes.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Renderers/Tests/RendererTestFixture.h"

using rendertest::BoxRenderer;
using rendertest::NearBox;

class RendererSceneTest : public rendertest::RendererTest
{
protected:
    void SetUp() override
    {
        CreateRendererScene();
        RendererTest::SetUp();
    }

    void TearDown() override
    {
        RendererTest::TearDown();
        EXPECT_EQ(Scene().GetNodeCount(), 0) << "every renderer left the scene with its object";
        DestroyRendererScene();
    }

    static RendererScene& Scene() { return *GetRendererScene(); }

    BoxRenderer* MakeBox(const char* name, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* go = Make(name, "BoxRenderer");
        if (go == nullptr)
            return nullptr;
        TransformOf(*go).SetLocalPosition(position);
        auto* box = go->QueryComponent<BoxRenderer>();
        if (box != nullptr)
            box->SetBounds(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
        return box;
    }

    // Every node's renderer knows the node's index, and every renderer listed is in exactly once.
    static ::testing::AssertionResult HandlesConsistent(const std::vector<Renderer*>& inScene)
    {
        const RendererScene& scene = Scene();
        if (scene.GetNodeCount() != static_cast<std::int32_t>(inScene.size()))
            return ::testing::AssertionFailure() << scene.GetNodeCount() << " nodes, " << inScene.size()
                                                 << " renderers expected";
        for (std::int32_t i = 0; i < scene.GetNodeCount(); ++i)
        {
            const BaseRenderer* node = scene.GetNode(i).renderer;
            const auto found = std::find(inScene.begin(), inScene.end(), node);
            if (found == inScene.end())
                return ::testing::AssertionFailure() << "node " << i << " holds an unexpected renderer";
            const Renderer* renderer = *found;
            if (renderer->GetSceneHandle() != i)
                return ::testing::AssertionFailure()
                       << "node " << i << "'s renderer has handle " << renderer->GetSceneHandle();
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(RendererSceneTest, AnEnabledRendererOnAnActiveObjectHoldsOneNodeWithItsBoundsAndLayer)
{
    GameObject* go = Make("Box");
    ASSERT_NE(go, nullptr);
    go->SetLayer(5);
    TransformOf(*go).SetLocalPosition(Vector3f(3, 0, 0));
    auto* box = static_cast<BoxRenderer*>(AddComponent(*go, "BoxRenderer", nullptr));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetSceneHandle(), 0);
    const SceneNode& node = Scene().GetNode(0);
    EXPECT_EQ(node.renderer, box);
    EXPECT_EQ(node.layer, 5);
    EXPECT_EQ(node.sceneCullingMask, RendererScene::kDefaultSceneCullingMask);
    EXPECT_EQ(node.occlusionIndex, -1);
    EXPECT_EQ(node.packed, 1u << SceneNode::kShadowModeShift) << "no LOD group, shadow casting on";
    EXPECT_EQ(Scene().GetVisibilityState(0), 0);
    // The entry was filled from the renderer's transform when it joined (its local bounds were
    // empty then, at the object's position).
    EXPECT_TRUE(NearBox(AABB(Vector3f(3, 0, 0), Vector3f(0, 0, 0)), Scene().GetBoundsArray()[0]));

    box->SetEnabled(false);
    EXPECT_EQ(box->GetSceneHandle(), -1);
    EXPECT_EQ(Scene().GetNodeCount(), 0);
    box->SetBounds(AABB(Vector3f(0, 0, 0), Vector3f(1, 2, 3)));
    box->SetEnabled(true);
    ASSERT_EQ(box->GetSceneHandle(), 0);
    EXPECT_TRUE(NearBox(AABB(Vector3f(3, 0, 0), Vector3f(1, 2, 3)), Scene().GetBoundsArray()[0]));

    go->SetActive(false);
    EXPECT_EQ(box->GetSceneHandle(), -1) << "an inactive object's renderer leaves";
    EXPECT_EQ(Scene().GetNodeCount(), 0);
    go->SetActive(true);
    EXPECT_EQ(box->GetSceneHandle(), 0);
}

TEST_F(RendererSceneTest, RemovingAMiddleNodeMovesTheLastOneInAndRemovingTheLastShortens)
{
    BoxRenderer* a = MakeBox("A", Vector3f(1, 0, 0));
    BoxRenderer* b = MakeBox("B", Vector3f(2, 0, 0));
    BoxRenderer* c = MakeBox("C", Vector3f(3, 0, 0));
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    ASSERT_TRUE(HandlesConsistent({a, b, c}));
    a->SetEnabled(false);
    a->SetEnabled(true); // Re-joins with its 1-unit bounds at the end.
    ASSERT_TRUE(HandlesConsistent({a, b, c}));
    ASSERT_EQ(a->GetSceneHandle(), 2);
    const AABB lastBounds = Scene().GetBoundsArray()[2];

    DestroyComponentWithoutRules(*b);
    EXPECT_TRUE(HandlesConsistent({a, c}));
    EXPECT_EQ(a->GetSceneHandle(), 1) << "the last node moved into the destroyed renderer's slot";
    EXPECT_TRUE(NearBox(lastBounds, Scene().GetBoundsArray()[1])) << "its bounds moved with it";

    a->SetEnabled(false);
    EXPECT_TRUE(HandlesConsistent({c}));
    EXPECT_EQ(c->GetSceneHandle(), 0) << "removing the last node moves nothing";
}

TEST_F(RendererSceneTest, HandlesOutsideTheNodesAreRefusedAndChangeNothing)
{
    BoxRenderer* box = MakeBox("Box");
    ASSERT_NE(box, nullptr);
    LogCapture log;
    EXPECT_EQ(Scene().RemoveRenderer(-1), nullptr);
    EXPECT_EQ(Scene().RemoveRenderer(Scene().GetNodeCount()), nullptr);
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "Invalid SceneHandle");
    EXPECT_EQ(entries[1].message, "Invalid SceneHandle");
    EXPECT_TRUE(HandlesConsistent({box}));
}

TEST_F(RendererSceneTest, WhileLockedChangesWaitAndApplyInOrder)
{
    BoxRenderer* a = MakeBox("A");
    BoxRenderer* b = MakeBox("B");
    BoxRenderer* c = MakeBox("C");
    BoxRenderer* d = MakeBox("D");
    BoxRenderer* late = MakeBox("Late");
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr && d != nullptr && late != nullptr);
    late->SetEnabled(false);
    ASSERT_TRUE(HandlesConsistent({a, b, c, d}));

    Scene().SetLocked(true);
    late->SetEnabled(true);
    EXPECT_EQ(late->GetSceneHandle(), -1) << "an addition while locked gives no handle yet";
    // Two removals, one of them the last node, and one renderer removed and re-added.
    b->SetEnabled(false);
    d->SetEnabled(false);
    c->SetEnabled(false);
    c->SetEnabled(true);
    EXPECT_EQ(Scene().GetNodeCount(), 4) << "removed nodes stay in place while locked";
    EXPECT_NE(Scene().GetNode(1).packed & RendererScene::kRemovalPendingBit, 0u);
    EXPECT_EQ(Scene().GetNode(0).packed & RendererScene::kRemovalPendingBit, 0u);
    Scene().SetLocked(false);
    Scene().ApplyPendingNodes();

    EXPECT_TRUE(HandlesConsistent({a, c, late}));
    EXPECT_GE(late->GetSceneHandle(), 0);
    EXPECT_GE(c->GetSceneHandle(), 0) << "removed and re-added within one lock: in the scene once";
    EXPECT_EQ(d->GetSceneHandle(), -1);
    for (std::int32_t i = 0; i < Scene().GetNodeCount(); ++i)
        EXPECT_EQ(Scene().GetNode(i).packed & RendererScene::kRemovalPendingBit, 0u);
}

TEST_F(RendererSceneTest, ARendererLeavingBeforeItsLockedAdditionAppliesNeverJoins)
{
    BoxRenderer* box = MakeBox("Box");
    ASSERT_NE(box, nullptr);
    box->SetEnabled(false);
    Scene().SetLocked(true);
    box->SetEnabled(true);
    DestroyComponentWithoutRules(*box);
    Scene().SetLocked(false);
    Scene().ApplyPendingNodes();
    EXPECT_EQ(Scene().GetNodeCount(), 0) << "the destroyed renderer's waiting addition was cancelled";
}
