// The line renderer component: its state after reset, the point operations with their checks and
// messages, copy on write against a job's references, the consistency clamps, strip vertex counts,
// bounds in both spaces following transform changes, and its stored form (round trip, the older
// "m_WorldSpace" name).

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Animation/AnimationModuleInterface.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Renderers/LineRendererAnimationBinding.h"
#include "Runtime/Renderers/LineParametersTransfer.h"
#include "Runtime/Renderers/RendererUpdateManager.h"
#include "Runtime/Renderers/Tests/LineRendererTestFixture.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

using namespace rendertest;

namespace
{
using LineRendererTests = LineRendererTest;

std::vector<Vector3f> PointsOf(const LineRenderer& line)
{
    std::vector<Vector3f> points(static_cast<std::size_t>(line.GetPositionCount()));
    line.GetPositions(points.data(), points.size());
    return points;
}

bool SamePoint(const Vector3f& a, const Vector3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

TEST_F(LineRendererTests, ANewLineHasTwoWorldPointsAndTheSettingsOfANewLine)
{
    LineRenderer* line = MakeLine();
    ASSERT_NE(line, nullptr);
    const std::vector<Vector3f> points = PointsOf(*line);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_TRUE(SamePoint(points[0], Vector3f(0, 0, 0)));
    EXPECT_TRUE(SamePoint(points[1], Vector3f(0, 0, 1)));
    EXPECT_TRUE(line->GetUseWorldSpace());
    EXPECT_FALSE(line->GetLoop());
    const LineParameters& parameters = line->GetParameters();
    EXPECT_EQ(parameters.widthMultiplier, 1.0f);
    ASSERT_EQ(parameters.widthCurve.GetKeyCount(), 1);
    EXPECT_EQ(parameters.widthCurve.GetKey(0).time, 0.0f);
    EXPECT_EQ(parameters.widthCurve.GetKey(0).value, 1.0f);
    const ColorRGBAf start = parameters.colorGradient.Evaluate(0.0f), end = parameters.colorGradient.Evaluate(1.0f);
    EXPECT_TRUE(start.r == 1 && start.g == 1 && start.b == 1 && start.a == 1);
    EXPECT_TRUE(end.r == 1 && end.g == 1 && end.b == 1 && end.a == 1);
    EXPECT_EQ(parameters.numCornerVertices, 0);
    EXPECT_EQ(parameters.numCapVertices, 0);
    EXPECT_EQ(parameters.alignment, 0);
    EXPECT_EQ(parameters.generateLightingData, false);
    // Lines draw without motion vectors or probes.
    EXPECT_EQ(line->GetMotionVectors(), 0);
    EXPECT_EQ(line->GetLightProbeUsage(), 0);
    EXPECT_EQ(line->GetReflectionProbeUsage(), 0);
    EXPECT_EQ(line->GetRendererType(), kRendererTypeLine);
}

TEST_F(LineRendererTests, PointOperationsCheckTheirIndicesAndLengths)
{
    LineRenderer* line = MakeLine();
    ASSERT_NE(line, nullptr);
    LogCapture log;
    ASSERT_TRUE(log.IsValid());

    line->SetPositionCount(-1);
    EXPECT_EQ(line->GetPositionCount(), 0);
    SetPoints(*line, {{1, 1, 1}, {2, 2, 2}});
    line->SetPositionCount(5);
    std::vector<Vector3f> points = PointsOf(*line);
    ASSERT_EQ(points.size(), 5u);
    EXPECT_TRUE(SamePoint(points[1], Vector3f(2, 2, 2)));
    for (std::size_t i = 2; i < 5; ++i)
        EXPECT_TRUE(SamePoint(points[i], Vector3f(0, 0, 0))) << "new point " << i;
    line->SetPositionCount(1);
    ASSERT_EQ(line->GetPositionCount(), 1);
    EXPECT_TRUE(SamePoint(line->GetPosition(0), Vector3f(1, 1, 1)));
    // Growing again gives zeros, not the values the storage still held.
    line->SetPositionCount(2);
    EXPECT_TRUE(SamePoint(line->GetPosition(1), Vector3f(0, 0, 0)));

    line->SetPosition(2, Vector3f(9, 9, 9));
    EXPECT_EQ(line->GetPositionCount(), 2);
    EXPECT_TRUE(SamePoint(line->GetPosition(-1), Vector3f(0, 0, 0)));

    line->SetPositionCount(3);
    const Vector3f five[5] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}};
    line->SetPositions(five, 5);
    EXPECT_EQ(line->GetPositionCount(), 3) << "a longer array is cut to the count";
    EXPECT_TRUE(SamePoint(line->GetPosition(2), Vector3f(3, 0, 0)));
    const Vector3f one[1] = {{7, 0, 0}};
    line->SetPositions(one, 1);
    points = PointsOf(*line);
    EXPECT_TRUE(SamePoint(points[0], Vector3f(7, 0, 0)));
    EXPECT_TRUE(SamePoint(points[1], Vector3f(2, 0, 0))) << "a shorter array changes only its points";

