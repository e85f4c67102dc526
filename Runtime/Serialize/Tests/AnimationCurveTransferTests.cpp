#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/AnimationCurveTransfer.h"
#include "Runtime/Serialize/Tests/SerializeMathTestHelpers.h"

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

Keyframe MakeKey(float time, float value, float inSlope, float outSlope)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

struct StoredCurve
{
    std::vector<Keyframe> keys;
    std::int32_t preInfinity;
    std::int32_t postInfinity;
    std::int32_t rotationOrder;
};

TestBytes CurveFixture(bool bigEndian, std::int32_t storedCount, const StoredCurve& curve)
{
    FixtureBytes bytes(bigEndian);
    bytes.I32(storedCount);
    for (const Keyframe& key : curve.keys)
        bytes.F32(key.time).F32(key.value).F32(key.inSlope).F32(key.outSlope);
    bytes.I32(curve.preInfinity).I32(curve.postInfinity).I32(curve.rotationOrder);
    return bytes.Bytes();
}

TestBytes CurveFixture(bool bigEndian, const StoredCurve& curve)
{
    return CurveFixture(bigEndian, static_cast<std::int32_t>(curve.keys.size()), curve);
}

TestReadResult ReadCurve(AnimationCurve& curve, const TestBytes& bytes, bool bigEndian,
                         std::uint64_t blockSize = 16)
{
    return bigEndian ? ReadFromBytes<SwappedStreamReadTransfer>(curve, bytes, blockSize)
                     : ReadFromBytes<StreamReadTransfer>(curve, bytes, blockSize);
}

template <typename Curve>
TestBytes WriteCurve(Curve& curve, bool bigEndian, std::uint64_t blockSize = 16)
{
    return bigEndian ? WriteToBytes<SwappedStreamWriteTransfer>(curve, blockSize)
                     : WriteToBytes<StreamWriteTransfer>(curve, blockSize);
}

bool SameKeys(const AnimationCurve& curve, const std::vector<Keyframe>& keys)
{
    return curve.GetKeyCount() == static_cast<int>(keys.size()) &&
           (keys.empty() ||
            std::memcmp(curve.GetKeys().data(), keys.data(), keys.size() * sizeof(Keyframe)) == 0);
}

const StoredCurve kEmptyCurve = {{}, kInfinityConstant, kInfinityConstant, 4};
const StoredCurve kTwoKeyCurve = {{MakeKey(0.0f, 1.0f, 0.5f, -0.5f), MakeKey(2.0f, 3.0f, kInfinity, 0.25f)},
                                  kInfinityPingPong,
                                  kInfinityRepeat,
                                  1};
// Stored modes are taken as they are, also values that name no mode.
const StoredCurve kOddModesCurve = {{MakeKey(-1.0f, -2.0f, 0.0f, 0.0f)}, kInfinityDefault, 8, 0};

TEST(AnimationCurveTransferTest, FloatCurveBytesInBothOrders)
{
    for (bool bigEndian : {false, true})
    {
        for (const StoredCurve* stored : {&kEmptyCurve, &kTwoKeyCurve, &kOddModesCurve})
        {
            const TestBytes fixture = CurveFixture(bigEndian, *stored);
            ASSERT_EQ(fixture.size(), 16 + 16 * stored->keys.size());
            for (std::uint64_t blockSize : {16u, 20u, 4096u})
            {
                SCOPED_TRACE(std::string(bigEndian ? "big-endian" : "little-endian") + ", " +
                             std::to_string(stored->keys.size()) + " keys, blocks of " +
                             std::to_string(blockSize));
                AnimationCurve curve;
                const TestReadResult result = ReadCurve(curve, fixture, bigEndian, blockSize);
                EXPECT_FALSE(result.outOfBounds);
                EXPECT_EQ(result.consumed, fixture.size());
                EXPECT_TRUE(SameKeys(curve, stored->keys));
                EXPECT_EQ(curve.GetPreInfinity(), stored->preInfinity);
                EXPECT_EQ(curve.GetPostInfinity(), stored->postInfinity);
                EXPECT_EQ(curve.GetRotationOrder(), stored->rotationOrder);
                if (!stored->keys.empty())
                {
                    // What the curve read is allocated under the reader's label.
                    EXPECT_EQ(curve.GetKeys().get_memory_label(), kMemTempAlloc);
                }
                EXPECT_EQ(WriteCurve(curve, bigEndian, blockSize), fixture);
            }
        }
    }
}

