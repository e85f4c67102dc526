#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "Runtime/Math/Random.h"

namespace
{
// Expected words from an independent xorshift-128 written from the generator's definition.
struct SeedCase
{
    std::uint32_t seed;
    std::uint32_t state[4];
    std::uint32_t first[4];
};
const SeedCase kSeedCases[] = {
    {0u, {0x0u, 0x1u, 0x6c078966u, 0x714acb3fu}, {0x714ac516u, 0x714ac336u, 0x215638c0u, 0x06621ce6u}},
    {1u, {0x1u, 0x6c078966u, 0x714acb3fu, 0xdbffe6dcu}, {0xdbfff5aau, 0x8be31b0au, 0xacd72a7au, 0x883af03au}},
    {42u,
     {0x2au, 0xb93c8a93u, 0x49105700u, 0xf3015301u},
     {0xf3001c1bu, 0xae3578fau, 0x6556926bu, 0x9c365c9bu}},
    {0xFFFFFFFFu,
     {0xffffffffu, 0x93f8769cu, 0x66c4478du, 0x0695afa2u},
     {0x0695a888u, 0x56897250u, 0x1235af23u, 0xb976fa78u}},
    {123456789u,
     {0x075bcd15u, 0x7f8b264au, 0x0d69b533u, 0x5511c820u},
     {0x8cfb94f2u, 0xaa644a51u, 0xeae4b203u, 0x316f37b7u}},
};
} // namespace

TEST(Rand, SeedingAndFirstWordsMatchTheReference)
{
    for (const SeedCase& c : kSeedCases)
    {
        SCOPED_TRACE(c.seed);
        Rand rand(c.seed);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(rand.GetState()[i], c.state[i]);
        EXPECT_EQ(rand.GetSeed(), c.seed);
        for (std::uint32_t expected : c.first)
            EXPECT_EQ(rand.Get(), expected);
        // The seed reported is the current x word, not the one passed in.
        EXPECT_EQ(rand.GetSeed(), c.first[0]);
    }
}

TEST(Rand, FloatsCoverBothEnds)
{
    Rand rand;
    const std::uint32_t allOnes[4] = {0, 0, 0, 0x7FFFF0u}; // next word is 0x7FFFFF
    rand.SetState(allOnes);
    EXPECT_EQ(rand.GetFloat(), 1.0f);
    const std::uint32_t zeros[4] = {0, 0, 0, 0};
    rand.SetState(zeros);
    EXPECT_EQ(rand.GetFloat(), 0.0f);

    // Seed 42: low 23 bits of the first word are 7195.
    rand.SetSeed(42);
    EXPECT_FLOAT_EQ(rand.GetFloat(), 7195.0f / 8388607.0f);
}

TEST(Rand, FloatRangeWeightsTheFirstBoundByTheDrawnFloat)
{
    Rand a(99), b(99);
    for (int i = 0; i < 8; ++i)
    {
        float f = a.GetFloat();
        EXPECT_FLOAT_EQ(b.Range(0.0f, 1.0f), 1.0f - f);
    }
    for (int i = 0; i < 8; ++i)
    {
        float f = a.GetFloat();
        EXPECT_FLOAT_EQ(b.Range(2.0f, 6.0f), 2.0f * f + 6.0f * (1.0f - f));
    }
}

TEST(Rand, IntRangeInBothDirections)
{
    Rand rand(5);
    const std::uint32_t* state = rand.GetState();
    const std::uint32_t before[4] = {state[0], state[1], state[2], state[3]};
    EXPECT_EQ(rand.Range(5, 5), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rand.GetState()[i], before[i]);

    struct Case
    {
        std::uint32_t seed;
        int min, max;
        int expected[4];
    };
    const Case cases[] = {
        {42, 0, 10, {3, 2, 5, 7}},
        {42, 10, 0, {7, 8, 5, 3}},
        {7, -5, 3, {-3, -5, -4, -1}},
    };
    for (const Case& c : cases)
    {
        rand.SetSeed(c.seed);
        for (int expected : c.expected)
            EXPECT_EQ(rand.Range(c.min, c.max), expected);
    }

    rand.SetSeed(3);
    for (int i = 0; i < 200; ++i)
    {
        int descending = rand.Range(10, 0);
        EXPECT_GE(descending, 1);
        EXPECT_LE(descending, 10);
        int full = rand.Range(INT_MIN, INT_MAX);
        EXPECT_LT(full, INT_MAX);
        int reversed = rand.Range(INT_MAX, INT_MIN);
        EXPECT_GT(reversed, INT_MIN);
    }
}

TEST(Rand4, GeneratorsMatchSingleGeneratorsSeededApart)
{
    const std::uint32_t seed = 1000;
    Rand4 four(seed);
    Rand singles[4] = {Rand(seed), Rand(seed + 367), Rand(seed + 734), Rand(seed + 1101)};
    for (int word = 0; word < 4; ++word)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(four.GetState()[word * 4 + j], singles[j].GetState()[word]);
    for (int step = 0; step < 5; ++step)
    {
        std::uint32_t out[4];
        four.Get(out);
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(out[j], singles[j].Get());
    }
}

TEST(Rand, ScriptingGeneratorIsOneInstance)
{
    Rand& first = GetScriptingRand();
    EXPECT_EQ(&first, &GetScriptingRand());
    first.SetSeed(17);
    EXPECT_EQ(GetScriptingRand().GetSeed(), 17u);
}