    Vector3f two[2];
    EXPECT_EQ(line->GetPositions(two, 2), 2);
    EXPECT_TRUE(SamePoint(two[1], Vector3f(2, 0, 0)));

    const std::vector<std::string> expected = {
        "LineRenderer.SetPositionsCount: Vertex count can't be set to negative value!",
        "LineRenderer.SetPosition index out of bounds!",
        "LineRenderer.GetPosition index out of bounds!",
        "LineRenderer.GetPositions array is too small!",
    };
    EXPECT_EQ(log.Messages(), expected);
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_EQ(entry.instanceID, line->GetInstanceID()) << entry.message;
}

TEST_F(LineRendererTests, ChangesWhileAJobHoldsTheBlocksGoToPrivateCopies)
{
    LineRenderer* line = MakeLine();
    ASSERT_NE(line, nullptr);
    // What a geometry job holds while it runs.
    auto* heldPoints = const_cast<LinePositionsBlock*>(&line->GetPositionsBlock());
    auto* heldParameters = const_cast<LineParameters*>(&line->GetParameters());
    heldPoints->AddRef();
    heldParameters->AddRef();

    line->SetPosition(1, Vector3f(5, 5, 5));
    LineParameters* writable = line->GetWritableParameters();
    ASSERT_NE(writable, nullptr);
    writable->widthMultiplier = 3.0f;

    EXPECT_NE(&line->GetPositionsBlock(), heldPoints);
    EXPECT_NE(&line->GetParameters(), heldParameters);
    EXPECT_TRUE(SamePoint(heldPoints->positions[1], Vector3f(0, 0, 1))) << "the job's snapshot changed";
    EXPECT_EQ(heldParameters->widthMultiplier, 1.0f);
    EXPECT_EQ(heldPoints->refCount.load(), 1) << "the renderer gave up its reference";
    EXPECT_EQ(line->GetParameters().refCount.load(), 1);
    EXPECT_TRUE(SamePoint(line->GetPosition(1), Vector3f(5, 5, 5)));
    // Unshared blocks are written in place.
    EXPECT_EQ(line->GetWritableParameters(), &line->GetParameters());
    heldPoints->Release();
    heldParameters->Release();
}

TEST_F(LineRendererTests, TheConsistencyCheckClampsAPrivateCopyOfSharedSettings)
{
    LineRenderer* line = MakeLine();
    ASSERT_NE(line, nullptr);
    LineParameters* parameters = line->GetWritableParameters();
    parameters->numCornerVertices = 200;
    parameters->numCapVertices = -3;
    parameters->widthMultiplier = -1.0f;
    parameters->AddRef(); // another holder
    line->CheckConsistency();
    EXPECT_NE(&line->GetParameters(), parameters);
    EXPECT_EQ(line->GetParameters().numCornerVertices, 90);
    EXPECT_EQ(line->GetParameters().numCapVertices, 0);
    EXPECT_EQ(line->GetParameters().widthMultiplier, 0.0f);
    EXPECT_EQ(parameters->numCornerVertices, 200) << "the other holder's block changed";
    parameters->Release();

    line->GetWritableParameters()->widthMultiplier = std::numeric_limits<float>::quiet_NaN();
    line->CheckConsistency();
    EXPECT_EQ(line->GetParameters().widthMultiplier, 0.0f);
}