TEST(AnimationCurveTransferTest, VectorAndRotationCurvesRoundTripKeyByKey)
{
    AnimationCurveVec3 positions;
    KeyframeTpl<Vector3f> position(0.5f, Vector3f(1, 2, 3));
    position.inSlope = Vector3f(4, 5, 6);
    position.outSlope = Vector3f(7, kInfinity, 9);
    positions.AddKey(position);
    positions.AddKey(KeyframeTpl<Vector3f>(1.5f, Vector3f(-1, -2, -3)));
    AnimationCurveQuat rotations;
    rotations.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    KeyframeTpl<Quaternionf> rotation(1.0f, Quaternionf(0.5f, 0.5f, 0.5f, 0.5f));
    rotation.inSlope = Quaternionf(1, 2, 3, 4);
    rotations.AddKey(rotation);
    rotations.SetPostWrapMode(2);

    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const TestBytes positionBytes = WriteCurve(positions, bigEndian);
        ASSERT_EQ(positionBytes.size(), 16u + 40u * 2);
        // The first key as a stream of that order holds it: count, time, then value x.
        FixtureBytes head(bigEndian);
        head.I32(2).F32(0.5f).F32(1.0f);
        EXPECT_TRUE(std::equal(head.Bytes().begin(), head.Bytes().end(), positionBytes.begin()));
        AnimationCurveVec3 positionsRead;
        const TestReadResult positionResult =
            bigEndian ? ReadFromBytes<SwappedStreamReadTransfer>(positionsRead, positionBytes)
                      : ReadFromBytes<StreamReadTransfer>(positionsRead, positionBytes);
        EXPECT_EQ(positionResult.consumed, positionBytes.size());
        ASSERT_EQ(positionsRead.GetKeyCount(), 2);
        EXPECT_EQ(
            std::memcmp(positionsRead.GetKeys().data(), positions.GetKeys().data(), 2 * sizeof(position)), 0);

        const TestBytes rotationBytes = WriteCurve(rotations, bigEndian);
        ASSERT_EQ(rotationBytes.size(), 16u + 52u * 2);
        AnimationCurveQuat rotationsRead;
        const TestReadResult rotationResult =
            bigEndian ? ReadFromBytes<SwappedStreamReadTransfer>(rotationsRead, rotationBytes)
                      : ReadFromBytes<StreamReadTransfer>(rotationsRead, rotationBytes);
        EXPECT_EQ(rotationResult.consumed, rotationBytes.size());
        ASSERT_EQ(rotationsRead.GetKeyCount(), 2);
        EXPECT_EQ(
            std::memcmp(rotationsRead.GetKeys().data(), rotations.GetKeys().data(), 2 * sizeof(rotation)), 0);
        EXPECT_EQ(rotationsRead.GetPostInfinity(), kInfinityRepeat);
    }
}

TEST(AnimationCurveTransferTest, ReadingFewerKeysKeepsTheCapacityAndEmptiesTheCaches)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        AnimationCurve curve;
        for (int i = 0; i < 5; ++i)
            curve.AddKey(Keyframe(static_cast<float>(i), 10.0f * static_cast<float>(i)));
        const size_t capacity = curve.GetKeys().capacity();
        EXPECT_NEAR(curve.Evaluate(0.5f), 5.0f, 1e-5f);
        EXPECT_NEAR(curve.EvaluateClamped(0.5f), 5.0f, 1e-5f);

        const StoredCurve stored = {
            {Keyframe(0.0f, 100.0f), Keyframe(1.0f, 200.0f)}, kInfinityConstant, kInfinityConstant, 4};
        const TestBytes fixture = CurveFixture(bigEndian, stored);
        EXPECT_FALSE(ReadCurve(curve, fixture, bigEndian).outOfBounds);
        EXPECT_EQ(curve.GetKeyCount(), 2);
        EXPECT_EQ(curve.GetKeys().capacity(), capacity);
        // Stale caches would still answer from the old keys' first segment.
        EXPECT_NEAR(curve.Evaluate(0.5f), 150.0f, 1e-4f);
        EXPECT_NEAR(curve.EvaluateClamped(0.5f), 150.0f, 1e-4f);
    }
}

