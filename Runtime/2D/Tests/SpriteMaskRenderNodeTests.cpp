// Sprite masks turned into render nodes: no node without a sprite, else the front position's node
// with its per-node data taken from the node queue's page buffer; the class start-up registering
// that preparation for renderer type 9; and renderers prepared into a render-node queue through
// their type's callback, the queue running the nodes' clean-up when it lets them go.

#include <gtest/gtest.h>

#include "Runtime/2D/SpriteMaskRenderNodes.h"
#include "Runtime/2D/Tests/SpriteMaskTestFixture.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Renderers/RenderNodePreparation.h"
#include "Runtime/Renderers/RendererUpdateManager.h"

using rendertest::MatricesEqual;

class SpriteMaskRenderNodeTest : public SpriteMaskTest
{
protected:
    void SetUp() override
    {
        SpriteMaskTest::SetUp();
        m_Pages.Initialize("SpriteMaskRenderNodeTest", kMemTempAlloc);
    }
    void TearDown() override
    {
        m_Pages.ReleaseAll();
        SpriteMaskTest::TearDown();
    }

    PageAllocator m_Pages;
    dynamic_array<RenderNode> m_Nodes{kMemTempAlloc};
};

TEST_F(SpriteMaskRenderNodeTest, WithoutASpriteNoNodeIsMadeAndThePageBufferIsUntouched)
{
    SpriteMask* mask = MakeMask();
    ASSERT_NE(mask, nullptr);
    PageAllocatedBuffer buffer(&m_Pages);
    const std::uint8_t* page = buffer.page;
    EXPECT_EQ(mask->PrepareRenderNode(m_Nodes, VisibleRendererEntry{mask, &buffer}), -1);
    EXPECT_TRUE(m_Nodes.empty());
    EXPECT_EQ(buffer.page, page);
    EXPECT_EQ(buffer.used, 0u);
}

TEST_F(SpriteMaskRenderNodeTest, TheFrontNodeHoldsTheSpritesMeshAndTheFrontEntryUntilItsCleanUp)
{
    SpriteMask* mask = MakeMask();
    Sprite* sprite = MakeSprite();
    ASSERT_TRUE(mask != nullptr && sprite != nullptr);
    mask->SetSprite(sprite);
    mask->SetFrontRange(2, 7);
    mask->SetCustomRangeActive(true);
    mask->SetSortingGroupID(12, 1);
    TransformOf(mask->GetGameObject()).SetLocalPosition(Vector3f(4, 0, 0));
    mask->ApplyTransformUpdate(mask->GetTransformInfo().worldMatrix, 1, RendererJobData{nullptr, 3});
    SharedMeshData* mesh = sprite->GetRenderData().AcquireReadOnlyData();
    ASSERT_NE(mesh, nullptr);
    const std::int32_t referencesBefore = mesh->GetRefCount();

    PageAllocatedBuffer buffer(&m_Pages);
    buffer.used = 40;
    const std::int32_t index = mask->PrepareRenderNode(m_Nodes, VisibleRendererEntry{mask, &buffer});
    ASSERT_EQ(index, 0);
    ASSERT_EQ(m_Nodes.size(), 1u);
    RenderNode& node = m_Nodes[0];
    EXPECT_EQ(node.customData, buffer.page + 40) << "taken where the buffer stood";
    EXPECT_EQ(buffer.used, 40u + kSpriteMaskNodeDataSize);
    const auto& data = *static_cast<const SpriteMaskNodeData*>(node.customData);
    EXPECT_EQ(data.mesh, mesh);
    EXPECT_EQ(data.isBackEntry, 0u) << "the front position";
    EXPECT_EQ(mesh->GetRefCount(), referencesBefore + 1);
    EXPECT_EQ(node.sortingEntry.sortKey, mask->GetSortingEntry(1).sortKey);
    EXPECT_EQ(node.sortingEntry.sortingGroup, mask->GetSortingEntry(1).sortingGroup);
    EXPECT_EQ(node.GetRendererType(), kRendererTypeSpriteMask);
    EXPECT_TRUE(MatricesEqual(node.worldMatrix, mask->GetStoredTransformInfo().worldMatrix));
    EXPECT_EQ(node.worldMatrix[12], 4.0f);
    EXPECT_EQ(node.transformType, 1u);

    ASSERT_NE(node.cleanupFunc, nullptr);
    node.cleanupFunc(node);
    EXPECT_EQ(mesh->GetRefCount(), referencesBefore);
    mesh->Release();
    DeleteObject(sprite);
}

