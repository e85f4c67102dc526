// The renderer base: defaults, material slots, settings bits, lightmaps, sorting, the transform it
// draws with (static batching) and its bounds following the transform.

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Geometry/BoundsTransforms.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Renderers/Tests/RendererTestFixture.h"

#include <limits>
#include <string>

using namespace rendertest;

namespace
{
class RendererBaseTest : public RendererTest
{
protected:
    BoxRenderer* MakeRenderer(const char* name = "Box")
    {
        GameObject* go = Make(name, "BoxRenderer");
        return go != nullptr ? go->QueryComponent<BoxRenderer>() : nullptr;
    }
};

std::size_t CountErrorsContaining(const LogCapture& capture, const char* text)
{
    std::size_t count = 0;
    for (const LogCapture::Entry& entry : capture.Entries())
    {
        if (entry.message.find(text) != std::string::npos)
            ++count;
    }
    return count;
}
} // namespace

TEST_F(RendererBaseTest, ANewRendererHasTheDefaultSettingsAndOneEmptyMaterialSlot)
{
    BoxRenderer* renderer = MakeRenderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetRendererType(), kRendererTypeSprite);
    EXPECT_TRUE(renderer->GetEnabled());
    EXPECT_TRUE(renderer->HasEnabledProperty());
    EXPECT_EQ(renderer->GetShadowCastingMode(), 1);
    EXPECT_TRUE(renderer->GetReceiveShadows());
    EXPECT_EQ(renderer->GetMotionVectors(), 1);
    EXPECT_EQ(renderer->GetLightProbeUsage(), 1);
    EXPECT_EQ(renderer->GetReflectionProbeUsage(), 1);
    EXPECT_EQ(renderer->GetLightmapIndex(0), -1);
    EXPECT_EQ(renderer->GetLightmapIndex(1), -1);
    EXPECT_TRUE(renderer->GetLightmapScaleOffset(0) == Vector4f(1, 1, 0, 0));
    EXPECT_TRUE(renderer->GetLightmapScaleOffset(1) == Vector4f(1, 1, 0, 0));
    EXPECT_EQ(renderer->GetSortingWord(), 0x80008000u);
    EXPECT_FALSE(renderer->IsPartOfStaticBatch());
    // Attaching gave it exactly one slot, empty.
    ASSERT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(renderer->GetMaterialID(0), 0);
}

TEST_F(RendererBaseTest, MaterialSlotsResizeStoreAndClampTheStaticBatchRange)
{
    BoxRenderer* renderer = MakeRenderer();
    ASSERT_NE(renderer, nullptr);
    renderer->SetMaterialCount(3);
    ASSERT_EQ(renderer->GetMaterialCount(), 3);
    renderer->SetMaterialInstanceID(-10, 0);
    renderer->SetMaterialInstanceID(-12, 2);
    EXPECT_EQ(renderer->GetMaterialID(0), -10);
    EXPECT_EQ(renderer->GetMaterialID(1), 0) << "a new slot is empty";
    EXPECT_EQ(renderer->GetMaterialID(2), -12);

    renderer->SetStaticBatchInfo(4, 3);
    renderer->SetMaterialCount(1);
    EXPECT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(renderer->GetMaterialID(0), -10);
    EXPECT_EQ(renderer->GetStaticBatchInfo().subMeshCount, 1) << "clamped to the slot count";
    EXPECT_EQ(renderer->GetStaticBatchInfo().firstSubMesh, 4);

    dynamic_array<InstanceID> materials(kMemTempAlloc);
    materials.push_back(-20);
    materials.push_back(-22);
    renderer->SetMaterials(materials);
    ASSERT_EQ(renderer->GetMaterialCount(), 2);
    EXPECT_EQ(renderer->GetMaterialID(1), -22);

    // The stored range outgrowing the slots is repaired by the consistency check.
    renderer->SetStaticBatchInfo(0, 5);
    EXPECT_EQ(renderer->GetStaticBatchInfo().subMeshCount, 5) << "stored as given";
    renderer->CheckConsistency();
    EXPECT_EQ(renderer->GetStaticBatchInfo().subMeshCount, 2);
}

