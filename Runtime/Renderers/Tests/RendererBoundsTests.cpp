// Renderer bounds queries on game objects: the first renderer answers, zero extent counts as no
// bounds, local-space bounds in the space the renderer draws with, and world corners (a skinned
// renderer's from its world box).

#include "Runtime/Geometry/BoundsTransforms.h"
#include "Runtime/Renderers/RendererBounds.h"
#include "Runtime/Renderers/Tests/RendererTestFixture.h"

#include <limits>

using namespace rendertest;

namespace
{
constexpr ClassID kSkinnedMeshRendererClassID = 137;

// Stands in for the skinned renderer class: the queries only look at the class.
class SkinnedBoxRenderer : public Renderer
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(SkinnedBoxRenderer, Renderer, kSkinnedMeshRendererClassID)
    explicit SkinnedBoxRenderer(MemLabelIdentifier label) : Renderer(kRendererTypeSkinnedMesh, label) {}
    void SetBounds(const AABB& bounds) { SetLocalAABB(bounds); }
};

const Quaternionf kTilted(0.18257419f, 0.36514837f, 0.54772256f, 0.73029674f);

bool NearPoint(const Vector3f& a, const Vector3f& b)
{
    return std::fabs(a.x - b.x) <= 1e-4f && std::fabs(a.y - b.y) <= 1e-4f && std::fabs(a.z - b.z) <= 1e-4f;
}

class RendererBoundsTest : public RendererTest
{
protected:
    void AttachClasses() override
    {
        ASSERT_TRUE(AttachCoreClassFactory(kSkinnedMeshRendererClassID,
                                           &ProduceClassObject<SkinnedBoxRenderer>,
                                           sizeof(SkinnedBoxRenderer)));
    }
    void DetachClasses() override
    {
        AttachCoreClassFactory(kSkinnedMeshRendererClassID, nullptr, 0);
    }

    // A game object at a tilted, scaled, moved pose with a BoxRenderer holding bounds.
    GameObject* Posed(const AABB& bounds, const char* rendererClass = "BoxRenderer")
    {
        GameObject* go = Make("Posed", rendererClass);
        if (go == nullptr)
            return nullptr;
        TransformOf(*go).SetLocalPositionRotationScale(Vector3f(4, -2, 9), kTilted, Vector3f(2, 1, 0.5f));
        if (auto* box = go->QueryComponent<BoxRenderer>())
            box->SetBounds(bounds);
        if (auto* skinned = go->QueryComponent<SkinnedBoxRenderer>())
            skinned->SetBounds(bounds);
        return go;
    }
};
} // namespace

TEST_F(RendererBoundsTest, AGameObjectWithoutRendererHasNoBounds)
{
    GameObject* go = Make("Plain");
    ASSERT_NE(go, nullptr);
    AABB out(Vector3f(7, 7, 7), Vector3f(7, 7, 7));
    EXPECT_FALSE(TryGetRendererWorldBounds(*go, out));
    EXPECT_TRUE(NearBox(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), out));
    EXPECT_TRUE(NearBox(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), GetRendererWorldBounds(*go)));
    out = AABB(Vector3f(7, 7, 7), Vector3f(7, 7, 7));
    EXPECT_FALSE(GetRendererBoundsInLocalSpace(*go, out));
    EXPECT_TRUE(NearBox(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), out));
    Vector3f corners[8];
    for (Vector3f& corner : corners)
        corner = Vector3f(7, 7, 7);
    EXPECT_FALSE(GetRendererWorldCorners(*go, corners));
    for (const Vector3f& corner : corners)
        EXPECT_TRUE(NearPoint(corner, Vector3f(7, 7, 7))) << "left untouched";
}

TEST_F(RendererBoundsTest, ZeroExtentCountsAsNoBoundsWhereverTheCentreLies)
{
    GameObject* go = Posed(AABB(Vector3f(1, 2, 3), Vector3f(0, 0, 0)));
    ASSERT_NE(go, nullptr);
    AABB out;
    EXPECT_FALSE(TryGetRendererWorldBounds(*go, out));
    EXPECT_TRUE(NearBox(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), out)) << "the centre is zeroed too";
    EXPECT_TRUE(NearBox(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), GetRendererWorldBounds(*go)));
    EXPECT_FALSE(GetRendererBoundsInLocalSpace(*go, out));
    EXPECT_TRUE(NearBox(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), out));
    Vector3f corners[8];
    EXPECT_FALSE(GetRendererWorldCorners(*go, corners));
    EXPECT_TRUE(
        NearPoint(corners[0], TransformOf(*go).GetLocalToWorldMatrix().MultiplyPoint3(Vector3f(1, 2, 3))))
        << "the corners are still given";

    // Any non-zero component (a NaN too) is bounds.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    go->QueryComponent<BoxRenderer>()->SetBounds(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, nan)));
    EXPECT_TRUE(TryGetRendererWorldBounds(*go, out));
    go->QueryComponent<BoxRenderer>()->SetBounds(AABB(Vector3f(0, 0, 0), Vector3f(0, 1e-30f, 0)));
    EXPECT_TRUE(TryGetRendererWorldBounds(*go, out));
}