TEST_F(SpriteMaskRenderNodeTest, AFullPageGivesWayToANewPageAndTheBackEntryIsFlagged)
{
    SpriteMask* mask = MakeMask();
    Sprite* sprite = MakeSprite();
    ASSERT_TRUE(mask != nullptr && sprite != nullptr);
    mask->SetSprite(sprite);
    PageAllocatedBuffer buffer(&m_Pages);
    const std::uint8_t* first = buffer.page;
    buffer.used = buffer.capacity - kSpriteMaskNodeDataSize + 1;
    ASSERT_EQ(mask->PrepareRenderNode(m_Nodes, VisibleRendererEntry{mask, &buffer}), 0);
    EXPECT_NE(buffer.page, first);
    EXPECT_EQ(buffer.capacity, 32768u);
    EXPECT_EQ(m_Nodes[0].customData, buffer.page);
    EXPECT_EQ(buffer.used, kSpriteMaskNodeDataSize);

    // Filled again for the back position.
    m_Nodes[0].cleanupFunc(m_Nodes[0]);
    SpriteMask::FillRenderNode(m_Nodes[0], *mask, 0);
    EXPECT_EQ(static_cast<const SpriteMaskNodeData*>(m_Nodes[0].customData)->isBackEntry, 1u);
    EXPECT_EQ(m_Nodes[0].sortingEntry.sortKey, 0u) << "the back key without a custom range";
    m_Nodes[0].cleanupFunc(m_Nodes[0]);
    DeleteObject(sprite);
}

TEST_F(SpriteMaskRenderNodeTest, APlainRendererGivesTheCommonDataAlone)
{
    GameObject* go = Make("Box", "BoxRenderer");
    ASSERT_NE(go, nullptr);
    Renderer& renderer = *go->QueryComponent<rendertest::BoxRenderer>();
    renderer.SetSortingOrder(3);
    PageAllocatedBuffer buffer(&m_Pages);
    ASSERT_EQ(renderer.PrepareRenderNode(m_Nodes, VisibleRendererEntry{&renderer, &buffer}), 0);
    ASSERT_EQ(renderer.PrepareRenderNode(m_Nodes, VisibleRendererEntry{&renderer, &buffer}), 1);
    EXPECT_EQ(m_Nodes[1].customData, nullptr);
    EXPECT_EQ(m_Nodes[1].cleanupFunc, nullptr);
    EXPECT_EQ(m_Nodes[1].sortingEntry.sortKey, 0x80008003u);
    EXPECT_EQ(buffer.used, 0u);
}

TEST_F(SpriteMaskRenderNodeTest, AQueuePreparesTheRenderersInOrderWithoutGapsAndReleasesWhatTheNodesHold)
{
    SpriteMask* empty = MakeMask();
    SpriteMask* masked = MakeMask();
    Sprite* sprite = MakeSprite();
    GameObject* box = Make("Box", "BoxRenderer");
    ASSERT_TRUE(empty != nullptr && masked != nullptr && sprite != nullptr && box != nullptr);
    masked->SetSprite(sprite);
    Renderer* plain = box->QueryComponent<rendertest::BoxRenderer>();
    SharedMeshData* mesh = sprite->GetRenderData().AcquireReadOnlyData();
    ASSERT_NE(mesh, nullptr);
    const std::int32_t referencesBefore = mesh->GetRefCount();
    {
        RenderNodeQueue queue(kMemTempAlloc);
        Renderer* const renderers[] = {empty, masked, nullptr, plain};
        EXPECT_EQ(PrepareRenderNodesForRenderers(renderers, 4, queue), 2);
        ASSERT_EQ(queue.GetNodeCount(), 2u);
        EXPECT_EQ(queue.GetPreparedCount(), 2u);
        EXPECT_EQ(queue.GetNodes()[0].GetRendererType(), kRendererTypeSpriteMask)
            << "the empty mask left no gap";
        EXPECT_EQ(queue.GetNodes()[1].GetRendererType(), static_cast<int>(plain->GetRendererType()));
        EXPECT_EQ(mesh->GetRefCount(), referencesBefore + 1) << "the mask's node holds the sprite's mesh";

        // A second preparation goes on after the prepared nodes.
        Renderer* const again[] = {masked};
        EXPECT_EQ(PrepareRenderNodesForRenderers(again, 1, queue), 1);
        EXPECT_EQ(queue.GetPreparedCount(), 3u);
        EXPECT_EQ(mesh->GetRefCount(), referencesBefore + 2);

        queue.ReleaseNodes();
        EXPECT_EQ(queue.GetNodeCount(), 0u);
        EXPECT_EQ(mesh->GetRefCount(), referencesBefore) << "the nodes' clean-up let the mesh go";

        EXPECT_EQ(PrepareRenderNodesForRenderers(again, 1, queue), 1);
        EXPECT_EQ(mesh->GetRefCount(), referencesBefore + 1);
    }
    EXPECT_EQ(mesh->GetRefCount(), referencesBefore) << "the queue's end releases its nodes";
    mesh->Release();
    DeleteObject(sprite);
}