TEST_F(LineRendererTests, StripVertexCountsFollowPointsCornersCapsAndLoop)
{
    struct Case
    {
        int points, corners, caps;
        bool loop;
        std::uint64_t vertices;
    };
    const Case cases[] = {
        {3, 0, 0, true, 8}, {3, 0, 0, false, 6}, {3, 0, 5, false, 34}, {4, 2, 0, false, 16},
        {3, 2, 0, true, 24}, {3, 0, 5, true, 8}, {1, 4, 4, false, 0}, {0, 0, 0, true, 0},
    };
    LineRenderer* line = MakeLine();
    ASSERT_NE(line, nullptr);
    for (const Case& c : cases)
    {
        line->SetPositionCount(c.points);
        line->SetLoop(c.loop);
        LineParameters* parameters = line->GetWritableParameters();
        parameters->numCornerVertices = c.corners;
        parameters->numCapVertices = c.caps;
        EXPECT_EQ(line->GetStripVertexCount(), c.vertices)
            << c.points << " points, " << c.corners << " corners, " << c.caps << " caps, loop " << c.loop;
    }
}

TEST_F(LineRendererTests, BoundsFollowThePointsAndTheTransformInTheSpaceThePointsAreIn)
{
    LineRenderer* world = MakeLine("World");
    LineRenderer* local = MakeLine("Local");
    ASSERT_TRUE(world != nullptr && local != nullptr);
    SetPoints(*world, {{0, 0, 0}, {2, 0, 0}});
    EXPECT_TRUE(NearBox(AABB(Vector3f(1, 0, 0), Vector3f(1.5f, 0.5f, 0.5f)), world->GetStoredTransformInfo().worldAABB));

    // One point: a box of half the width around it.
    SetPoints(*world, {{1, 2, 3}});
    world->GetWritableParameters()->widthMultiplier = 2.0f;
    world->SetPosition(0, Vector3f(1, 2, 3));
    EXPECT_TRUE(NearBox(AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1)), world->GetStoredTransformInfo().worldAABB));

    // A local-space line under a parent scaled by 2 is twice as large in the world.
    GameObject* parent = Make("Parent");
    ASSERT_NE(parent, nullptr);
    TransformOf(*parent).SetLocalScale(Vector3f(2, 2, 2));
    TransformOf(local->GetGameObject()).SetParent(&TransformOf(*parent), Transform::kLocalPositionStays);
    local->SetUseWorldSpace(false);
    SetPoints(*local, {{0, 0, 0}, {2, 0, 0}});
    EXPECT_TRUE(NearBox(AABB(Vector3f(1, 0, 0), Vector3f(1.5f, 0.5f, 0.5f)), local->GetStoredTransformInfo().localAABB));
    EXPECT_TRUE(NearBox(AABB(Vector3f(2, 0, 0), Vector3f(3, 1, 1)), local->GetStoredTransformInfo().worldAABB));

    // Moving the transforms: the local line's world box moves with them, the world line's stays
    // and its local box moves the other way.
    SetPoints(*world, {{0, 0, 0}, {2, 0, 0}});
    world->GetWritableParameters()->widthMultiplier = 1.0f;
    world->SetPosition(0, Vector3f(0, 0, 0));
    TransformOf(*parent).SetPosition(Vector3f(0, 10, 0));
    TransformOf(world->GetGameObject()).SetPosition(Vector3f(0, 10, 0));
    GetRendererUpdateManager().UpdateChangedRenderers(nullptr);
    EXPECT_TRUE(NearBox(AABB(Vector3f(2, 10, 0), Vector3f(3, 1, 1)), local->GetStoredTransformInfo().worldAABB));
    EXPECT_TRUE(NearBox(AABB(Vector3f(1, 0, 0), Vector3f(1.5f, 0.5f, 0.5f)), world->GetStoredTransformInfo().worldAABB));
    EXPECT_TRUE(NearBox(AABB(Vector3f(1, -10, 0), Vector3f(1.5f, 0.5f, 0.5f)), world->GetStoredTransformInfo().localAABB));
    EXPECT_EQ(world->GetStoredTransformInfo().worldMatrix.Get(1, 3), 10.0f);
}

