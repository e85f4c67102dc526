#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/HalfFloat.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"

namespace
{
class MathBindings : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(GetScriptBindingsTestRuntime().started); }
};

// The probe's words: floats as bits, other words as they are.
struct Words
{
    std::vector<std::string> words;
    float F(size_t i) const
    {
        const std::int32_t bits = static_cast<std::int32_t>(std::stol(words.at(i)));
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
};

Words Call(const char* method, std::initializer_list<void*> arguments)
{
    Words out;
    std::istringstream in(CallTestsMethod("MathTypesProbe", method, arguments));
    std::string word;
    while (in >> word)
        out.words.push_back(word);
    return out;
}

// Hamilton product p * q, (x, y, z, w).
void Multiply(const double p[4], const double q[4], double out[4])
{
    out[0] = p[3] * q[0] + p[0] * q[3] + p[1] * q[2] - p[2] * q[1];
    out[1] = p[3] * q[1] + p[1] * q[3] + p[2] * q[0] - p[0] * q[2];
    out[2] = p[3] * q[2] + p[2] * q[3] + p[0] * q[1] - p[1] * q[0];
    out[3] = p[3] * q[3] - p[0] * q[0] - p[1] * q[1] - p[2] * q[2];
}

// qy * qx * qz of the three half-angle rotations, in double precision.
void EulerReference(double x, double y, double z, double q[4])
{
    const double qx[4] = {std::sin(x / 2), 0, 0, std::cos(x / 2)};
    const double qy[4] = {0, std::sin(y / 2), 0, std::cos(y / 2)};
    const double qz[4] = {0, 0, std::sin(z / 2), std::cos(z / 2)};
    double yx[4];
    Multiply(qy, qx, yx);
    Multiply(yx, qz, q);
}

TEST_F(MathBindings, EulerAnglesRotateAboutZThenXThenY)
{
    const double kDegrees = 3.14159265358979323846 / 180.0;
    const float angles[][3] = {{30, 0, 0}, {0, 45, 0}, {0, 0, 60}, {10, 20, 30}, {-80, 170, 5}, {90, 90, 0}};
    for (const auto& a : angles)
    {
        float x = a[0], y = a[1], z = a[2];
        const Words q = Call("Euler", {&x, &y, &z});
        ASSERT_EQ(q.words.size(), 4u) << x << " " << y << " " << z;
        double expected[4];
        EulerReference(x * kDegrees, y * kDegrees, z * kDegrees, expected);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(q.F(i), expected[i], 2e-6) << x << " " << y << " " << z << " component " << i;
    }
    // Back to degrees in 0..360 away from gimbal lock.
    double q[4];
    EulerReference(10 * kDegrees, 20 * kDegrees, 30 * kDegrees, q);
    float qx = static_cast<float>(q[0]), qy = static_cast<float>(q[1]), qz = static_cast<float>(q[2]),
          qw = static_cast<float>(q[3]);
    const Words e = Call("EulerAngles", {&qx, &qy, &qz, &qw});
    EXPECT_NEAR(e.F(0), 10.0, 1e-3);
    EXPECT_NEAR(e.F(1), 20.0, 1e-3);
    EXPECT_NEAR(e.F(2), 30.0, 1e-3);
}

TEST_F(MathBindings, AxisAngleConversionsAndTheirDegenerateCases)
{
    float degrees = 90, x = 0, y = 0, z = 2; // the axis need not be unit length
    Words q = Call("AngleAxis", {&degrees, &x, &y, &z});
    EXPECT_NEAR(q.F(2), std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(q.F(3), std::sqrt(0.5), 1e-6);
    z = 0;
    q = Call("AngleAxis", {&degrees, &x, &y, &z});
    EXPECT_EQ(q.F(3), 1.0f) << "a zero axis gives the identity";

    const struct
    {
        float q[4];
        float angleDegrees;
        float axis[3];
    } cases[] = {
        {{0, 0, 0, 1}, 0, {1, 0, 0}},
        {{0, 0, 0, 0}, 0, {1, 0, 0}},
        {{0, 0, 0.7071068f, 0.7071068f}, 90, {0, 0, 1}},
        {{0, 0, 0.7071068f, -0.7071068f}, 270, {0, 0, 1}},
    };
    for (const auto& c : cases)
    {
        const Words r = Call("ToAngleAxis", {const_cast<float*>(&c.q[0]), const_cast<float*>(&c.q[1]),
                                             const_cast<float*>(&c.q[2]), const_cast<float*>(&c.q[3])});
        ASSERT_EQ(r.words.size(), 4u);
        EXPECT_NEAR(r.F(0), c.angleDegrees, 1e-3) << c.q[2] << " " << c.q[3];
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(r.F(1 + i), c.axis[i], 1e-5) << c.q[3] << " " << i;
    }

    // The inverse is the conjugate, not divided by the squared length.
    float ix = 0, iy = 0, iz = 0, iw = 2;
    Words inverse = Call("Inverse", {&ix, &iy, &iz, &iw});
    EXPECT_EQ(inverse.F(3), 2.0f);
    ix = 1;
    inverse = Call("Inverse", {&ix, &iy, &iz, &iw});
    EXPECT_EQ(inverse.F(0), -1.0f);
}

TEST_F(MathBindings, LookRotationFallsBackForParallelAndZeroDirections)
{
    float fx = 1, fy = 0, fz = 0, ux = 0, uy = 1, uz = 0;
    Words q = Call("LookRotation", {&fx, &fy, &fz, &ux, &uy, &uz});
    // Forward +x with up +y: a quarter turn about y.
    EXPECT_NEAR(q.F(1), std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(q.F(3), std::sqrt(0.5), 1e-6);
    float w = q.F(3), qx = q.F(0), qy = q.F(1), qz = q.F(2), px = 0, py = 0, pz = 1;
    Words rotated = Call("Rotate", {&qx, &qy, &qz, &w, &px, &py, &pz});
    EXPECT_NEAR(rotated.F(0), 1.0, 1e-6) << "the z axis turns onto forward";

    // Forward along up: the from-to rotation of z onto forward, without a message.
    fx = 0;
    fy = 3;
    LogCapture quiet;
    q = Call("LookRotation", {&fx, &fy, &fz, &ux, &uy, &uz});
    qx = q.F(0), qy = q.F(1), qz = q.F(2), w = q.F(3);
    rotated = Call("Rotate", {&qx, &qy, &qz, &w, &px, &py, &pz});
    EXPECT_NEAR(rotated.F(1), 1.0, 1e-5);
    EXPECT_TRUE(quiet.Entries().empty());

    fy = 0;
    LogCapture capture;
    q = Call("LookRotation", {&fx, &fy, &fz, &ux, &uy, &uz});
    EXPECT_EQ(q.F(3), 1.0f);
    int messages = 0;
    for (const LogCapture::Entry& entry : capture.Entries())
        if (entry.message == "Look rotation viewing vector is zero" && entry.logType == 3)
            ++messages;
    EXPECT_EQ(messages, 1);
}

TEST_F(MathBindings, BlendsClampTheirParameterUnlessUnclamped)
{
    float t = 1.0f;
    const std::string slerpEnd = CallTestsMethod("MathTypesProbe", "Blend", {mono_string_new_wrapper("slerp"), &t});
    t = 2.0f;
    EXPECT_EQ(CallTestsMethod("MathTypesProbe", "Blend", {mono_string_new_wrapper("slerp"), &t}), slerpEnd);
    t = 0.5f;
    Words half = Call("Blend", {mono_string_new_wrapper("lerp"), &t});
    EXPECT_NEAR(half.F(1), std::sin(3.14159265358979 / 8), 1e-6) << "the normalised blend halves the angle";
    t = -1.0f;
    Words before = Call("Blend", {mono_string_new_wrapper("lerp"), &t});
    EXPECT_EQ(before.F(3), 1.0f);
    Words unclamped = Call("Blend", {mono_string_new_wrapper("lerpUnclamped"), &t});
    EXPECT_LT(unclamped.F(1), 0.0f);
    t = 0.5f;
    Words vector = Call("Blend", {mono_string_new_wrapper("vectorSlerp"), &t});
    EXPECT_NEAR(vector.F(0), std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(vector.F(2), std::sqrt(0.5), 1e-6);
}

TEST_F(MathBindings, PowersOfTwoWorkOnTheUnsignedBits)
{
    const struct
    {
        int value;
        const char* expected;
    } cases[] = {
        {0, "0 0 True"},
        {1, "1 1 True"},
        {3, "4 4 False"},
        {5, "4 8 False"},
        {6, "8 8 False"},
        {12, "16 16 False"},
        {1024, "1024 1024 True"},
        {0x40000001, "1073741824 -2147483648 False"},
        {INT32_MIN, "-2147483648 -2147483648 True"},
        {-5, "0 0 False"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CallTestsMethod("MathTypesProbe", "Powers", {const_cast<int*>(&c.value)}), c.expected) << c.value;
}

TEST_F(MathBindings, HalfPrecisionRoundsHalvesUpAndKeepsNaNs)
{
    // The player's start-up fills the conversion table; the test runtime starts Mono alone.
    InitializeFloatToHalfTable();
    const struct
    {
        float value;
        const char* half;
    } cases[] = {
        {65519.0f, "31743"}, {65520.0f, "31744"}, {-0.0f, "32768"}, {1.0f, "15360"},
        {std::numeric_limits<float>::infinity(), "31744"}, {5.9604645e-8f, "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CallTestsMethod("MathTypesProbe", "Half", {const_cast<float*>(&c.value)}), c.half) << c.value;
    // A NaN whose mantissa has only low bits set stays a NaN.
    const std::uint32_t nanBits = 0x7f800001u;
    float nan;
    std::memcpy(&nan, &nanBits, sizeof(nan));
    EXPECT_EQ(CallTestsMethod("MathTypesProbe", "Half", {&nan}), "32000");

    int half = 1;
    EXPECT_EQ(Call("FromHalf", {&half}).F(0), std::ldexp(1.0f, -24));
    half = 0xFC00;
    EXPECT_EQ(Call("FromHalf", {&half}).F(0), -std::numeric_limits<float>::infinity());
    half = 15360;
    EXPECT_EQ(Call("FromHalf", {&half}).F(0), 1.0f);
    half = 0x8200;
    EXPECT_EQ(Call("FromHalf", {&half}).F(0), -std::ldexp(512.0f, -24));
}

TEST_F(MathBindings, ColourSpaceCurvesAndTemperatures)
{
    float two = 2.0f;
    Words spaces = Call("ColorSpaces", {&two});
    EXPECT_FLOAT_EQ(spaces.F(0), std::pow(2.0f, 2.2f)) << "above 1 a plain power";
    float minusOne = -1.0f;
    spaces = Call("ColorSpaces", {&minusOne});
    EXPECT_FLOAT_EQ(spaces.F(0), -1.0f / 12.92f);
    EXPECT_EQ(spaces.F(1), 0.0f);
    float half = 0.5f;
    spaces = Call("ColorSpaces", {&half});
    EXPECT_NEAR(spaces.F(0), std::pow((0.5 + 0.055) / 1.055, 2.4), 1e-6);
    EXPECT_NEAR(spaces.F(1), 1.055 * std::pow(0.5, 1 / 2.4) - 0.055, 1e-6);

    float cold = 500.0f, floor = 1000.0f;
    EXPECT_EQ(CallTestsMethod("MathTypesProbe", "Temperature", {&cold}),
              CallTestsMethod("MathTypesProbe", "Temperature", {&floor}));
    Words white = Call("Temperature", {&floor});
    EXPECT_EQ(white.F(0), 1.0f);
    EXPECT_NEAR(white.F(1), 0.041611645, 1e-6);
    EXPECT_EQ(white.F(3), 1.0f);
}

TEST_F(MathBindings, MatrixInversesAndTheirSingularCase)
{
    float a = 2, b = 4, c = 0.5f;
    Words r = Call("Invert", {&a, &b, &c});
    ASSERT_EQ(r.words.size(), 3u + 33u);
    EXPECT_EQ(r.words[0], "True");
    EXPECT_EQ(r.words[1], "False");
    EXPECT_EQ(r.words[2], "True");
    // The inverse of translate(1, 2, 3) * scale(2, 4, 0.5): scale by the reciprocals, then move back.
    const float expected[16] = {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 2, 0, -0.5f, -0.5f, -6, 1};
    for (size_t i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(r.F(3 + i), expected[i], 1e-6) << i;
        EXPECT_EQ(r.F(3 + 16 + i), r.F(3 + i)) << "both inverse forms agree, " << i;
    }
    EXPECT_FLOAT_EQ(r.F(3 + 32), 4.0f) << "the determinant";

    c = 0;
    r = Call("Invert", {&a, &b, &c});
    EXPECT_EQ(r.words[0], "False");
    for (size_t i = 0; i < 32; ++i)
        EXPECT_EQ(r.F(3 + i), 0.0f) << "a singular matrix gives zeros, " << i;
    EXPECT_EQ(r.F(3 + 32), 0.0f);

    float px = 5, py = 6, pz = 7, degrees = 90, s = 2;
    Words trs = Call("TRS", {&px, &py, &pz, &degrees, &s});
    EXPECT_NEAR(trs.F(0), 5.0, 1e-5);
    EXPECT_NEAR(trs.F(1), 8.0, 1e-5);
    EXPECT_NEAR(trs.F(2), 7.0, 1e-5);
    EXPECT_EQ(trs.F(3), 5.0f) << "the transpose moves the translation into the bottom row";
    EXPECT_EQ(trs.F(6), 0.0f) << "and leaves the original untouched";
}

TEST_F(MathBindings, BoxQueriesCountTheFacesAsInsideAndHitFromInsideAtNegativeDistances)
{
    const struct
    {
        float p[3];
        float d[3];
        const char* contains;
        float sqrDistance;
        const char* hit;
        float distance;
        float closest[3];
    } cases[] = {
        {{0, 0, 5}, {0, 0, 1}, "True", 0, "True", -1, {0, 0, 5}},
        {{1, 0, 5}, {1, 0, 0}, "True", 0, "True", -2, {1, 0, 5}},
        {{0, 0, 0}, {0, 0, 1}, "False", 16, "True", 4, {0, 0, 4}},
        {{3, 3, 5}, {0, 0, 1}, "False", 8, "False", 0, {1, 1, 5}},
        {{0, 0, 10}, {0, 0, 1}, "False", 16, "False", 0, {0, 0, 6}},
    };
    for (const auto& c : cases)
    {
        const Words r = Call("Box", {const_cast<float*>(&c.p[0]), const_cast<float*>(&c.p[1]),
                                     const_cast<float*>(&c.p[2]), const_cast<float*>(&c.d[0]),
                                     const_cast<float*>(&c.d[1]), const_cast<float*>(&c.d[2])});
        ASSERT_EQ(r.words.size(), 7u) << c.p[0] << " " << c.p[2];
        EXPECT_EQ(r.words[0], c.contains) << c.p[0] << " " << c.p[2];
        EXPECT_FLOAT_EQ(r.F(1), c.sqrDistance) << c.p[0] << " " << c.p[2];
        EXPECT_EQ(r.words[2], c.hit) << c.p[0] << " " << c.p[2];
        EXPECT_FLOAT_EQ(r.F(3), c.distance) << c.p[0] << " " << c.p[2];
        for (size_t i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(r.F(4 + i), c.closest[i]) << c.p[0] << " " << c.p[2] << " " << i;
    }
}
} // namespace
