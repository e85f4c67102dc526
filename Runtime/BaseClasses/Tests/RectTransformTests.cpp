#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "Runtime/Animation/AnimationModuleInterface.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/RectTransformAnimationBinding.h"
#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/BaseClasses/Tests/RectTransformTestFixture.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Math/MathTypesTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"

namespace recttest
{
namespace
{
using transformtest::Near;

float Ulps(float value, int steps)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    bits += static_cast<std::uint32_t>(steps);
    std::memcpy(&value, &bits, sizeof(bits));
    return value;
}

TEST(RectValuesApproximatelyEqualTest, ComparesBitPatternsWithinTenSteps)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float a, b;
        bool equal;
    } cases[] = {
        {1.0f, Ulps(1.0f, 10), true},
        {1.0f, Ulps(1.0f, 11), false},
        {Ulps(-3.0f, 10), -3.0f, true},
        {0.0f, -0.0f, true},
        {1e-45f, -1e-45f, false},
        {nan, 1.0f, false},
        // The same bits, NaN or not, are equal: setting the stored NaN again changes nothing.
        {nan, nan, true},
        {5.0f, 5.0f, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(RectValuesApproximatelyEqual(c.a, c.b), c.equal) << c.a << " " << c.b;
        EXPECT_EQ(RectValuesApproximatelyEqual(c.b, c.a), c.equal) << c.b << " " << c.a;
    }
}

TEST_F(RectTransformTest, RectanglesAndLocalPositionsFollowAnchorsPivotAndSizeDelta)
{
    struct Case
    {
        const char* name;
        Vector2f anchorMin, anchorMax, sizeDelta, pivot, anchored;
        Vector3f local;
        Rectf rect;
    } cases[] = {
        {"defaults",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {100, 100},
         {0.5f, 0.5f},
         {0, 0},
         {0, 0, 0},
         MakeRect(-50, -50, 100, 100)},
        {"stretched",
         {0, 0},
         {1, 1},
         {-20, -20},
         {0.5f, 0.5f},
         {0, 0},
         {0, 0, 0},
         MakeRect(-40, -40, 80, 80)},
        {"pivot at corner",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {100, 50},
         {0, 0},
         {10, 0},
         {10, 0, 0},
         MakeRect(0, 0, 100, 50)},
        {"anchored to the upper right",
         {1, 1},
         {1, 1},
         {10, 20},
         {1, 0},
         {-5, 5},
         {45, 55, 0},
         MakeRect(-10, 0, 10, 20)},
        {"stretched on x only",
         {0, 0.5f},
         {1, 0.5f},
         {0, 30},
         {0.5f, 0.5f},
         {3, 4},
         {3, 4, 0},
         MakeRect(-50, -15, 100, 30)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RectTransform* father = Make("father");
        RectTransform* child = Make("child", father);
        child->SetAnchorMin(c.anchorMin);
        child->SetAnchorMax(c.anchorMax);
        child->SetSizeDelta(c.sizeDelta);
        child->SetPivot(c.pivot);
        child->SetAnchoredPosition(c.anchored);
        Settle(*father);
        EXPECT_TRUE(SameRect(MakeRect(-50, -50, 100, 100), father->GetRect()));
        EXPECT_TRUE(SameRect(c.rect, child->GetRect()));
        EXPECT_TRUE(Near(c.local, child->GetLocalPosition()));
        EXPECT_TRUE(Near(c.local, child->ComputeLocalPosition()));
        EXPECT_TRUE(Heard().empty()) << "reading the rectangle announces nothing";
        DeleteTree(father);
        m_Roots.clear();
    }
}

TEST_F(RectTransformTest, WithoutRectangleFatherTheAnchoredPositionIsTheLocalPosition)
{
    RectTransform* root = Make("root");
    root->SetSizeDelta(Vector2f(40, 10));
    root->SetPivot(Vector2f(0.25f, 1.0f));
    root->SetAnchoredPosition(Vector2f(7, -3));
    Transform* plain = Make<Transform>("plain");
    RectTransform* under = Make("under", plain);
    under->SetAnchorMin(Vector2f(0, 0));
    under->SetAnchorMax(Vector2f(1, 1));
    under->SetAnchoredPosition(Vector2f(2, 2));
    Settle(*root);
    Settle(*plain);
    EXPECT_TRUE(SameRect(MakeRect(-10, -10, 40, 10), root->GetRect()));
    EXPECT_TRUE(Near(Vector3f(7, -3, 0), root->GetLocalPosition()));
    EXPECT_TRUE(SameRect(MakeRect(-50, -50, 100, 100), under->GetRect()));
    EXPECT_TRUE(Near(Vector3f(2, 2, 0), under->GetLocalPosition()));
}

TEST_F(RectTransformTest, SizeChangesReachChildrenBeforeTheirFatherAndStopAtUnchangedSizes)
{
    RectTransform* root = Make("root");
    RectTransform* stretched = Make("stretched", root);
    stretched->SetAnchorMin(Vector2f(0, 0));
    stretched->SetAnchorMax(Vector2f(1, 1));
    stretched->SetSizeDelta(Vector2f(0, 0));
    RectTransform* grandchild = Make("grandchild", stretched);
    grandchild->SetAnchorMin(Vector2f(0, 0));
    grandchild->SetAnchorMax(Vector2f(1, 0));
    grandchild->SetSizeDelta(Vector2f(0, 10));
    RectTransform* fixed = Make("fixed", root);
    RectTransform* underFixed = Make("underFixed", fixed);
    Settle(*root);
    root->GetRect();
    Heard().clear();

    root->SetSizeDelta(Vector2f(200, 100));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"size grandchild", "size stretched", "size root"}));
    EXPECT_TRUE(SameRect(MakeRect(-100, -50, 200, 100), stretched->GetRect()));
    EXPECT_TRUE(SameRect(MakeRect(-100, -5, 200, 10), grandchild->GetRect()));
    EXPECT_TRUE(Near(Vector3f(0, -50, 0), grandchild->GetLocalPosition()));
    EXPECT_TRUE(SameRect(MakeRect(-50, -50, 100, 100), fixed->GetRect()));
    EXPECT_TRUE(Near(Vector3f(0, 0, 0), fixed->GetLocalPosition()));
    (void)underFixed;

    Heard().clear();
    root->SetSizeDelta(Vector2f(200, 100));
    EXPECT_TRUE(Heard().empty()) << "an unchanged value sends nothing";
}