TEST_F(RendererBaseTest, MaterialIndicesOutsideTheSlotsAreRefusedWithAnError)
{
    BoxRenderer* renderer = MakeRenderer();
    ASSERT_NE(renderer, nullptr);
    renderer->SetMaterialInstanceID(-10, 0);
    LogCapture capture;
    renderer->SetMaterialInstanceID(-30, 1);
    renderer->SetMaterialInstanceID(-30, -1);
    EXPECT_EQ(renderer->GetMaterialID(5), 0);
    renderer->SetMaterialCount(-2);
    EXPECT_EQ(CountErrorsContaining(capture, "is out of range"), 3u);
    EXPECT_EQ(CountErrorsContaining(capture, "is negative"), 1u);
    ASSERT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(renderer->GetMaterialID(0), -10);
}

TEST_F(RendererBaseTest, ResetFromOwnerLeavesExactlyOneSlot)
{
    BoxRenderer* renderer = MakeRenderer();
    ASSERT_NE(renderer, nullptr);
    renderer->SetMaterialCount(3);
    renderer->SetMaterialInstanceID(-10, 0);
    renderer->SetMaterialInstanceID(-12, 1);
    renderer->SetStaticBatchInfo(0, 3);
    renderer->ResetFromOwner();
    ASSERT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(renderer->GetMaterialID(0), -10) << "the first slot is kept";
    EXPECT_EQ(renderer->GetStaticBatchInfo().subMeshCount, 1);

    renderer->SetMaterialCount(0);
    renderer->ResetFromOwner();
    ASSERT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(renderer->GetMaterialID(0), 0);
}

TEST_F(RendererBaseTest, SubsetIndexFollowsTheStaticBatchRange)
{
    BoxRenderer* renderer = MakeRenderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetSubsetIndex(2), 2);
    renderer->SetMaterialCount(4);
    renderer->SetStaticBatchInfo(5, 2);
    EXPECT_EQ(renderer->GetSubsetIndex(0), 5);
    EXPECT_EQ(renderer->GetSubsetIndex(1), 6);
    EXPECT_EQ(renderer->GetSubsetIndex(3), 6) << "slots past the range draw its last sub-mesh";
}

TEST_F(RendererBaseTest, LightmapIndicesAboveTheLimitAreStoredAsNoneWithAnError)
{
    struct Case
    {
        int index;
        int readBack;
        bool reported;
    };
    const Case cases[] = {{5, 5, false},         {0, 0, false},     {-1, -1, false}, {65535, -1, false},
                          {65534, 65534, false}, {70000, -1, true}, {-7, -1, true}};
    BoxRenderer* renderer = MakeRenderer();
    ASSERT_NE(renderer, nullptr);
    for (const Case& c : cases)
    {
        for (int which = 0; which < 2; ++which)
        {
            renderer->SetLightmapIndex(3, which);
            LogCapture capture;
            renderer->SetLightmapIndex(c.index, which);
            EXPECT_EQ(renderer->GetLightmapIndex(which), c.readBack) << c.index;
            EXPECT_EQ(CountErrorsContaining(capture, "Lightmap index must be less than 65535"),
                      c.reported ? 1u : 0u)
                << c.index;
        }
    }
    renderer->SetLightmapIndex(7, 1);
    EXPECT_EQ(renderer->GetLightmapIndex(0), -1) << "the two indices are separate";
}

TEST_F(RendererBaseTest, SortingOrderIsKeptInSixteenBitsAndOrdersTheSortingWord)
{
    BoxRenderer* renderer = MakeRenderer();
    ASSERT_NE(renderer, nullptr);
    renderer->SetSortingOrder(40000);
    EXPECT_EQ(renderer->GetSortingOrder(), -25536);
    EXPECT_EQ(renderer->GetSortingWord(), 0x80000000u | static_cast<std::uint32_t>(-25536 + 0x8000));
    renderer->SetSortingOrder(-1);
    const std::uint32_t below = renderer->GetSortingWord();
    renderer->SetSortingOrder(1);
    EXPECT_LT(below, renderer->GetSortingWord()) << "unsigned comparison orders by sorting order";
    EXPECT_EQ(renderer->GetSortingWord(), 0x80008001u);
}

