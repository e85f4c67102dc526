// World-space results are checked against hand-computed numbers and against products of plain
// TRS matrices built and inverted by the math library, which shares no code with the transform's
// walks.

#include <cmath>

#include "Runtime/BaseClasses/Tests/TransformTestFixture.h"
#include "Runtime/BaseClasses/TransformWorldSpace.h"

using namespace transformtest;

namespace
{
struct TRS
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
};

Matrix4x4f MatrixOf(const TRS& trs)
{
    Matrix4x4f m;
    m.SetTRS(trs.position, trs.rotation, trs.scale);
    return m;
}

// Root, middle and leaf of one chain.
struct ChainCase
{
    const char* name;
    TRS nodes[3];
};

const Quaternionf kIdentity = Quaternionf::Identity();

const ChainCase kChains[] = {
    {"translated only",
     {{{1, 2, 3}, kIdentity, {1, 1, 1}},
      {{0, 5, 0}, kIdentity, {1, 1, 1}},
      {{1, 0, 0}, kIdentity, {1, 1, 1}}}},
    {"rotated parents",
     {{{1, 0, 0}, AxisAngle({0, 0, 1}, 90), {1, 1, 1}},
      {{2, 0, 0}, AxisAngle({1, 1, 0}, 35), {1, 1, 1}},
      {{0, 1, 2}, AxisAngle({0, 1, 0}, -60), {1, 1, 1}}}},
    {"uniformly scaled",
     {{{0, 0, 1}, AxisAngle({0, 1, 0}, 30), {2, 2, 2}},
      {{1, 1, 0}, AxisAngle({1, 0, 0}, 45), {0.5f, 0.5f, 0.5f}},
      {{3, 0, 0}, kIdentity, {3, 3, 3}}}},
    {"non-uniform and rotated (sheared leaf)",
     {{{1, -2, 0}, AxisAngle({0, 0, 1}, 30), {1, 3, 1}},
      {{0, 1, 1}, AxisAngle({1, 2, 3}, 50), {2, 1, 0.5f}},
      {{1, 1, 1}, AxisAngle({0, 1, 1}, 20), {1, 1, 2}}}},
    {"mirrored parent",
     {{{0, 0, 0}, kIdentity, {-1, 1, 1}},
      {{1, 2, 0}, AxisAngle({0, 0, 1}, 40), {1, 1, 1}},
      {{0, 1, 0}, AxisAngle({1, 0, 0}, 25), {1, 1, 1}}}},
    {"mirrored, rotated and doubly flipped",
     {{{2, 0, 1}, AxisAngle({0, 1, 0}, 70), {-2, 2, 2}},
      {{1, 0, 0}, AxisAngle({1, 0, 1}, 15), {1, -1, 1}},
      {{0, 0, 3}, AxisAngle({0, 0, 1}, 80), {1, 1, -1}}}},
};