TEST_F(RectTransformTest, AChildDestroyedByAnEarlierChildsReceiverIsPassedOver)
{
    RectTransform* root = Make("root");
    RectTransform* first = Make("first", root);
    RectTransform* second = Make("second", root);
    for (RectTransform* child : {first, second})
    {
        child->SetAnchorMin(Vector2f(0, 0));
        child->SetAnchorMax(Vector2f(1, 1));
    }
    Settle(*root);
    root->GetRect();
    Heard().clear();
    first->GetGameObject().QueryComponent<RectListener>()->m_DestroyOnSize = second;

    root->SetSizeDelta(Vector2f(300, 300));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"size first", "size root"}));
    EXPECT_EQ(root->GetChildrenCount(), 1u);
}

TEST_F(RectTransformTest, AGivenRectangleReplacesTheCachedOneAndLeavesThePosition)
{
    RectTransform* root = Make("root");
    RectTransform* child = Make("child", root);
    child->SetAnchorMin(Vector2f(0, 0));
    child->SetAnchorMax(Vector2f(1, 1));
    child->SetSizeDelta(Vector2f(0, 0));
    Settle(*root);
    root->GetRect();
    Heard().clear();

    const Rectf given = MakeRect(-10, -20, 20, 40);
    root->UpdateRectTransformWithRect(true, &given);
    EXPECT_TRUE(SameRect(given, root->GetRect()));
    EXPECT_TRUE(SameRect(given, child->GetRect()));
    EXPECT_TRUE(Near(Vector3f(0, 0, 0), root->GetLocalPosition()));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"size child", "size root"}));

    Heard().clear();
    root->UpdateRectTransformWithRect(true, &given);
    EXPECT_TRUE(Heard().empty()) << "the same rectangle changes nothing";
}

TEST_F(RectTransformTest, ANaNInTheValuesMakesEveryUpdateAChange)
{
    RectTransform* root = Make("root");
    Settle(*root);
    root->GetRect();
    Heard().clear();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    root->SetSizeDelta(Vector2f(nan, 10));
    EXPECT_EQ(Heard().size(), 1u);
    root->UpdateRectTransform(true);
    EXPECT_EQ(Heard().size(), 2u);
}