TEST_F(RendererBaseTest, SettingSetterChangesOnlyItsOwnBits)
{
    BoxRenderer* renderer = MakeRenderer();
    ASSERT_NE(renderer, nullptr);
    renderer->SetShadowCastingMode(6);
    EXPECT_EQ(renderer->GetShadowCastingMode(), 2) << "two bits survive";
    EXPECT_EQ(renderer->GetRendererType(), kRendererTypeSprite);
    renderer->SetMotionVectors(2);
    renderer->SetReflectionProbeUsage(3);
    renderer->SetReceiveShadows(false);
    renderer->SetLightProbeUsage(2);
    EXPECT_EQ(renderer->GetMotionVectors(), 2);
    EXPECT_EQ(renderer->GetReflectionProbeUsage(), 3);
    EXPECT_FALSE(renderer->GetReceiveShadows());
    EXPECT_EQ(renderer->GetLightProbeUsage(), 2);
    renderer->SetReceiveShadows(true);
    EXPECT_EQ(renderer->GetMotionVectors(), 2);
    EXPECT_EQ(renderer->GetReflectionProbeUsage(), 3);
    EXPECT_EQ(renderer->GetShadowCastingMode(), 2);
    renderer->SetEnabled(false);
    EXPECT_FALSE(renderer->GetEnabled());
}

TEST_F(RendererBaseTest, WorldBoundsFollowTheTransformAsTheCornerBoundsOfTheLocalBox)
{
    struct Case
    {
        const char* what;
        Vector3f parentPosition;
        Quaternionf parentRotation;
        Vector3f parentScale;
        Vector3f position;
        Quaternionf rotation;
        Vector3f scale;
    };
    const Quaternionf quarterZ(0.0f, 0.0f, 0.70710678f, 0.70710678f);
    const Quaternionf tilted(0.18257419f, 0.36514837f, 0.54772256f, 0.73029674f);
    const Vector3f one(1, 1, 1);
    const Vector3f zero(0, 0, 0);
    const Case cases[] = {
        {"identity", zero, Quaternionf::Identity(), one, zero, Quaternionf::Identity(), one},
        {"translation", zero, Quaternionf::Identity(), one, Vector3f(3, -4, 5), Quaternionf::Identity(), one},
        {"quarter turn", zero, Quaternionf::Identity(), one, Vector3f(1, 0, 0), quarterZ, one},
        {"tilted, scaled", zero, Quaternionf::Identity(), one, Vector3f(-2, 7, 1), tilted,
         Vector3f(2, 0.5f, 3)},
        {"negative scale", zero, Quaternionf::Identity(), one, zero, tilted, Vector3f(-1, 2, -3)},
        {"skew from the parent", Vector3f(10, 0, 0), tilted, Vector3f(1, 4, 0.25f), Vector3f(0, 1, 0),
         quarterZ, one},
    };
    const AABB local(Vector3f(0.5f, -1, 2), Vector3f(1, 2, 0.5f));
    for (const Case& c : cases)
    {
        GameObject* parent = Make("Parent");
        BoxRenderer* renderer = MakeRenderer("Child");
        ASSERT_TRUE(parent != nullptr && renderer != nullptr);
        Transform& child = TransformOf(renderer->GetGameObject());
        TransformOf(*parent).SetLocalPositionRotationScale(c.parentPosition, c.parentRotation, c.parentScale);
        child.SetParent(&TransformOf(*parent));
        child.SetLocalPositionRotationScale(c.position, c.rotation, c.scale);
        renderer->SetBounds(local);

        AABB expected;
        TransformAABBSlow(local, child.GetLocalToWorldMatrix(), expected);
        AABB world;
        renderer->GetWorldAABB(world);
        EXPECT_TRUE(NearBox(expected, world)) << c.what;
        AABB localOut;
        renderer->GetLocalAABB(localOut);
        EXPECT_TRUE(NearBox(local, localOut)) << c.what;
        const TransformInfo& info = renderer->GetTransformInfo();
        EXPECT_TRUE(MatricesEqual(info.worldMatrix, child.GetLocalToWorldMatrix())) << c.what;
        EXPECT_EQ(info.transformType, child.GetWorldTransformType()) << c.what;

        // Moving the parent moves the bounds at the next query.
        TransformOf(*parent).SetPosition(c.parentPosition + Vector3f(0, 0, 100));
        TransformAABBSlow(local, child.GetLocalToWorldMatrix(), expected);
        renderer->GetWorldAABB(world);
        EXPECT_TRUE(NearBox(expected, world)) << c.what << " after the move";
    }
}

