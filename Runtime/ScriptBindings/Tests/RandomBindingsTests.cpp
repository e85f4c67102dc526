#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"

namespace
{
class RandomBindings : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(GetScriptBindingsTestRuntime().started); }
};

struct Outcome
{
    std::vector<std::string> results; // one per call
    std::string state;                // the four words afterwards
};

Outcome Split(const std::string& text)
{
    Outcome out;
    const size_t bar = text.find('|');
    EXPECT_NE(bar, std::string::npos) << text;
    if (bar == std::string::npos)
        return out;
    out.state = text.substr(bar + 1);
    std::string calls = text.substr(0, bar);
    size_t start = 0;
    while (true)
    {
        const size_t semicolon = calls.find(';', start);
        out.results.push_back(calls.substr(start, semicolon - start));
        if (semicolon == std::string::npos)
            break;
        start = semicolon + 1;
    }
    return out;
}

Outcome AfterSeed(int seed, const char* kind, int count, float a = 0.0f, float b = 0.0f, int min = 0, int max = 0,
                  bool throughProperty = false)
{
    std::uint8_t property = throughProperty ? 1 : 0;
    return Split(CallTestsMethod("RandomProbe", "AfterSeed",
                                 {&seed, &property, mono_string_new_wrapper(kind), &count, &a, &b, &min, &max}));
}

Outcome AfterState(std::uint32_t s0, std::uint32_t s1, std::uint32_t s2, std::uint32_t s3, const char* kind,
                   float a = 0.0f, float b = 0.0f, int min = 0, int max = 0)
{
    return Split(CallTestsMethod("RandomProbe", "AfterState",
                                 {&s0, &s1, &s2, &s3, mono_string_new_wrapper(kind), &a, &b, &min, &max}));
}