TEST_F(RectTransformTest, SettersIgnoreValuesWithinTenStepsOfTheStoredOne)
{
    RectTransform* root = Make("root");
    RectTransform* child = Make("child", root);
    Settle(*root);
    child->GetRect();
    child->SetAnchorMin(Vector2f(Ulps(0.5f, 10), 0.5f));
    EXPECT_EQ(child->GetAnchorMin().x, 0.5f);
    EXPECT_TRUE(Heard().empty());
    child->SetAnchorMin(Vector2f(0.0f, 0.5f));
    EXPECT_EQ(child->GetAnchorMin().x, 0.0f);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"size child"}));
}

TEST_F(RectTransformTest, MovingTheTransformBecomesTheAnchoredPosition)
{
    RectTransform* root = Make("root");
    RectTransform* child = Make("child", root);
    child->SetAnchoredPosition(Vector2f(1, 2));
    Settle(*root);
    child->GetRect();
    const Rectf before = child->GetRect();

    child->SetLocalPosition(Vector3f(6, 2, 3));
    EXPECT_EQ(child->GetAnchoredPosition().x, 6.0f);
    EXPECT_EQ(child->GetAnchoredPosition().y, 2.0f);
    EXPECT_TRUE(SameRect(before, child->GetRect()));
    EXPECT_TRUE(Near(Vector3f(6, 2, 3), child->GetLocalPosition()));
    EXPECT_TRUE(Heard().empty()) << "the size did not change";

    // Rectangle values drive the position, and the position's own message does not feed back.
    child->SetAnchoredPosition(Vector2f(-4, 0));
    EXPECT_TRUE(Near(Vector3f(-4, 0, 3), child->GetLocalPosition()));
    EXPECT_EQ(child->GetAnchoredPosition().x, -4.0f);
}

TEST_F(RectTransformTest, ANewFatherRecomputesTheRectangle)
{
    RectTransform* large = Make("large");
    RectTransform* small = Make("small");
    small->SetSizeDelta(Vector2f(10, 20));
    RectTransform* child = Make("child", large);
    child->SetAnchorMin(Vector2f(0, 0));
    child->SetAnchorMax(Vector2f(1, 1));
    child->SetSizeDelta(Vector2f(0, 0));
    Settle(*large);
    Settle(*small);
    EXPECT_TRUE(SameRect(MakeRect(-50, -50, 100, 100), child->GetRect()));

    // A position change made by the rectangle code is not turned back into an anchored position.
    child->SetLocalPositionNoDispatch(Vector3f(7, 0, 0));
    child->OnTransformChanged(kPositionChanged | kLoadedChanged);
    EXPECT_EQ(child->GetAnchoredPosition().x, 0.0f);
    child->OnTransformChanged(kPositionChanged);
    EXPECT_EQ(child->GetAnchoredPosition().x, 7.0f);

    ASSERT_TRUE(child->SetParent(small, Transform::kLocalPositionStays));
    EXPECT_TRUE(SameRect(MakeRect(-5, -10, 10, 20), child->GetRect()));
    EXPECT_TRUE(Near(Vector3f(7, 0, 0), child->GetLocalPosition()));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"size child"}));
}

TEST_F(RectTransformTest, KeepingWorldValuesRestoresSizeAndWorldPosition)
{
    RectTransform* root = Make("root");
    root->SetLocalScale(Vector3f(2, 2, 2));
    RectTransform* child = Make("child", root);
    child->SetAnchorMin(Vector2f(0, 0));
    child->SetAnchorMax(Vector2f(1, 1));
    child->SetSizeDelta(Vector2f(0, 0));
    Settle(*root);
    child->GetRect();
    const Vector3f world(30, 10, 0);
    child->RestoreRectSizeAndWorldPosition(world, Vector2f(20, 40), false);
    EXPECT_TRUE(SameRect(MakeRect(-10, -20, 20, 40), child->GetRect()));
    EXPECT_TRUE(Near(world, child->GetPosition()));
    Vector3f keptWorld;
    Vector2f keptSize;
    child->GetRectSizeAndWorldPosition(keptWorld, keptSize);
    EXPECT_TRUE(Near(world, keptWorld));
    EXPECT_EQ(keptSize.x, 20.0f);
    EXPECT_EQ(keptSize.y, 40.0f);

    Vector3f corners[4];
    child->GetWorldCorners(corners);
    EXPECT_TRUE(Near(Vector3f(10, -30, 0), corners[0]));
    EXPECT_TRUE(Near(Vector3f(50, 50, 0), corners[2]));
}