TEST_F(RendererBaseTest, StaticBatchRootDecidesTheTransformTheRendererDrawsWith)
{
    BoxRenderer* renderer = MakeRenderer();
    GameObject* root = Make("Root");
    ASSERT_TRUE(renderer != nullptr && root != nullptr);
    Transform& own = TransformOf(renderer->GetGameObject());
    own.SetPosition(Vector3f(1, 2, 3));
    TransformOf(*root).SetPosition(Vector3f(-5, 0, 0));
    renderer->SetMaterialCount(2);

    EXPECT_EQ(renderer->GetStaticBatchRootTransform(), &own) << "not batched: its own transform";
    renderer->SetStaticBatchRoot(TransformOf(*root).GetInstanceID());
    EXPECT_EQ(renderer->GetStaticBatchRootTransform(), &own) << "the root matters only when batched";

    renderer->SetStaticBatchInfo(0, 2);
    EXPECT_EQ(renderer->GetStaticBatchRootTransform(), &TransformOf(*root));
    EXPECT_TRUE(MatricesEqual(renderer->GetLocalToWorldMatrix(), TransformOf(*root).GetLocalToWorldMatrix()));

    Matrix4x4f identity;
    identity.SetIdentity();
    renderer->SetStaticBatchRoot(0);
    EXPECT_EQ(renderer->GetStaticBatchRootTransform(), GetIdentityTransform());
    EXPECT_TRUE(MatricesEqual(renderer->GetLocalToWorldMatrix(), identity));
    EXPECT_TRUE(MatricesEqual(renderer->GetWorldToLocalMatrix(), identity));

    renderer->SetStaticBatchRoot(root->GetInstanceID());
    EXPECT_EQ(renderer->GetStaticBatchRootTransform(), GetIdentityTransform())
        << "a game object is no transform";

    const InstanceID gone = TransformOf(*root).GetInstanceID();
    DeleteGameObjectHierarchyUnlocked(*root);
    renderer->SetStaticBatchRoot(gone);
    EXPECT_EQ(renderer->GetStaticBatchRootTransform(), GetIdentityTransform()) << "a destroyed root";
    renderer->SetStaticBatchRoot(123456);
    EXPECT_EQ(renderer->GetStaticBatchRootTransform(), GetIdentityTransform()) << "a root not loaded";

    // A batched renderer's bounds are in the root's space: the identity here.
    const AABB local(Vector3f(1, 1, 1), Vector3f(2, 2, 2));
    renderer->SetBounds(local);
    AABB world;
    renderer->GetWorldAABB(world);
    EXPECT_TRUE(NearBox(local, world));
}

TEST_F(RendererBaseTest, TheIdentityTransformLivesOnAHiddenGameObject)
{
    Transform* identity = GetIdentityTransform();
    ASSERT_NE(identity, nullptr);
    ASSERT_TRUE(identity->IsAttached());
    GameObject& go = identity->GetGameObject();
    EXPECT_STREQ(go.GetName(), "InternalIdentityTransform");
    EXPECT_EQ(go.GetHideFlags(), 125);
    EXPECT_EQ(go.QueryComponent<Transform>(), identity);
    Matrix4x4f expected;
    expected.SetIdentity();
    EXPECT_TRUE(MatricesEqual(identity->GetLocalToWorldMatrix(), expected));
}

