// Compressed rotation curves: times in hundredths, values and slopes within the packed precision,
// the two slope forms, and stored counts that do not describe the keys giving an empty curve.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Graphics/Mesh/CompressedAnimationCurve.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
QuaternionCurve MakeCurve(const std::vector<float>& times)
{
    QuaternionCurve source;
    source.path = "Hips/Spine";
    for (std::size_t i = 0; i < times.size(); ++i)
    {
        KeyframeTpl<Quaternionf> key;
        key.time = times[i];
        const float angle = 0.4f * static_cast<float>(i);
        key.value = Quaternionf(0.0f, std::sin(angle), 0.0f, std::cos(angle));
        key.inSlope = Quaternionf(0.1f * i, -0.2f, 0.3f, 0.05f * i);
        key.outSlope = Quaternionf(-0.1f * i, 0.25f, 0.0f, 0.5f);
        source.curve.GetKeys().push_back(key);
    }
    source.curve.SetPreWrapMode(2);
    source.curve.SetPostWrapMode(4);
    return source;
}

// The stored values: the first time, then the steps between key times.
std::vector<std::uint32_t> StoredTimes(const CompressedAnimationCurve& compressed)
{
    std::vector<std::uint32_t> steps(compressed.m_Times.m_NumItems);
    EXPECT_TRUE(compressed.m_Times.DecodeInts32(steps.data()));
    return steps;
}
} // namespace

TEST(CompressedAnimationCurve, TimesAreStoredInHundredthsAndTruncated)
{
    CompressedAnimationCurve compressed;
    compressed.EncodeRotationCurve(MakeCurve({0.0f, 0.5f, 1.25f}));
    EXPECT_EQ(StoredTimes(compressed), (std::vector<std::uint32_t>{0, 50, 75}));
    QuaternionCurve back;
    ASSERT_TRUE(compressed.DecodeRotationCurve(back));
    ASSERT_EQ(back.curve.GetKeyCount(), 3);
    EXPECT_FLOAT_EQ(back.curve.GetKey(1).time, 0.5f);
    EXPECT_FLOAT_EQ(back.curve.GetKey(2).time, 1.25f);

    compressed.EncodeRotationCurve(MakeCurve({0.0f, 0.333f}));
    EXPECT_EQ(StoredTimes(compressed), (std::vector<std::uint32_t>{0, 33}));
    ASSERT_TRUE(compressed.DecodeRotationCurve(back));
    EXPECT_FLOAT_EQ(back.curve.GetKey(1).time, 0.33f);

    // Without a stored offset, negative times come back starting at 0.
    compressed.EncodeRotationCurve(MakeCurve({-1.0f, 0.0f}));
    ASSERT_TRUE(compressed.DecodeRotationCurve(back));
    EXPECT_FLOAT_EQ(back.curve.GetKey(0).time, 0.0f);
    EXPECT_FLOAT_EQ(back.curve.GetKey(1).time, 1.0f);
}

TEST(CompressedAnimationCurve, ValuesSlopesModesAndPathComeBackWithinThePackedPrecision)
{
    const QuaternionCurve source = MakeCurve({0.0f, 0.25f, 0.5f, 1.0f, 2.0f});
    CompressedAnimationCurve compressed;
    compressed.EncodeRotationCurve(source);
    EXPECT_EQ(compressed.m_Slopes.m_NumItems, 20u) << "numeric in-slopes: only those are stored";
    QuaternionCurve back;
    ASSERT_TRUE(compressed.DecodeRotationCurve(back));
    EXPECT_EQ(back.path, source.path);
    EXPECT_EQ(back.curve.GetPreInfinity(), source.curve.GetPreInfinity());
    EXPECT_EQ(back.curve.GetPostInfinity(), source.curve.GetPostInfinity());
    // Six bits over the in-slopes' range [-0.2, 0.4]: values round to the nearest of 64 steps.
    const float slopeError = 0.6f / 63.0f / 2.0f + 1e-5f;
    for (int i = 0; i < 5; ++i)
    {
        const auto& in = source.curve.GetKey(i);
        const auto& out = back.curve.GetKey(i);
        EXPECT_NEAR(out.value.x, in.value.x, 2e-3f);
        EXPECT_NEAR(out.value.y, in.value.y, 2e-3f);
        EXPECT_NEAR(out.value.w, in.value.w, 2e-3f);
        EXPECT_NEAR(out.inSlope.x, in.inSlope.x, slopeError);
        EXPECT_NEAR(out.inSlope.y, in.inSlope.y, slopeError);
        EXPECT_NEAR(out.inSlope.w, in.inSlope.w, slopeError);
        EXPECT_EQ(out.outSlope.x, out.inSlope.x);
        EXPECT_EQ(out.outSlope.w, out.inSlope.w);
    }
}

TEST(CompressedAnimationCurve, ANaNInSlopeStoresTheOutSlopesToo)
{
    QuaternionCurve source = MakeCurve({0.0f, 1.0f, 2.0f});
    source.curve.GetKey(1).inSlope.z = std::numeric_limits<float>::quiet_NaN();
    CompressedAnimationCurve compressed;
    compressed.EncodeRotationCurve(source);
    EXPECT_EQ(compressed.m_Slopes.m_NumItems, 24u);
    QuaternionCurve back;
    ASSERT_TRUE(compressed.DecodeRotationCurve(back));
    EXPECT_NEAR(back.curve.GetKey(2).outSlope.y, 0.25f, 0.01f);
    EXPECT_NEAR(back.curve.GetKey(2).outSlope.w, 0.5f, 0.01f);
}

TEST(CompressedAnimationCurve, CountsThatDoNotDescribeTheKeysGiveAnEmptyCurveAndAnError)
{
    CompressedAnimationCurve good;
    good.EncodeRotationCurve(MakeCurve({0.0f, 1.0f, 2.0f}));
    LogCapture log;

    CompressedAnimationCurve moreTimes = good;
    moreTimes.m_Times.m_NumItems = 4;
    QuaternionCurve back = MakeCurve({0.0f, 1.0f});
    EXPECT_FALSE(moreTimes.DecodeRotationCurve(back));
    EXPECT_EQ(back.curve.GetKeyCount(), 0);

    CompressedAnimationCurve oddSlopes = good;
    oddSlopes.m_Slopes.m_NumItems = 5;
    EXPECT_FALSE(oddSlopes.DecodeRotationCurve(back));

    // Counts that agree but bytes that do not hold them.
    CompressedAnimationCurve shortBytes = good;
    shortBytes.m_Slopes.m_Data.resize(1);
    EXPECT_FALSE(shortBytes.DecodeRotationCurve(back));
    EXPECT_EQ(back.curve.GetKeyCount(), 0);

    ASSERT_EQ(log.Entries().size(), 3u);
    EXPECT_EQ(log.Entries()[0].message, "Compressed rotation curve 'Hips/Spine' does not hold its keys (4 times, 3 "
                                        "values, 12 slopes); it is read as an empty curve");

    QuaternionCurve empty;
    CompressedAnimationCurve none;
    none.EncodeRotationCurve(empty);
    EXPECT_TRUE(none.DecodeRotationCurve(back));
    EXPECT_EQ(back.curve.GetKeyCount(), 0);
}