// A child stretched over the 100 x 100 root "large", moved by (5, 7), and the root "small" of
// 10 x 20, moved and scaled: a rectangle placed under small with its world values kept keeps its
// size and world position, with its local values it takes small's rectangle.
class RectTransformWorldValuesTest : public RectTransformTest
{
protected:
    void SetUp() override
    {
        RectTransformTest::SetUp();
        m_Large = Make("large");
        m_Small = Make("small");
        m_Small->SetSizeDelta(Vector2f(10, 20));
        m_Small->SetLocalPosition(Vector3f(300, 40, 0));
        m_Small->SetLocalScale(Vector3f(2, 2, 2));
        m_Child = Make("child", m_Large);
        m_Child->SetAnchorMin(Vector2f(0, 0));
        m_Child->SetAnchorMax(Vector2f(1, 1));
        m_Child->SetSizeDelta(Vector2f(0, 0));
        m_Child->SetAnchoredPosition(Vector2f(5, 7));
        Settle(*m_Large);
        Settle(*m_Small);
        m_Child->GetRectSizeAndWorldPosition(m_WorldBefore, m_SizeBefore);
    }

    RectTransform* m_Large = nullptr;
    RectTransform* m_Small = nullptr;
    RectTransform* m_Child = nullptr;
    Vector3f m_WorldBefore;
    Vector2f m_SizeBefore;
};

TEST_F(RectTransformWorldValuesTest, ReparentingWithWorldValuesKeptKeepsSizeAndWorldPosition)
{
    ASSERT_EQ(m_SizeBefore.x, 100.0f);
    ASSERT_TRUE(Near(Vector3f(5, 7, 0), m_WorldBefore));
    ASSERT_TRUE(m_Child->SetParent(m_Small, Transform::kWorldPositionStays));
    const Rectf& kept = m_Child->GetRect();
    EXPECT_FLOAT_EQ(kept.width, 100.0f);
    EXPECT_FLOAT_EQ(kept.height, 100.0f);
    EXPECT_TRUE(Near(m_WorldBefore, m_Child->GetPosition()));

    // And back, then to the top: still the same rectangle in the same place.
    ASSERT_TRUE(m_Child->SetParent(m_Large, Transform::kWorldPositionStays));
    EXPECT_TRUE(SameRect(MakeRect(-50, -50, 100, 100), m_Child->GetRect()));
    EXPECT_TRUE(Near(m_WorldBefore, m_Child->GetPosition()));
    ASSERT_TRUE(m_Child->SetParent(nullptr, Transform::kWorldPositionStays));
    EXPECT_FLOAT_EQ(m_Child->GetRect().width, 100.0f);
    EXPECT_TRUE(Near(m_WorldBefore, m_Child->GetPosition()));
    ASSERT_TRUE(m_Child->SetParent(m_Large, Transform::kWorldPositionStays)); // the tear-down deletes trees
}

TEST_F(RectTransformWorldValuesTest, CopiesPlacedWithWorldValuesKeepSizeAndWorldPosition)
{
    for (bool worldSpace : {true, false})
    {
        SCOPED_TRACE(worldSpace);
        Object* copy = CloneObjectWithParent(m_Child->GetGameObject(), *m_Small, worldSpace);
        ASSERT_NE(copy, nullptr);
        RectTransform* copied = static_cast<GameObject*>(copy)->QueryComponent<RectTransform>();
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(copied->GetParent(), m_Small);
        if (worldSpace)
        {
            EXPECT_FLOAT_EQ(copied->GetRect().width, 100.0f);
            EXPECT_TRUE(Near(m_WorldBefore, copied->GetPosition()));
        }
        else
        {
            EXPECT_FLOAT_EQ(copied->GetRect().width, 10.0f);
            EXPECT_FLOAT_EQ(copied->GetRect().height, 20.0f);
        }
    }

    // Instantiating at a world position places the copy's pivot there, its rectangle computed from
    // the new father first.
    Object* placed = InstantiateObjectWithParent(m_Child->GetGameObject(), *m_Small, Vector3f(310, 50, 0),
                                                 Quaternionf(0, 0, 0, 1));
    ASSERT_NE(placed, nullptr);
    RectTransform* at = static_cast<GameObject*>(placed)->QueryComponent<RectTransform>();
    EXPECT_TRUE(Near(Vector3f(310, 50, 0), at->GetPosition()));
    EXPECT_FLOAT_EQ(at->GetRect().width, 10.0f);
}