::testing::AssertionResult MatricesNear(const Matrix4x4f& expected, const Matrix4x4f& actual,
                                        float tolerance = 1e-4f)
{
    for (int i = 0; i < 16; ++i)
    {
        if (!(std::fabs(expected[i] - actual[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "element " << i << ": expected " << expected[i] << " got " << actual[i];
    }
    return ::testing::AssertionSuccess();
}

Vector3f ToVector3(const Vector4f& v)
{
    return Vector3f(v.x, v.y, v.z);
}

Vector3f RotateByMatrix(const Quaternionf& q, const Vector3f& v)
{
    Matrix4x4f m;
    QuaternionToMatrix(q, m);
    return m.MultiplyVector3(v);
}
} // namespace

class TransformWorldSpaceTest : public TransformTest
{
protected:
    // The chain as three transforms; returns the leaf.
    Transform* MakeChain(const ChainCase& c)
    {
        Transform* root =
            MakeNode("root", nullptr, false, c.nodes[0].position, c.nodes[0].rotation, c.nodes[0].scale);
        Transform* middle =
            MakeNode("middle", root, false, c.nodes[1].position, c.nodes[1].rotation, c.nodes[1].scale);
        Transform* leaf =
            MakeNode("leaf", middle, false, c.nodes[2].position, c.nodes[2].rotation, c.nodes[2].scale);
        root->EnsureTransformHierarchy();
        return leaf;
    }

    static Matrix4x4f OracleWorld(const ChainCase& c)
    {
        Matrix4x4f rootMiddle;
        Matrix4x4f world;
        MultiplyMatrices4x4Scalar(MatrixOf(c.nodes[0]), MatrixOf(c.nodes[1]), rootMiddle);
        MultiplyMatrices4x4Scalar(rootMiddle, MatrixOf(c.nodes[2]), world);
        return world;
    }
};

TEST_F(TransformWorldSpaceTest, QueriesAgreeWithTheProductOfTheNodeMatrices)
{
    const Vector3f point(0.5f, -1.5f, 2.0f);
    for (const ChainCase& c : kChains)
    {
        Transform* leaf = MakeChain(c);
        const Matrix4x4f world = OracleWorld(c);
        Matrix4x4f inverse;
        ASSERT_TRUE(InvertMatrix3DAffine(world, inverse)) << c.name;

        EXPECT_TRUE(Near(world.MultiplyPoint3(Vector3f(0, 0, 0)), leaf->GetPosition())) << c.name;
        EXPECT_TRUE(Near(world.MultiplyPoint3(point), leaf->TransformPoint(point))) << c.name;
        EXPECT_TRUE(Near(world.MultiplyVector3(point), leaf->TransformVector(point))) << c.name;
        EXPECT_TRUE(Near(inverse.MultiplyPoint3(point), leaf->InverseTransformPoint(point))) << c.name;
        EXPECT_TRUE(Near(inverse.MultiplyVector3(point), leaf->InverseTransformVector(point))) << c.name;
        EXPECT_TRUE(MatricesNear(world, leaf->GetLocalToWorldMatrix())) << c.name;
        EXPECT_TRUE(MatricesNear(inverse, leaf->GetWorldToLocalMatrix())) << c.name;
        const TransformAccess access = leaf->GetTransformAccess();
        EXPECT_TRUE(MatricesNear(world, GetWorldMatrix(*access.hierarchy, access.index))) << c.name;

        // Without non-uniform scale the world rotation takes all turning and mirroring flips out,
        // so the world scale matrix is diagonal: the scale magnitudes' product, with the mirrorings'
        // sign on the diagonal.
        const Quaternionf rotation = leaf->GetRotation();
        const Matrix3x3f scale = leaf->GetWorldScaleMatrix();
        float magnitude = 1.0f;
        float mirrored = 1.0f;
        bool uniform = true;
        for (const TRS& node : c.nodes)
        {
            magnitude *= std::fabs(node.scale.x);
            mirrored *= node.scale.x * node.scale.y * node.scale.z < 0.0f ? -1.0f : 1.0f;
            uniform = uniform && std::fabs(node.scale.x) == std::fabs(node.scale.y) &&
                      std::fabs(node.scale.y) == std::fabs(node.scale.z);
        }
        if (uniform)
        {
            for (int row = 0; row < 3; ++row)
            {
                for (int col = 0; col < 3; ++col)
                {
                    if (row != col)
                    {
                        EXPECT_NEAR(0.0f, scale.Get(row, col), 1e-4f) << c.name << " " << row << ", " << col;
                    }
                }
            }
            const Vector3f lossy = leaf->GetWorldScaleLossy();
            EXPECT_NEAR(mirrored,
                        (lossy.x < 0 ? -1.0f : 1.0f) * (lossy.y < 0 ? -1.0f : 1.0f) *
                            (lossy.z < 0 ? -1.0f : 1.0f),
                        0.0f)
                << c.name;
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(magnitude, std::fabs(lossy[i]), 1e-4f) << c.name;
        }

        Vector3f position;
        Quaternionf both;
        leaf->GetPositionAndRotation(position, both);
        EXPECT_TRUE(Near(leaf->GetPosition(), position)) << c.name;
        EXPECT_TRUE(SameRotation(rotation, both)) << c.name;

        // Directions turn and mirror but keep their length, and come back.
        const Vector3f direction = leaf->TransformDirection(point);
        EXPECT_NEAR(Magnitude(point), Magnitude(direction), 1e-4f) << c.name;
        EXPECT_TRUE(Near(point, leaf->InverseTransformDirection(direction))) << c.name;

        // The unscaled matrices: world position and rotation only, each the other's inverse.
        const Matrix4x4f noScale = leaf->GetLocalToWorldMatrixNoScale();
        EXPECT_TRUE(Near(position + RotateByMatrix(rotation, point), noScale.MultiplyPoint3(point)))
            << c.name;
        Matrix4x4f product;
        MultiplyMatrices4x4Scalar(noScale, leaf->GetWorldToLocalMatrixNoScale(), product);
        EXPECT_TRUE(product.IsIdentity(1e-4f)) << c.name;

        ForgetRoot(leaf->GetParent()->GetParent());
        DeleteTree(leaf->GetParent()->GetParent());
    }
}

TEST_F(TransformWorldSpaceTest, KnownPositionsAndLossyScales)
{
    struct Case
    {
        const char* name;
        TRS parent;
        TRS child;
        Vector3f position;
        Vector3f lossyScale;
    } cases[] = {
        {"rotated and scaled parent",
         {{1, 2, 3}, AxisAngle({0, 0, 1}, 90), {2, 2, 2}},
         {{1, 0, 0}, kIdentity, {1, 1, 1}},
         {1, 4, 3},
         {2, 2, 2}},
        {"non-uniform parent, scaled child",
         {{0, 0, 0}, AxisAngle({0, 0, 1}, 90), {2, 1, 1}},
         {{0, 1, 0}, kIdentity, {1, 3, 1}},
         {-1, 0, 0},
         {2, 3, 1}},
        {"non-uniform parent, turned child: the scale follows the child's axes",
         {{0, 0, 0}, AxisAngle({0, 0, 1}, 90), {2, 1, 1}},
         {{0, 0, 0}, AxisAngle({0, 0, 1}, 90), {1, 3, 1}},
         {0, 0, 0},
         {1, 6, 1}},
        {"mirrored parent",
         {{0, 0, 0}, kIdentity, {-1, 1, 1}},
         {{2, 0, 0}, kIdentity, {1, 1, 1}},
         {-2, 0, 0},
         {-1, 1, 1}},
        {"flattened parent",
         {{0, 0, 0}, kIdentity, {0, 1, 1}},
         {{5, 1, 0}, kIdentity, {1, 1, 1}},
         {0, 1, 0},
         {0, 1, 1}},
    };
    for (const Case& c : cases)
    {
        Transform* parent =
            MakeNode("parent", nullptr, false, c.parent.position, c.parent.rotation, c.parent.scale);
        Transform* child =
            MakeNode("child", parent, false, c.child.position, c.child.rotation, c.child.scale);
        EXPECT_TRUE(Near(c.position, child->GetPosition())) << c.name;
        EXPECT_TRUE(Near(c.lossyScale, child->GetWorldScaleLossy())) << c.name;
        ForgetRoot(parent);
        DeleteTree(parent);
    }
}

TEST_F(TransformWorldSpaceTest, ARootStoresWorldValuesUnchanged)
{
    Transform* root =
        MakeNode("root", nullptr, false, Vector3f(1, 2, 3), AxisAngle({0, 1, 0}, 30), Vector3f(2, 3, 4));
    EXPECT_TRUE(Near(Vector3f(1, 2, 3), root->GetPosition()));
    const Vector3f target(-4.25f, 7.5f, 1e-3f);
    root->SetPosition(target);
    EXPECT_EQ(target, root->GetLocalPosition());
    const Quaternionf rotation = AxisAngle({1, 0, 0}, 10);
    root->SetRotation(rotation);
    EXPECT_TRUE(SameRotation(rotation, root->GetLocalRotation(), 1e-6f));
}

TEST_F(TransformWorldSpaceTest, AZeroFatherScaleGivesZeroInsteadOfInfinities)
{
    Transform* father = MakeNode("father", nullptr, false, Vector3f(1, 0, 0), kIdentity, Vector3f(0, 1, 1));
    Transform* child = MakeNode("child", father, false, Vector3f(3, 3, 3));
    for (const Vector3f& p : {Vector3f(5, 1, 2), Vector3f(-7, 0, 0), Vector3f(1e6f, 2, 3)})
        EXPECT_EQ(0.0f, father->InverseTransformPoint(p).x);
    child->SetPosition(Vector3f(9, 2, 2));
    EXPECT_EQ(0.0f, child->GetLocalPosition().x);
    EXPECT_TRUE(Near(Vector3f(0, 2, 2), child->GetLocalPosition()));
    const Matrix4x4f worldToLocal = child->GetWorldToLocalMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(worldToLocal[i])) << i;
}

TEST_F(TransformWorldSpaceTest, NegativeFatherScaleFlipsRotationsAndDirections)
{
    const Quaternionf q = Normalize(Quaternionf(0.1f, 0.3f, -0.2f, 0.9f));
    Transform* father =
        MakeNode("father", nullptr, false, Vector3f(0, 0, 0), AxisAngle({0, 0, 1}, 30), Vector3f(-1, 1, 1));
    Transform* child = MakeNode("child", father, false, Vector3f(0, 0, 0), q);
    const Quaternionf expected = AxisAngle({0, 0, 1}, 30) * Quaternionf(q.x, -q.y, -q.z, q.w);
    EXPECT_TRUE(SameRotation(expected, child->GetRotation(), 1e-6f));

    Transform* stretched =
        MakeNode("stretched", nullptr, false, Vector3f(0, 0, 0), kIdentity, Vector3f(-2, 1, 1));
    Transform* turned = MakeNode("turned", stretched, false, Vector3f(0, 0, 0), q);
    const Vector3f d(1, 2, 3);
    Vector3f rotated = RotateByMatrix(q, d);
    rotated.x = -rotated.x;
    EXPECT_TRUE(Near(rotated, turned->TransformDirection(d)));
    EXPECT_NEAR(Magnitude(d), Magnitude(turned->TransformDirection(d)), 1e-5f);
}

TEST_F(TransformWorldSpaceTest, WorldSettersLandOnTheWorldValue)
{
    for (const ChainCase& c : kChains)
    {
        Transform* leaf = MakeChain(c);
        const Vector3f position(3, -1, 2);
        const Quaternionf rotation = AxisAngle({1, 2, 0}, 75);
        leaf->SetPosition(position);
        EXPECT_TRUE(Near(position, leaf->GetPosition())) << c.name;
        leaf->SetRotation(rotation);
        EXPECT_TRUE(SameRotation(rotation, leaf->GetRotation())) << c.name;
        EXPECT_TRUE(Near(position, leaf->GetPosition())) << c.name << ": turning keeps the position";

        const Vector3f otherPosition(-2, 4, 0.5f);
        const Quaternionf otherRotation = AxisAngle({0, 1, 1}, -40);
        leaf->SetPositionAndRotation(otherPosition, otherRotation);
        EXPECT_TRUE(Near(otherPosition, leaf->GetPosition())) << c.name;
        EXPECT_TRUE(SameRotation(otherRotation, leaf->GetRotation())) << c.name;

        const Vector3f localPoint(1, 0.5f, -1);
        const Vector3f target(10, 0, 0);
        leaf->MoveLocalPointTo(target, localPoint);
        EXPECT_TRUE(Near(target, leaf->TransformPoint(localPoint), 1e-3f)) << c.name;

        ForgetRoot(leaf->GetParent()->GetParent());
        DeleteTree(leaf->GetParent()->GetParent());
    }
}

TEST_F(TransformWorldSpaceTest, SettersWithoutNotificationOnlySetTheChangeBits)
{
    Transform* root = MakeNode("root", nullptr, true, Vector3f(1, 0, 0), AxisAngle({0, 0, 1}, 45));
    Transform* child = MakeNode("child", root, true);
    root->EnsureTransformHierarchy();
    std::int32_t system = Dispatch().RegisterSystem(TransformChangeDispatch::kInterestedInRotation);
    TransformHierarchy* h = root->GetTransformAccess().hierarchy;
    Dispatch().SetSystemInterested(h, 1, system, true);
    const std::uint32_t rotationBit = 1u << system;

    struct Case
    {
        const char* name;
        void (*set)(Transform& t);
        std::uint32_t bits;
    } cases[] = {
        {"position", [](Transform& t) { t.SetPositionWithoutNotification(Vector3f(4, 4, 4)); }, 0},
        {"rotation",
         [](Transform& t) {
             t.SetRotationWithoutNotification(AxisAngle({1, 0, 0}, 20));
         },
         1},
        {"both",
         [](Transform& t) {
             t.SetPositionAndRotationWithoutNotification(Vector3f(1, 2, 3), AxisAngle({0, 1, 0}, 5));
         },
         1},
    };
    for (const Case& c : cases)
    {
        Settle(*root);
        c.set(*child);
        EXPECT_TRUE(Deliveries().empty()) << c.name;
        EXPECT_EQ(0u, Dispatch().GetQueueLength()) << c.name;
        EXPECT_EQ(0, h->pendingTransformChanged[1]) << c.name;
        EXPECT_EQ(GetHasChangedSystemMask() | (c.bits != 0 ? rotationBit : 0u), h->systemChanged[1])
            << c.name;
    }
    EXPECT_TRUE(Near(Vector3f(1, 2, 3), child->GetPosition()));
    Dispatch().UnregisterSystem(&system);
}

TEST_F(TransformWorldSpaceTest, PlacingANodeAtItsOwnWorldValuesKeepsItsLocalValues)
{
    for (const ChainCase& c : kChains)
    {
        // Only fathers without shear: the middle node keeps its local values exactly.
        if (std::string(c.name).find("sheared") != std::string::npos)
            continue;
        Transform* leaf = MakeChain(c);
        Transform* middle = leaf->GetParent();
        const TransformAccess access = middle->GetTransformAccess();
        const TransformTRS before = access.hierarchy->localTransforms[access.index];
        const Vector3f position = middle->GetPosition();
        const Quaternionf rotation = middle->GetRotation();
        const Matrix3x3f scale = middle->GetWorldScaleMatrix();
        SetWorldPositionRotationScale(*access.hierarchy, access.index, position, rotation, scale);
        const TransformTRS& after = access.hierarchy->localTransforms[access.index];
        EXPECT_TRUE(Near(ToVector3(before.position), ToVector3(after.position))) << c.name;
        EXPECT_TRUE(SameRotation(before.rotation, after.rotation)) << c.name;
        EXPECT_TRUE(Near(ToVector3(before.scale), ToVector3(after.scale))) << c.name;
        ForgetRoot(middle->GetParent());
        DeleteTree(middle->GetParent());
    }

    // A new world scale under a scaled father becomes the quotient, and is reported as a change.
    Transform* father =
        MakeNode("father", nullptr, false, Vector3f(0, 0, 0), AxisAngle({0, 1, 0}, 90), Vector3f(2, 2, 2));
    Transform* child = MakeNode("child", father);
    father->EnsureTransformHierarchy();
    Matrix3x3f wanted;
    wanted.SetIdentity();
    wanted.Get(0, 0) = 4;
    wanted.Get(1, 1) = 6;
    const TransformAccess access = child->GetTransformAccess();
    EXPECT_TRUE(SetWorldPositionRotationScale(*access.hierarchy, access.index, Vector3f(0, 0, 0),
                                              child->GetRotation(), wanted));
    EXPECT_TRUE(Near(Vector3f(2, 3, 0.5f), child->GetLocalScale()));
    EXPECT_EQ(kTransformTypeNonUniformScale, access.hierarchy->transformType[access.index]);
}

TEST_F(TransformWorldSpaceTest, DeepChainsConvertBothWays)
{
    // Deeper than the conversions keep on the stack.
    Transform* root = MakeNode("root");
    Transform* node = root;
    for (int i = 0; i < 100; ++i)
        node = MakeNode("n", node, false, Vector3f(0.1f, 0, 0), AxisAngle({0, 0, 1}, 3), Vector3f(1, 1, 1));
    const Vector3f point(0.25f, 0.5f, 1.0f);
    EXPECT_TRUE(Near(point, node->InverseTransformPoint(node->TransformPoint(point)), 1e-3f));
    const Vector3f target(1, 2, 3);
    node->SetPosition(target);
    EXPECT_TRUE(Near(target, node->GetPosition(), 1e-3f));
}

namespace
{
const RotationOrder kAllOrders[] = {kOrderXYZ, kOrderXZY, kOrderYZX, kOrderYXZ, kOrderZXY, kOrderZYX};

// The axes of each order in the order they are applied.
const int kApplication[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};

Quaternionf ComposeWithLibraryTrigonometry(const Vector3f& degrees, RotationOrder order)
{
    Quaternionf q = Quaternionf::Identity();
    for (int step = 0; step < 3; ++step)
    {
        const int axis = kApplication[order][step];
        Vector3f unit(0, 0, 0);
        unit[axis] = 1.0f;
        q = AxisAngle(unit, degrees[axis]) * q;
    }
    return q;
}
} // namespace

TEST_F(TransformWorldSpaceTest, EulerAnglesComposeInTheirOrderAndComeBack)
{
    Transform* t = MakeNode("t");
    t->EnsureTransformHierarchy();
    for (RotationOrder order : kAllOrders)
    {
        const Vector3f angles(10, 20, 30);
        t->SetLocalEulerAngles(angles, order);
        EXPECT_TRUE(SameRotation(ComposeWithLibraryTrigonometry(angles, order), t->GetLocalRotation(), 1e-5f))
            << "order " << order;
        EXPECT_TRUE(Near(angles, t->GetLocalEulerAngles(order), 2e-3f)) << "order " << order;

        // Angles outside the ranges come back as the equivalent angles inside them.
        const Vector3f wide(-100, 45, 170);
        t->SetLocalEulerAngles(wide, order);
        const Vector3f inRange = t->GetLocalEulerAngles(order);
        EXPECT_LE(std::fabs(inRange[kApplication[order][1]]), 90.0f) << "order " << order;
        EXPECT_TRUE(
            SameRotation(t->GetLocalRotation(), ComposeWithLibraryTrigonometry(inRange, order), 1e-5f))
            << "order " << order;

        t->SetLocalEulerAngles(Vector3f(0, 0, 0), order);
        EXPECT_EQ(Quaternionf::Identity(), t->GetLocalRotation()) << "order " << order;

        // A middle angle of 90: the last-applied angle comes back as 0 and the first takes the
        // rest, and the angles still give the same rotation.
        Vector3f locked(0, 0, 0);
        locked[kApplication[order][0]] = 25;
        locked[kApplication[order][1]] = 90;
        locked[kApplication[order][2]] = 40;
        t->SetLocalEulerAngles(locked, order);
        const Quaternionf lockedRotation = t->GetLocalRotation();
        const Vector3f back = t->GetLocalEulerAngles(order);
        EXPECT_EQ(0.0f, back[kApplication[order][2]]) << "order " << order;
        EXPECT_NEAR(90.0f, back[kApplication[order][1]], 2e-2f) << "order " << order;
        EXPECT_TRUE(SameRotation(lockedRotation, ComposeWithLibraryTrigonometry(back, order), 1e-5f))
            << "order " << order;
    }
}

TEST_F(TransformWorldSpaceTest, RotationsAboutAnAxisTurnInPlace)
{
    Transform* father =
        MakeNode("father", nullptr, false, Vector3f(1, 2, 3), AxisAngle({1, 0, 0}, 30), Vector3f(2, 2, 2));
    Transform* child = MakeNode("child", father, false, Vector3f(1, 0, 0), AxisAngle({0, 1, 0}, 10));
    const Vector3f position = child->GetPosition();
    const Quaternionf before = child->GetRotation();

    child->RotateAround(Vector3f(0, 0, 5), 3.14159265f / 2);
    EXPECT_TRUE(SameRotation(AxisAngle({0, 0, 1}, 90) * before, child->GetRotation()));
    EXPECT_TRUE(Near(position, child->GetPosition()));

    const Quaternionf turned = child->GetLocalRotation();
    child->RotateAround(Vector3f(0, 0, 0), 1.0f);
    EXPECT_TRUE(SameRotation(turned, child->GetLocalRotation(), 1e-6f)) << "a zero axis turns nothing";

    child->RotateAroundLocal(Vector3f(2, 0, 0), 3.14159265f / 3);
    EXPECT_TRUE(SameRotation(AxisAngle({1, 0, 0}, 60) * turned, child->GetLocalRotation()));
    const Quaternionf local = child->GetLocalRotation();
    child->RotateAroundLocal(Vector3f(0.003f, 0, 0), 1.0f);
    EXPECT_EQ(local, child->GetLocalRotation()) << "axes of squared length up to 1e-5 are ignored";
}