TEST_F(RendererBoundsTest, BoundsWithExtentAreTheRenderersWorldAndLocalBoxes)
{
    const AABB local(Vector3f(0.5f, -1, 2), Vector3f(1, 2, 0.5f));
    GameObject* go = Posed(local);
    ASSERT_NE(go, nullptr);
    const Matrix4x4f toWorld = TransformOf(*go).GetLocalToWorldMatrix();
    AABB expected;
    TransformAABBSlow(local, toWorld, expected);

    AABB out;
    EXPECT_TRUE(TryGetRendererWorldBounds(*go, out));
    EXPECT_TRUE(NearBox(expected, out));
    EXPECT_TRUE(NearBox(expected, GetRendererWorldBounds(*go)));

    // In the space of its own transform the box is its local box again.
    EXPECT_TRUE(GetRendererBoundsInLocalSpace(*go, out));
    EXPECT_TRUE(NearBox(local, out));

    Vector3f corners[8];
    Vector3f localCorners[8];
    local.GetCorners(localCorners);
    EXPECT_TRUE(GetRendererWorldCorners(*go, corners));
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(NearPoint(toWorld.MultiplyPoint3(localCorners[i]), corners[i])) << i;
}

TEST_F(RendererBoundsTest, AStaticallyBatchedRendererAnswersInItsRootsSpace)
{
    const AABB local(Vector3f(3, 0, 0), Vector3f(1, 1, 1));
    GameObject* go = Posed(local);
    GameObject* root = Make("Root");
    ASSERT_TRUE(go != nullptr && root != nullptr);
    TransformOf(*root).SetLocalPositionRotationScale(Vector3f(0, 10, 0), kTilted, Vector3f(1, 1, 1));
    auto* renderer = go->QueryComponent<BoxRenderer>();
    renderer->SetStaticBatchInfo(0, 1);
    renderer->SetStaticBatchRoot(TransformOf(*root).GetInstanceID());

    const Matrix4x4f rootToWorld = TransformOf(*root).GetLocalToWorldMatrix();
    AABB expected;
    TransformAABBSlow(local, rootToWorld, expected);
    EXPECT_TRUE(NearBox(expected, GetRendererWorldBounds(*go))) << "the combined mesh is in the root's space";
    AABB out;
    EXPECT_TRUE(GetRendererBoundsInLocalSpace(*go, out));
    EXPECT_TRUE(NearBox(local, out));
    Vector3f corners[8];
    Vector3f localCorners[8];
    local.GetCorners(localCorners);
    EXPECT_TRUE(GetRendererWorldCorners(*go, corners));
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(NearPoint(rootToWorld.MultiplyPoint3(localCorners[i]), corners[i])) << i;
}

TEST_F(RendererBoundsTest, ASkinnedRendererGivesTheCornersOfItsWorldBox)
{
    const AABB local(Vector3f(0, 1, 0), Vector3f(1, 2, 3));
    GameObject* go = Posed(local, "SkinnedMeshRenderer");
    ASSERT_NE(go, nullptr);
    ASSERT_NE(go->QueryComponent<SkinnedBoxRenderer>(), nullptr);
    AABB world;
    TransformAABBSlow(local, TransformOf(*go).GetLocalToWorldMatrix(), world);
    Vector3f expected[8];
    world.GetCorners(expected);
    Vector3f corners[8];
    EXPECT_TRUE(GetRendererWorldCorners(*go, corners));
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(NearPoint(expected[i], corners[i])) << i;
}

TEST_F(RendererBoundsTest, TheFirstRendererOfTheGameObjectAnswers)
{
    GameObject* go = Posed(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
    ASSERT_NE(go, nullptr);
    auto* second = static_cast<SkinnedBoxRenderer*>(AddComponent(*go, "SkinnedMeshRenderer", nullptr));
    ASSERT_NE(second, nullptr);
    second->SetBounds(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    AABB out;
    EXPECT_FALSE(TryGetRendererWorldBounds(*go, out)) << "the first renderer has no bounds";
}