TEST_F(RectTransformTest, DrivenPropertiesAreNotRecorded)
{
    RectTransform* root = Make("root");
    root->SetDrivenByObject(root);
    root->SetDrivenProperties(0x7F);
    EXPECT_EQ(root->GetDrivenByObject(), nullptr);
    EXPECT_EQ(root->GetDrivenProperties(), 0);
}

TEST_F(RectTransformTest, AwakeModesDecideWhetherTheUpdateIsAnnounced)
{
    struct Case
    {
        int mode;
        bool announced;
    } cases[] = {{kDefaultAwakeFromLoad, true},
                 {kAnimationAwakeFromLoad, true},
                 {kDidLoadFromDisk, false},
                 {kInstantiateOrCreateFromCodeAwakeFromLoad, false},
                 {kActivateAwakeFromLoad, false}};
    RectTransform* stored = Produce<RectTransform>();
    stored->Reset();
    stored->SetSizeDelta(Vector2f(10, 10));
    // An object copy: the owner link stays out of it.
    const TestBytes bytes = WriteObjectStream(*stored, kTransferCopyThroughMemory);
    DeleteObject(stored);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        RectTransform* root = Make("root");
        Settle(*root);
        // Loaded values wait for the wake to reach the rectangle.
        ReadObjectStream(*root, bytes, kTransferCopyThroughMemory);
        ASSERT_TRUE(root->IsRectDirty());
        root->AwakeFromLoad(c.mode);
        EXPECT_TRUE(SameRect(MakeRect(-5, -5, 10, 10), root->GetRect()));
        EXPECT_EQ(Heard().size(), c.announced ? 1u : 0u);
        EXPECT_FALSE(root->IsRectDirty());
        DeleteTree(root);
        m_Roots.clear();
        Heard().clear();
    }
}

TEST_F(RectTransformTest, DestroyingBroadcastsRemovalToTheSubtree)
{
    RectTransform* root = Make("root");
    RectTransform* child = Make("child", root);
    Make<Transform>("plain", child);
    Settle(*root);
    child->Deactivate(0);
    EXPECT_TRUE(Heard().empty());
    child->Deactivate(1);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"removed child", "removed plain"}));
}

TEST_F(RectTransformTest, StoredFormIsTheTransformFollowedByTheFiveVectors)
{
    RectTransform* source = Produce<RectTransform>();
    source->Reset();
    source->SetAnchorMin(Vector2f(0.1f, 0.2f));
    source->SetAnchorMax(Vector2f(0.3f, 0.4f));
    source->SetAnchoredPosition(Vector2f(5, 6));
    source->SetSizeDelta(Vector2f(7, 8));
    source->SetPivot(Vector2f(0.9f, 1.0f));
    Transform* plain = Produce<Transform>();
    plain->Reset();
    plain->SetLocalPosition(source->GetLocalPosition());

    const TestBytes transformPart = WriteObjectStream(*plain);
    StreamBytes expected;
    for (float f : {0.1f, 0.2f, 0.3f, 0.4f, 5.0f, 6.0f, 7.0f, 8.0f, 0.9f, 1.0f})
    {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof(bits));
        expected.U32(bits);
    }
    TestBytes full = transformPart;
    full.insert(full.end(), expected.Bytes().begin(), expected.Bytes().end());
    const TestBytes written = WriteObjectStream(*source);
    EXPECT_EQ(written, full);

    // The same values big-endian: every stored value here is 4 bytes or a zero path ID.
    TestBytes swapped = written;
    for (std::size_t i = 0; i + 4 <= swapped.size(); i += 4)
        std::swap(swapped[i], swapped[i + 3]), std::swap(swapped[i + 1], swapped[i + 2]);

    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        RectTransform* target = Produce<RectTransform>();
        target->Reset();
        target->GetRect();
        ASSERT_FALSE(target->IsRectDirty());
        const TestReadResult read = bigEndian ? ReadObjectStream<SwappedStreamReadTransfer>(*target, swapped)
                                              : ReadObjectStream(*target, written);
        EXPECT_EQ(read.consumed, written.size());
        EXPECT_FALSE(read.outOfBounds);
        EXPECT_TRUE(target->IsRectDirty());
        EXPECT_EQ(target->GetAnchorMin().y, 0.2f);
        EXPECT_EQ(target->GetAnchorMax().x, 0.3f);
        EXPECT_EQ(target->GetAnchoredPosition().y, 6.0f);
        EXPECT_EQ(target->GetSizeDelta().x, 7.0f);
        EXPECT_EQ(target->GetPivot().x, 0.9f);
        EXPECT_EQ(target->GetPivot().y, 1.0f);
        DeleteObject(target);
    }
    DeleteObject(source);
    DeleteObject(plain);
}