TEST_F(LineRendererTests, TheStoredFormRoundTripsAndTakesTheOlderWorldSpaceName)
{
    LineRenderer* source = MakeLine("Source");
    LineRenderer* target = MakeLine("Target");
    ASSERT_TRUE(source != nullptr && target != nullptr);
    SetPoints(*source, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    source->SetUseWorldSpace(false);
    source->SetLoop(true);
    LineParameters* parameters = source->GetWritableParameters();
    parameters->widthMultiplier = 0.25f;
    parameters->widthCurve.AddKey(Keyframe(1.0f, 3.0f));
    parameters->numCornerVertices = 4;
    parameters->numCapVertices = 2;
    parameters->alignment = 1;
    parameters->textureMode = 3;
    parameters->generateLightingData = true;
    const GradientColorKey colors[2] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    parameters->colorGradient.SetColorKeys(colors, 2);

    // After the renderer's data: 3 points, the parameters record (two width keys), then the two
    // flags with no padding after them.
    const TestBytes bytes = WriteObjectStream(*source);
    const TestBytes renderer = [&] {
        TestCacheWriter cacher(16);
        StreamWriteTransfer writer;
        writer.SetupWrite(kNoTransferFlags, 0, 0).Init(cacher);
        source->Renderer::VirtualTransferStreamWrite(writer);
        writer.GetCachedWriter().Finish();
        return cacher.Bytes();
    }();
    ASSERT_EQ(bytes.size(), renderer.size() + 4 + 36 + 208 + 32 + 2);

    {
        const TestReadResult read = ReadObjectStream(*target, bytes);
        EXPECT_FALSE(read.outOfBounds);
        std::vector<Vector3f> points = PointsOf(*target);
        ASSERT_EQ(points.size(), 3u);
        EXPECT_TRUE(SamePoint(points[2], Vector3f(7, 8, 9)));
        EXPECT_FALSE(target->GetUseWorldSpace());
        EXPECT_TRUE(target->GetLoop());
        const LineParameters& stored = target->GetParameters();
        EXPECT_EQ(stored.widthMultiplier, 0.25f);
        ASSERT_EQ(stored.widthCurve.GetKeyCount(), 2);
        EXPECT_EQ(stored.widthCurve.GetKey(1).value, 3.0f);
        EXPECT_EQ(stored.numCornerVertices, 4);
        EXPECT_EQ(stored.numCapVertices, 2);
        EXPECT_EQ(stored.alignment, 1);
        EXPECT_EQ(stored.textureMode, 3);
        EXPECT_TRUE(stored.generateLightingData);
        EXPECT_EQ(stored.colorGradient.Evaluate(1.0f).b, 1.0f);
        target->Reset();
    }

    // An older tree naming the flag "m_WorldSpace".
    TypeTree older(kMemTempAlloc);
    {
        TypeTreeBuilder builder(older, kNoTransferFlags, source, source->GetTypeInfo()->size);
        builder.BeginTransfer("Base", "LineRenderer", source, kNoMetaFlags);
        source->Renderer::VirtualTransferTypeTree(builder);
        dynamic_array<Vector3f> points(kMemTempAlloc);
        builder.Transfer(points, "m_Positions");
        LineParameters scratch(kMemTempAlloc);
        builder.Transfer(scratch, "m_Parameters");
        bool flag = false;
        builder.Transfer(flag, "m_WorldSpace");
        builder.Transfer(flag, "m_Loop");
        builder.EndTransfer();
        ASSERT_FALSE(builder.HasFailed());
    }
    ASSERT_TRUE(target->GetUseWorldSpace());
    const ObjectSafeReadResult safe = SafeReadObjectStream(*target, older, bytes);
    EXPECT_TRUE(safe.begun);
    EXPECT_FALSE(safe.failed);
    EXPECT_FALSE(target->GetUseWorldSpace()) << "the older name was not read";
    EXPECT_EQ(target->GetPositionCount(), 3);
    EXPECT_EQ(target->GetParameters().numCornerVertices, 4);
}

TEST_F(LineRendererTests, VersionOneSettingsBecomeAWidthCurveAndAGradient)
{
    struct Case
    {
        float startWidth, endWidth, multiplier, startKey, endKey;
    };
    const Case cases[] = {{2.0f, 4.0f, 4.0f, 0.5f, 1.0f}, {0.5f, 0.25f, 1.0f, 0.5f, 0.25f}};
    for (const Case& c : cases)
    {
        // The version-1 record: the two widths and two packed colours.
        TypeTree tree(kMemTempAlloc);
        TypeTreeBuilder builder(tree, kNoTransferFlags, nullptr, 0);
        builder.BeginTransfer("Base", "LineParameters", nullptr, kNoMetaFlags);
        builder.SetVersion(1);
        float width = 0.0f;
        builder.Transfer(width, "startWidth");
        builder.Transfer(width, "endWidth");
        GradientPackedKeyColor colour{0};
        builder.Transfer(colour, "m_StartColor");
        builder.Transfer(colour, "m_EndColor");
        builder.EndTransfer();
        ASSERT_FALSE(builder.HasFailed());
        StreamBytes bytes;
        bytes.U32(std::bit_cast<std::uint32_t>(c.startWidth)).U32(std::bit_cast<std::uint32_t>(c.endWidth)).U8(255).U8(0).U8(0).U8(255).U8(0).U8(0).U8(255).U8(51);

        LineParameters parameters(kMemTempAlloc);
        parameters.ResetToDefaults();
        TestBytes data = bytes.Bytes();
        data.resize(data.size() + 8, 0xEE);
        TestCacheSource source(data, 16);
        SafeReadTransfer reader;
        ASSERT_TRUE(reader.BeginObject(tree.Root(), 0, bytes.Bytes().size(), kNoTransferFlags, kMemTempAlloc));
        reader.Bind(source.Cacher());
        reader.Transfer(parameters, "Base");
        EXPECT_FALSE(reader.HasFailed());
        reader.EndRead();

        EXPECT_EQ(parameters.widthMultiplier, c.multiplier);
        ASSERT_EQ(parameters.widthCurve.GetKeyCount(), 2);
        EXPECT_EQ(parameters.widthCurve.GetKey(0).value, c.startKey);
        EXPECT_EQ(parameters.widthCurve.GetKey(1).value, c.endKey);
        const ColorRGBAf start = parameters.colorGradient.Evaluate(0.0f), end = parameters.colorGradient.Evaluate(1.0f);
        EXPECT_TRUE(start.r == 1.0f && start.g == 0.0f && start.a == 1.0f);
        EXPECT_TRUE(end.b == 1.0f && end.r == 0.0f);
        EXPECT_NEAR(end.a, 0.2f, 1e-6f);
    }
}
struct RecordingAnimationModule : AnimationModuleInterface
{
    struct Registration
    {
        const TypeInfo* type;
        std::int32_t kind;
        CustomAnimationBinding* binding;
    };
    void RegisterCustomBinding(const TypeInfo* type, std::int32_t kind, CustomAnimationBinding* binding) override
    {
        registrations.push_back({type, kind, binding});
    }
    std::vector<Registration> registrations;
};

TEST_F(LineRendererTests, TheAnimatedWidthMultiplierIsWrittenIntoAPrivateBlock)
{
    AnimationModuleInterface* previous = GetAnimationModuleInterface();
    RecordingAnimationModule module;
    UnregisterLineRendererWidthBinding();
    SetAnimationModuleInterface(&module);
    RegisterLineRendererWidthBinding();
    LineRendererWidthBinding* binding = GetLineRendererWidthBinding();
    ASSERT_NE(binding, nullptr);
    ASSERT_EQ(module.registrations.size(), 1u);
    EXPECT_EQ(module.registrations[0].type, TypeOf<LineRenderer>());
    EXPECT_EQ(module.registrations[0].kind, 29);

    GenericBinding generic;
    EXPECT_FALSE(binding->GenerateBinding(core::string("m_Parameters.numCornerVertices"), false, generic));
    EXPECT_FALSE(binding->GenerateBinding(core::string("m_Parameters.widthMultiplier"), true, generic));
    ASSERT_TRUE(binding->GenerateBinding(core::string("m_Parameters.widthMultiplier"), false, generic));
    EXPECT_NE(binding->GetValueType(generic), nullptr);

    LineRenderer* line = MakeLine();
    ASSERT_NE(line, nullptr);
    auto* held = const_cast<LineParameters*>(&line->GetParameters());
    held->AddRef(); // a geometry job's reference
    const BoundCurve bound{line, 29};
    binding->SetFloatValue(bound, 3.0f);
    EXPECT_EQ(binding->GetFloatValue(bound), 3.0f);
    EXPECT_EQ(held->widthMultiplier, 1.0f) << "the job's block changed";
    EXPECT_NE(&line->GetParameters(), held);
    held->Release();

    UnregisterLineRendererWidthBinding();
    EXPECT_EQ(GetLineRendererWidthBinding(), nullptr);
    ASSERT_EQ(module.registrations.size(), 2u);
    EXPECT_EQ(module.registrations[1].binding, nullptr) << "withdrawn before it is freed";
    SetAnimationModuleInterface(previous);
}
} // namespace