TEST_F(SpriteMaskRenderNodeTest, TheClassStartUpRegistersTheMasksPreparationAsRendererType9s)
{
    const RenderNodeCallbacks before = GetRenderNodeCallbacks(kRendererTypeSpriteMask);
    RegisterRenderNodeCallbacks(kRendererTypeSpriteMask, RenderNodeCallbacks{nullptr});
    SpriteMask::RegisterRenderNodeCallbacks();
    const PrepareRenderNodeFunc prepare = GetRenderNodeCallbacks(kRendererTypeSpriteMask).prepare;
    ASSERT_NE(prepare, nullptr);
    EXPECT_EQ(GetRenderNodeCallbacks(static_cast<std::uint8_t>(kRendererTypeSpriteMask | 0x40)).prepare,
              prepare)
        << "the type is the low six bits";

    SpriteMask* mask = MakeMask();
    Sprite* sprite = MakeSprite();
    ASSERT_TRUE(mask != nullptr && sprite != nullptr);
    PageAllocatedBuffer buffer(&m_Pages);
    EXPECT_EQ(prepare(m_Nodes, VisibleRendererEntry{mask, &buffer}), -1) << "no sprite, no node";
    mask->SetSprite(sprite);
    ASSERT_EQ(prepare(m_Nodes, VisibleRendererEntry{mask, &buffer}), 0);
    EXPECT_EQ(m_Nodes[0].GetRendererType(), kRendererTypeSpriteMask);
    ASSERT_NE(m_Nodes[0].customData, nullptr);
    EXPECT_EQ(static_cast<SpriteMaskNodeData*>(m_Nodes[0].customData)->isBackEntry, 0u);
    EXPECT_EQ(buffer.used, 24u);
    m_Nodes[0].cleanupFunc(m_Nodes[0]);
    RegisterRenderNodeCallbacks(kRendererTypeSpriteMask, before);
    DeleteObject(sprite);
}

namespace
{
int s_TestPreparations = 0;

std::int32_t PrepareNothing(dynamic_array<RenderNode>&, const VisibleRendererEntry&)
{
    ++s_TestPreparations;
    return -1;
}
} // namespace

TEST_F(SpriteMaskRenderNodeTest, AQueueTakesARenderersTypeCallbackBeforeTheRenderersOwnPreparation)
{
    GameObject* box = Make("Box", "BoxRenderer");
    ASSERT_NE(box, nullptr);
    Renderer* plain = box->QueryComponent<rendertest::BoxRenderer>();
    const auto type = static_cast<std::uint8_t>(plain->GetRendererType());
    const RenderNodeCallbacks before = GetRenderNodeCallbacks(type);
    RegisterRenderNodeCallbacks(type, RenderNodeCallbacks{&PrepareNothing});
    s_TestPreparations = 0;
    RenderNodeQueue queue(kMemTempAlloc);
    Renderer* const renderers[] = {plain, plain};
    EXPECT_EQ(PrepareRenderNodesForRenderers(renderers, 2, queue), 0);
    EXPECT_EQ(s_TestPreparations, 2);
    EXPECT_EQ(queue.GetNodeCount(), 0u);

    RegisterRenderNodeCallbacks(type, RenderNodeCallbacks{nullptr});
    EXPECT_EQ(PrepareRenderNodesForRenderers(renderers, 1, queue), 1) << "the renderer's own preparation";
    EXPECT_EQ(s_TestPreparations, 2);
    RegisterRenderNodeCallbacks(type, before);
}