TEST_F(RectTransformTest, TypeTreeEndsWithTheFiveVectorFields)
{
    RectTransform* rect = Produce<RectTransform>();
    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(BuildObjectTypeTree(*rect, tree));
    const std::string text = DescribeTypeTree(tree);
    EXPECT_EQ(text.rfind("Base:RectTransform:", 0), 0u) << text;
    std::string fields;
    for (const char* name : {"m_AnchorMin", "m_AnchorMax", "m_AnchoredPosition", "m_SizeDelta", "m_Pivot"})
        fields +=
            std::string("  ") + name + ":Vector2f:2097152:8\n    x:float:2097152:4\n    y:float:2097152:4\n";
    ASSERT_GE(text.size(), fields.size());
    EXPECT_EQ(text.substr(text.size() - fields.size()), fields) << text;
    DeleteObject(rect);
}

// Data of an older layout: the anchored position under its former name, the pivot missing.
struct OldRectLayout
{
    static const char* GetTypeString() { return "RectTransform"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "m_Position", 0x200000);
        transfer.Transfer(sizeDelta, "m_SizeDelta", 0x200000);
    }
    Vector2f position{11, 12};
    Vector2f sizeDelta{13, 14};
};

TEST_F(RectTransformTest, SafeReadTakesTheFormerNameOfTheAnchoredPosition)
{
    OldRectLayout old;
    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(BuildTypeTree(old, tree));
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        const TestBytes bytes = bigEndian ? WriteToBytes<SwappedStreamWriteTransfer>(old)
                                          : WriteToBytes<StreamWriteTransfer>(old);
        RectTransform* rect = Produce<RectTransform>();
        rect->Reset();
        rect->SetPivot(Vector2f(0.0f, 1.0f));
        rect->GetRect();
        const ObjectSafeReadResult result =
            SafeReadObjectStream(*rect, tree, bytes, bigEndian ? kTransferSwapEndianess : kNoTransferFlags);
        EXPECT_TRUE(result.begun);
        EXPECT_FALSE(result.failed);
        EXPECT_EQ(rect->GetAnchoredPosition().x, 11.0f);
        EXPECT_EQ(rect->GetAnchoredPosition().y, 12.0f);
        EXPECT_EQ(rect->GetSizeDelta().y, 14.0f);
        EXPECT_EQ(rect->GetPivot().y, 1.0f) << "a missing field keeps its value";
        EXPECT_TRUE(rect->IsRectDirty());
        DeleteObject(rect);
    }
}

// Records what the animation module is told.
class RecordingAnimationModule : public AnimationModuleInterface
{
public:
    void RegisterCustomBinding(const TypeInfo* type, std::int32_t kind,
                               CustomAnimationBinding* binding) override
    {
        calls.push_back({type, kind, binding});
    }
    struct Call
    {
        const TypeInfo* type;
        std::int32_t kind;
        CustomAnimationBinding* binding;
    };
    std::vector<Call> calls;
};