float FromBits(const std::string& text)
{
    const std::int32_t bits = static_cast<std::int32_t>(std::stol(text));
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

std::vector<float> Floats(const std::string& text)
{
    std::vector<float> values;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        values.push_back(FromBits(word));
    return values;
}

std::string Words(std::uint32_t s0, std::uint32_t s1, std::uint32_t s2, std::uint32_t s3)
{
    return std::to_string(s0) + " " + std::to_string(s1) + " " + std::to_string(s2) + " " + std::to_string(s3);
}

// A state whose next draw is 0 (first word 0, last word 0), and one whose next draw has all 23 low
// bits set: with the first word 0 the draw is w ^ (w >> 19), and w = 0x7ffff0 gives 0x7fffff.
const std::uint32_t kLowBitsZero[4] = {0, 5, 6, 0};
const std::uint32_t kLowBitsOne[4] = {0, 5, 6, 0x7ffff0};

TEST_F(RandomBindings, SeedingFillsTheFourWordsAndTheDrawsFollowTheXorshiftSequence)
{
    Outcome seeded = AfterSeed(42, "value", 0);
    EXPECT_EQ(seeded.state, Words(42, 3107752595u, 1225807616u, 4076950273u));
    EXPECT_EQ(AfterSeed(42, "value", 0, 0, 0, 0, 0, true).state, seeded.state) << "the seed property seeds alike";
    EXPECT_EQ(AfterSeed(0, "value", 0).state, Words(0, 1, 1812433254u, 1900727103u));

    // Each draw's output becomes the last word; integer ranges use the whole 32-bit output.
    const std::uint32_t draws[] = {4076870683u, 2922739962u, 1700172395u, 2620808347u};
    Outcome ints = AfterSeed(42, "int", 4, 0, 0, 0, 2147483647);
    ASSERT_EQ(ints.results.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ints.results[static_cast<size_t>(i)], std::to_string(draws[i] % 2147483647u)) << i;
    // After four draws the words are the four outputs.
    EXPECT_EQ(ints.state, Words(draws[0], draws[1], draws[2], draws[3]));
    Outcome values = AfterSeed(42, "value", 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(FromBits(values.results[static_cast<size_t>(i)]),
                  static_cast<float>(draws[i] & 0x7fffffu) * 1.1920930376e-7f)
            << i;

    EXPECT_EQ(AfterSeed(42, "int", 1, 0, 0, 0, 10).results[0], "3");
}

TEST_F(RandomBindings, TheSeedReadsTheFirstWordWhichTheFirstDrawReplaces)
{
    EXPECT_EQ(AfterSeed(42, "seed", 1).results[0], "42");
    Outcome drawn = AfterSeed(42, "value", 1);
    EXPECT_FLOAT_EQ(FromBits(drawn.results[0]), 0.000857710955f);
    EXPECT_EQ(drawn.state.substr(0, drawn.state.find(' ')), "3107752595");
    // The first word read as a signed int.
    EXPECT_EQ(static_cast<std::int32_t>(3107752595u), -1187214701);
}

TEST_F(RandomBindings, UnitFloatsAndFloatRangesIncludeBothEnds)
{
    const struct
    {
        const std::uint32_t* state;
        const char* kind;
        float a, b;
        float expected;
    } cases[] = {
        {kLowBitsZero, "value", 0, 0, 0.0f},
        {kLowBitsOne, "value", 0, 0, 1.0f},
        {kLowBitsZero, "range", 1, 2, 2.0f},
        {kLowBitsOne, "range", 1, 2, 1.0f},
        {kLowBitsZero, "range", 2, 1, 1.0f},
        {kLowBitsOne, "range", 2, 1, 2.0f},
        {kLowBitsZero, "range", -3, 8, 8.0f},
    };
    for (const auto& c : cases)
    {
        Outcome out = AfterState(c.state[0], c.state[1], c.state[2], c.state[3], c.kind, c.a, c.b);
        ASSERT_EQ(out.results.size(), 1u);
        EXPECT_EQ(FromBits(out.results[0]), c.expected) << c.kind << " " << c.a << " " << c.b;
        // One draw: the words moved down by one.
        EXPECT_EQ(out.state.substr(0, 4), "5 6 ") << c.kind;
    }
    // Low bits 0x400000 (first word 0, last word 0x400000 ^ (0x400000 >> 19) = 0x400008).
    Outcome half = AfterState(0, 1, 2, 0x400008, "value");
    EXPECT_EQ(FromBits(half.results[0]), 0.50000006f);
    EXPECT_NE(FromBits(half.results[0]), 0.5f);
}

TEST_F(RandomBindings, IntegerRangesCountFromMinTowardsMax)
{
    // Equal bounds draw nothing.
    Outcome equal = AfterState(7, 8, 9, 10, "int", 0, 0, 5, 5);
    EXPECT_EQ(equal.results[0], "5");
    EXPECT_EQ(equal.state, Words(7, 8, 9, 10));
    EXPECT_EQ(AfterState(kLowBitsOne[0], 5, 6, kLowBitsOne[3], "int", 0, 0, 3, 4).results[0], "3");
    Outcome reversed = AfterState(kLowBitsOne[0], 5, 6, kLowBitsOne[3], "int", 0, 0, 4, 3);
    EXPECT_EQ(reversed.results[0], "4");
    EXPECT_EQ(reversed.state.substr(0, 4), "5 6 ");
    // Reversed bounds give max + 1 to min; the draw 0x7fffff is 8388607.
    EXPECT_EQ(AfterState(kLowBitsOne[0], 5, 6, kLowBitsOne[3], "int", 0, 0, 10, 0).results[0],
              std::to_string(10 - 8388607 % 10));
    // The full span divides by 4294967295 without overflowing.
    EXPECT_EQ(AfterState(kLowBitsOne[0], 5, 6, kLowBitsOne[3], "int", 0, 0, INT32_MIN, INT32_MAX).results[0],
              std::to_string(static_cast<std::int64_t>(INT32_MIN) + 8388607));
    Outcome many = AfterSeed(99, "int", 400, 0, 0, 10, 0);
    for (const std::string& r : many.results)
    {
        const int value = std::stoi(r);
        EXPECT_GE(value, 1);
        EXPECT_LE(value, 10);
    }
}

TEST_F(RandomBindings, AllZeroWordsStayZeroAndGiveTheFixedPointResults)
{
    const struct
    {
        const char* kind;
        int min, max;
        std::vector<float> expected;
    } cases[] = {
        {"value", 0, 0, {0.0f}},
        {"onUnitSphere", 0, 0, {0.0f, 0.0f, 1.0f}},
        {"insideUnitSphere", 0, 0, {0.0f, 0.0f, 0.0f}},
        {"rotation", 0, 0, {0.5f, 0.5f, 0.5f, 0.5f}},
    };
    for (const auto& c : cases)
    {
        Outcome out = AfterState(0, 0, 0, 0, c.kind);
        const std::vector<float> values = Floats(out.results[0]);
        ASSERT_EQ(values.size(), c.expected.size()) << c.kind;
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_FLOAT_EQ(values[i], c.expected[i]) << c.kind << " " << i;
        EXPECT_EQ(out.state, Words(0, 0, 0, 0)) << c.kind;
    }
    EXPECT_EQ(AfterState(0, 0, 0, 0, "int", 0, 0, 2, 9).results[0], "2");
    EXPECT_EQ(AfterState(0, 0, 0, 0, "int", 0, 0, 9, 2).results[0], "9");
}

TEST_F(RandomBindings, RotationsOfNearlyZeroQuaternionsAreTheIdentity)
{
    // Four draws of exactly 0x400000 (the words solved backwards through the xorshift step):
    // signed values 1 - 2u within 1.2e-7 of zero, so the quaternion is too short to normalise.
    Outcome out = AfterState(2161136202u, 33570824u, 33570824u, 33570824u, "rotation");
    const std::vector<float> q = Floats(out.results[0]);
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[0], 0.0f);
    EXPECT_EQ(q[1], 0.0f);
    EXPECT_EQ(q[2], 0.0f);
    EXPECT_EQ(q[3], 1.0f);
}

TEST_F(RandomBindings, SamplersStayOnOrInsideTheirShapes)
{
    Outcome sphere = AfterSeed(5, "onUnitSphere", 200);
    Outcome ball = AfterSeed(6, "insideUnitSphere", 200);
    Outcome disc = AfterSeed(7, "insideUnitCircle", 200);
    Outcome rotations = AfterSeed(8, "rotation", 200);
    Outcome uniform = AfterSeed(9, "rotationUniform", 200);
    for (int i = 0; i < 200; ++i)
    {
        const size_t k = static_cast<size_t>(i);
        std::vector<float> p = Floats(sphere.results[k]);
        EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 1.0, 1e-5);
        p = Floats(ball.results[k]);
        EXPECT_LE(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 1.0 + 1e-6);
        p = Floats(disc.results[k]);
        EXPECT_LE(std::sqrt(p[0] * p[0] + p[1] * p[1]), 1.0 + 1e-6);
        for (const Outcome* q : {&rotations, &uniform})
        {
            p = Floats(q->results[k]);
            EXPECT_GE(p[3], 0.0f);
            EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2] + p[3] * p[3]), 1.0, 1e-5);
        }
    }
    // Three draws per point in the ball, two on the sphere and in the disc.
    EXPECT_EQ(AfterSeed(6, "value", 600).state, ball.state);
    EXPECT_EQ(AfterSeed(5, "value", 400).state, sphere.state);
    EXPECT_EQ(AfterSeed(7, "value", 400).state, disc.state);
    EXPECT_EQ(AfterSeed(8, "value", 800).state, rotations.state);
    EXPECT_EQ(AfterSeed(9, "value", 600).state, uniform.state);
}

TEST_F(RandomBindings, RestoringASavedStateRepeatsTheSameResults)
{
    int seed = 1234;
    const std::string text = CallTestsMethod("RandomProbe", "RestoredStateRepeats", {&seed});
    const size_t bar = text.find('|');
    ASSERT_NE(bar, std::string::npos) << text;
    EXPECT_EQ(text.substr(0, bar), text.substr(bar + 1));
}
} // namespace