TEST_F(RendererBaseTest, SortingLayersAreChosenByUniqueIDOrNameThroughTheTagManager)
{
    auto* tags =
        static_cast<TagManager*>(ProduceObject(TypeOf<TagManager>(), 0, kMemManager, kCreateObjectDefault));
    ASSERT_NE(tags, nullptr);
    struct Forget
    {
        TagManager*& tags;
        ~Forget()
        {
            SetManagerPtrInContext(kTagManagerIndex, nullptr);
            DeleteObject(tags);
        }
    } forget{tags};
    tags->Reset();
    // Layers "Back" (ID 5), "Default" (0), "Front" (9): values -1, 0, 1.
    StreamBytes stored;
    stored.I32(0).I32(0).I32(3).Str("Back").U32(5).Str("Default").U32(0).Str("Front").U32(9);
    ReadObjectStream(*tags, stored.Bytes());
    ASSERT_TRUE(SetManagerPtrInContext(kTagManagerIndex, tags));
    BoxRenderer* renderer = MakeRenderer();
    ASSERT_NE(renderer, nullptr);
    renderer->SetSortingOrder(4);

    renderer->SetSortingLayerID(9);
    EXPECT_EQ(renderer->GetSortingLayer(), 1);
    EXPECT_EQ(renderer->GetSortingLayerID(), 9);
    EXPECT_STREQ(renderer->GetSortingLayerName().c_str(), "Front");
    EXPECT_EQ(renderer->GetSortingWord(), 0x80018004u);
    EXPECT_EQ(renderer->GetStoredSortingLayerID(), 0) << "the stored ID is left as loaded";

    renderer->SetSortingLayerName(core::string("Back"));
    EXPECT_EQ(renderer->GetSortingLayer(), -1);
    EXPECT_EQ(renderer->GetSortingWord(), 0x7FFF8004u) << "a layer below the default sorts first";
    {
        LogCapture capture;
        renderer->SetSortingLayerID(7);
        EXPECT_EQ(CountErrorsContaining(capture, "Invalid layer id. Please use the unique id of the layer"),
                  1u);
        EXPECT_EQ(renderer->GetSortingLayerID(), 5) << "a stale ID keeps the layer";
    }
    {
        LogCapture capture;
        renderer->SetSortingLayerName(core::string("Nowhere"));
        EXPECT_TRUE(capture.Entries().empty()) << "an unknown name selects the default silently";
        EXPECT_EQ(renderer->GetSortingLayer(), 0);
        EXPECT_STREQ(renderer->GetSortingLayerName().c_str(), "Default");
    }

    // Without a tag manager only the default layer exists.
    SetManagerPtrInContext(kTagManagerIndex, nullptr);
    DeleteObject(tags);
    tags = nullptr;
    LogCapture capture;
    renderer->SetSortingLayerID(9);
    EXPECT_EQ(CountErrorsContaining(capture, "Invalid layer id"), 1u);
    renderer->SetSortingLayerID(0);
    EXPECT_EQ(renderer->GetSortingLayerID(), 0);
    EXPECT_STREQ(renderer->GetSortingLayerName().c_str(), "Default");
}

TEST_F(RendererBaseTest, ProbesAreSampledAtTheAnchorOrTheBoundsCentre)
{
    BoxRenderer* renderer = MakeRenderer();
    GameObject* anchor = Make("Anchor");
    ASSERT_TRUE(renderer != nullptr && anchor != nullptr);
    TransformOf(renderer->GetGameObject()).SetPosition(Vector3f(10, 0, 0));
    TransformOf(*anchor).SetPosition(Vector3f(0, -3, 7));
    renderer->SetBounds(AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1)));

    EXPECT_TRUE(NearBox(AABB(Vector3f(11, 2, 3), Vector3f(0, 0, 0)),
                        AABB(renderer->GetLightProbeSamplePosition(), Vector3f(0, 0, 0))));
    renderer->SetProbeAnchor(TransformOf(*anchor).GetInstanceID());
    EXPECT_TRUE(NearBox(AABB(Vector3f(0, -3, 7), Vector3f(0, 0, 0)),
                        AABB(renderer->GetLightProbeSamplePosition(), Vector3f(0, 0, 0))));
    // An anchor that is no transform falls back to the bounds.
    renderer->SetProbeAnchor(anchor->GetInstanceID());
    EXPECT_TRUE(NearBox(AABB(Vector3f(11, 2, 3), Vector3f(0, 0, 0)),
                        AABB(renderer->GetLightProbeSamplePosition(), Vector3f(0, 0, 0))));
    renderer->SetBounds(AABB(Vector3f(1, 2, 3), Vector3f(std::numeric_limits<float>::infinity(), 1, 1)));
    const Vector3f unbounded = renderer->GetLightProbeSamplePosition();
    EXPECT_TRUE(unbounded.x == 0 && unbounded.y == 0 && unbounded.z == 0);
}