TEST_F(RectTransformTest, AnimationBindingIsRegisteredAndWithdrawnBeforeItIsFreed)
{
    // The fixture initialised the class without a module: nothing was made, and clean-up frees nothing.
    EXPECT_EQ(GetRectTransformAnimationBinding(), nullptr);
    RectTransform::UnregisterAnimationBinding();

    RecordingAnimationModule module;
    SetAnimationModuleInterface(&module);
    RectTransform::RegisterAnimationBinding();
    CustomAnimationBinding* binding = GetRectTransformAnimationBinding();
    ASSERT_NE(binding, nullptr);
    ASSERT_EQ(module.calls.size(), 1u);
    EXPECT_EQ(module.calls[0].type, TypeOf<RectTransform>());
    EXPECT_EQ(module.calls[0].kind, 28);
    EXPECT_EQ(module.calls[0].binding, binding);

    RectTransform::UnregisterAnimationBinding();
    EXPECT_EQ(GetRectTransformAnimationBinding(), nullptr);
    ASSERT_EQ(module.calls.size(), 2u);
    EXPECT_EQ(module.calls[1].type, TypeOf<RectTransform>());
    EXPECT_EQ(module.calls[1].binding, nullptr);
    SetAnimationModuleInterface(nullptr);
}

TEST_F(RectTransformTest, AnimationBindingAnimatesOnlyTheLocalZ)
{
    RecordingAnimationModule module;
    SetAnimationModuleInterface(&module);
    RectTransform::RegisterAnimationBinding();
    const CustomAnimationBinding& binding = *GetRectTransformAnimationBinding();

    struct Case
    {
        const char* attribute;
        bool reference;
        bool bound;
    } cases[] = {{"m_LocalPosition.z", false, true},
                 {"m_LocalPosition.z", true, false},
                 {"m_LocalPosition.x", false, false},
                 {"m_AnchoredPosition.x", false, false}};
    for (const Case& c : cases)
    {
        GenericBinding generic;
        EXPECT_EQ(binding.GenerateBinding(core::string(c.attribute), c.reference, generic), c.bound)
            << c.attribute;
        if (c.bound)
        {
            // zlib.crc32(b"m_LocalPosition.z")
            EXPECT_EQ(generic.attribute, 0x79354c53u);
            EXPECT_EQ(binding.GetValueType(generic), GetNonObjectType(100002));
        }
    }
    GenericBinding other;
    other.attribute = 0x12345678u;
    EXPECT_EQ(binding.GetValueType(other), nullptr);
    core::string text;
    binding.PropertyPathToAttribute(text, nullptr, core::string("m_LocalPosition.z"));
    EXPECT_STREQ(text.c_str(), "m_LocalPosition.z");
    binding.PropertyPathToAttribute(text, nullptr, core::string("m_LocalPosition.y"));
    EXPECT_STREQ(text.c_str(), "");
    binding.AttributeToPropertyPath(text, other);
    EXPECT_STREQ(text.c_str(), "m_LocalPosition.z");

    RectTransform* root = Make("root");
    RectTransform* child = Make("child", root);
    child->SetAnchoredPosition(Vector2f(3, 4));
    Settle(*root);
    child->GetRect();
    BoundCurve bound;
    bound.targetObject = child;
    binding.SetFloatValue(bound, 9.0f);
    EXPECT_TRUE(Near(Vector3f(3, 4, 9), child->GetLocalPosition()));
    EXPECT_EQ(binding.GetFloatValue(bound), 9.0f);

    // The same value wakes nothing: a dirty rectangle stays dirty.
    TestBytes bytes = WriteObjectStream(*child);
    ReadObjectStream(*child, bytes);
    ASSERT_TRUE(child->IsRectDirty());
    binding.SetFloatValue(bound, 9.0f);
    EXPECT_TRUE(child->IsRectDirty());
    binding.SetFloatValue(bound, 2.0f);
    EXPECT_FALSE(child->IsRectDirty());
    EXPECT_TRUE(Near(Vector3f(3, 4, 2), child->GetLocalPosition()));

    // Objects of other classes are neither read nor written.
    Transform* plain = Make<Transform>("plain");
    bound.targetObject = plain;
    binding.SetFloatValue(bound, 5.0f);
    EXPECT_EQ(plain->GetLocalPosition().z, 0.0f);
    EXPECT_EQ(binding.GetFloatValue(bound), 0.0f);
    bound.targetObject = nullptr;
    EXPECT_EQ(binding.GetFloatValue(bound), 0.0f);
    EXPECT_EQ(binding.GetReferenceValue(bound), 0);

    RectTransform::UnregisterAnimationBinding();
    SetAnimationModuleInterface(nullptr);
}
} // namespace
} // namespace recttest