TEST(AnimationCurveTransferTest, BorrowedKeysAreCopiedNotOverwritten)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        Keyframe lent[3] = {Keyframe(0.0f, 7.0f), Keyframe(1.0f, 8.0f), Keyframe(2.0f, 9.0f)};
        AnimationCurve curve;
        curve.GetKeys().assign_external(lent, 3);
        ASSERT_FALSE(ReadCurve(curve, CurveFixture(bigEndian, kTwoKeyCurve), bigEndian).outOfBounds);
        EXPECT_TRUE(curve.GetKeys().owns_data());
        EXPECT_TRUE(SameKeys(curve, kTwoKeyCurve.keys));
        EXPECT_EQ(lent[0].value, 7.0f);
        EXPECT_EQ(lent[1].value, 8.0f);
        EXPECT_EQ(lent[2].value, 9.0f);
    }
}

TEST(AnimationCurveTransferTest, CountsThatCannotFitAreRefusedBeforeSizingTheKeys)
{
    const struct
    {
        const char* what;
        std::int32_t storedCount;
    } cases[] = {
        {"negative", -1},
        {"largest", std::numeric_limits<std::int32_t>::max()},
        // 16 bytes per key: with two keys and the three ints present, three keys cannot fit.
        {"one more than stored", 3},
        {"times sixteen wraps to a small size", 0x10000001},
    };
    for (bool bigEndian : {false, true})
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(bigEndian ? "big-endian, " : "little-endian, ") + c.what);
            const TestBytes fixture = CurveFixture(bigEndian, c.storedCount, kTwoKeyCurve);
            LogCapture log;
            AnimationCurve curve;
            const TestReadResult result = ReadCurve(curve, fixture, bigEndian);
            EXPECT_TRUE(result.outOfBounds);
            EXPECT_EQ(curve.GetKeyCount(), 0);
            EXPECT_EQ(curve.GetKeys().capacity(), 0u);
            const std::vector<LogCapture::Entry> entries = log.Entries();
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_NE(entries[0].message.find("corrupted"), std::string::npos) << entries[0].message;
        }
    }

    // Key by key (vector values, 40 bytes each), the count is bounded the same way.
    FixtureBytes bytes(false);
    bytes.I32(2).F32(0).F32(1).F32(2).F32(3).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0);
    bytes.I32(2).I32(2).I32(4);
    AnimationCurveVec3 curve;
    LogCapture log;
    EXPECT_TRUE(ReadFromBytes<StreamReadTransfer>(curve, bytes.Bytes()).outOfBounds);
    EXPECT_EQ(curve.GetKeyCount(), 0);
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST(AnimationCurveTransferTest, TypeTreeOfFloatAndVectorCurves)
{
    AnimationCurve floats;
    TypeTree floatTree;
    ASSERT_TRUE(BuildTypeTree(floats, floatTree));
    const std::vector<std::string> expectedFloat = {
        "0 Base : AnimationCurve v2 size-1 meta8000",
        "1 m_Curve : vector v1 size-1 meta4001",
        "2 Array : Array v1 size-1 meta1",
        "3 size : int v1 size4 meta1",
        "3 data : Keyframe v2 size16 meta1",
        "4 time : float v1 size4 meta1",
        "4 value : float v1 size4 meta1",
        "4 inSlope : float v1 size4 meta1",
        "4 outSlope : float v1 size4 meta1",
        "1 m_PreInfinity : int v1 size4 meta1",
        "1 m_PostInfinity : int v1 size4 meta1",
        "1 m_RotationOrder : int v1 size4 meta1",
    };
    EXPECT_EQ(DescribeTree(floatTree), expectedFloat);

    AnimationCurveVec3 vectors;
    TypeTree vectorTree;
    ASSERT_TRUE(BuildTypeTree(vectors, vectorTree));
    const std::vector<std::string> lines = DescribeTree(vectorTree);
    ASSERT_EQ(lines.size(), 12u + 3 * 3);
    EXPECT_EQ(lines[4], "3 data : Keyframe v2 size40 meta1");
    EXPECT_EQ(lines[6], "4 value : Vector3f v1 size12 meta1");
    EXPECT_EQ(lines[7], "5 x : float v1 size4 meta1");
    EXPECT_EQ(lines[9], "5 z : float v1 size4 meta1");
    EXPECT_EQ(lines.back(), "1 m_RotationOrder : int v1 size4 meta1");
}
} // namespace
