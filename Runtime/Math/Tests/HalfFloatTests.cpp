#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "Runtime/Math/HalfFloat.h"

namespace
{
float FloatFromBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

class HalfFloat : public testing::Test
{
protected:
    // The test runner does not run the runtime initialisers.
    void SetUp() override { InitializeFloatToHalfTable(); }
};

TEST_F(HalfFloat, TableRegionsHoldTheirBaseAndShift)
{
    struct Row
    {
        int unbiasedExponent;
        std::uint16_t base;
        std::uint8_t shift;
    };
    const Row rows[] = {
        {-127, 0, 24},    {-26, 0, 24},       {-25, 1, 23},      {-24, 2, 22},
        {-15, 1024, 13},  {-14, 1 << 11, 12}, {0, 15 << 11, 12}, {15, 30 << 11, 12},
        {16, 0xf800, 24}, {127, 0xf800, 24},  {128, 0xf800, 12},
    };
    const FloatToHalfTable& table = GetFloatToHalfTable();
    for (const Row& row : rows)
    {
        const FloatToHalfTableEntry& entry = table.entries[row.unbiasedExponent + 127];
        EXPECT_EQ(entry.base, row.base) << row.unbiasedExponent;
        EXPECT_EQ(entry.shift, row.shift) << row.unbiasedExponent;
    }
}

// Expected values from Python's struct module ('e' format, round half to even); Python refuses to
// pack 65520 and above, where the half is infinity.
TEST_F(HalfFloat, AgreesWithPythonHalfFloats)
{
    struct Case
    {
        std::uint32_t floatBits;
        std::uint16_t half;
    };
    const Case cases[] = {
        {0x3f800000, 0x3c00},                       // 1
        {0xbf800000, 0xbc00},                       // -1
        {0x00000000, 0x0000}, {0x80000000, 0x8000}, // signed zeros
        {0x3f000000, 0x3800},                       // 0.5
        {0x40000000, 0x4000},                       // 2
        {0x477fe000, 0x7bff},                       // 65504, the largest half
        {0x477fef00, 0x7bff},                       // 65519
        {0x477ff000, 0x7c00},                       // 65520
        {0x49742400, 0x7c00},                       // 1e6
        {0x38800000, 0x0400},                       // 2^-14, the smallest normal half
        {0x33800000, 0x0001},                       // 2^-24, the smallest subnormal half
        {0x32800000, 0x0000},                       // 2^-26
        {0x33400000, 0x0001},                       // 1.5 * 2^-25
        {0x3eaaaaab, 0x3555},                       // 1/3
        {0x40490fdb, 0x4248},                       // pi
        {0xc49a522b, 0xe4d3},                       // -1234.5678
        {0x38400000, 0x0300},                       // 0.75 * 2^-14
        {0x387fda40, 0x03ff},                       // 6.1e-5 rounds to the largest subnormal
        {0x42c80000, 0x5640},                       // 100
        {0x3dcccccd, 0x2e66},                       // 0.1
        {0x3f802000, 0x3c01},                       // 1 + 2^-10
        {0x7f800000, 0x7c00},                       // infinity
        {0xff800000, 0xfc00},                       // -infinity
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToHalf(FloatFromBits(c.floatBits)), c.half) << std::hex << c.floatBits;
}

TEST_F(HalfFloat, TiesRoundAwayFromZeroWherePythonRoundsToEven)
{
    struct Case
    {
        std::uint32_t floatBits;
        std::uint16_t python;
        std::uint16_t table;
    };
    const Case cases[] = {
        {0x3f801000, 0x3c00, 0x3c01}, // 1 + 2^-11: halfway between 1 and the next half
        {0xbf801000, 0xbc00, 0xbc01},
        {0x33000000, 0x0000, 0x0001}, // 2^-25: halfway between 0 and the smallest subnormal
        {0x3f803000, 0x3c02, 0x3c02}, // 1 + 3 * 2^-11: an odd lower neighbour, both round up
    };
    for (const Case& c : cases)
    {
        const std::uint16_t half = FloatToHalf(FloatFromBits(c.floatBits));
        EXPECT_EQ(half, c.table) << std::hex << c.floatBits;
        EXPECT_EQ(half - c.python, c.table - c.python);
    }
}

TEST_F(HalfFloat, NaNStaysNaNWithItsSign)
{
    for (std::uint32_t bits : {0x7fc00000u, 0x7f800001u, 0xffc00000u, 0x7f802000u, 0xff801fffu})
    {
        const std::uint16_t half = FloatToHalf(FloatFromBits(bits));
        EXPECT_EQ(half & 0x7c00, 0x7c00) << std::hex << bits;
        EXPECT_NE(half & 0x03ff, 0) << std::hex << bits;
        EXPECT_EQ(half >> 15, bits >> 31) << std::hex << bits;
    }
}

// Every exponent, random mantissas and exact ties, checked against Python itself when it is
// installed. Python marks the inputs that lie exactly halfway between two halves.
TEST_F(HalfFloat, SweepAgreesWithPythonOutsideTies)
{
    if (access("/usr/bin/python3", X_OK) != 0)
        GTEST_SKIP() << "python3 is not installed";

    std::vector<std::uint32_t> inputs;
    std::uint32_t seed = 12345;
    for (std::uint32_t e = 0; e < 255; ++e)
    {
        for (int k = 0; k < 24; ++k)
        {
            seed = seed * 1664525u + 1013904223u;
            std::uint32_t mantissa = seed >> 9;
            if (k % 4 == 0)
                mantissa = (mantissa & ~0x1fffu) | 0x1000u; // a tie for normal halves
            inputs.push_back(((seed & 1u) << 31) | (e << 23) | mantissa);
        }
    }

    char inputPath[] = "/tmp/halffloatXXXXXX";
    const int fd = mkstemp(inputPath);
    ASSERT_GE(fd, 0);
    FILE* inputFile = fdopen(fd, "w");
    ASSERT_NE(inputFile, nullptr);
    for (std::uint32_t bits : inputs)
        std::fprintf(inputFile, "%08x\n", bits);
    std::fclose(inputFile);

    const std::string command =
        std::string("/usr/bin/python3 -c '\n"
                    "import struct, sys\n"
                    "for line in sys.stdin:\n"
                    "    x = struct.unpack(\"<f\", bytes.fromhex(line.strip())[::-1])[0]\n"
                    "    try:\n"
                    "        h = struct.unpack(\"<H\", struct.pack(\"<e\", x))[0]\n"
                    "    except OverflowError:\n"
                    "        h = 0xfc00 if x < 0 else 0x7c00\n"
                    "    a = struct.unpack(\"<e\", struct.pack(\"<H\", h))[0]\n"
                    "    b = struct.unpack(\"<e\", struct.pack(\"<H\", h + 1))[0]\n"
                    "    tie = h & 0x7fff < 0x7c00 and x == (a + b) / 2\n"
                    "    print(\"%04x %d\" % (h, tie))\n"
                    "' < ") +
        inputPath;
    FILE* python = popen(command.c_str(), "r");
    ASSERT_NE(python, nullptr);
    size_t index = 0;
    size_t ties = 0;
    unsigned expected = 0;
    int tie = 0;
    while (std::fscanf(python, "%x %d", &expected, &tie) == 2 && index < inputs.size())
    {
        const std::uint32_t bits = inputs[index++];
        const std::uint16_t half = FloatToHalf(FloatFromBits(bits));
        if (tie)
        {
            ++ties;
            // Halfway cases: Python picks the even neighbour, the table the one away from zero.
            EXPECT_TRUE(half == expected || half == expected + 1) << std::hex << bits;
            EXPECT_EQ(half & 1, 1) << std::hex << bits;
        }
        else
        {
            EXPECT_EQ(half, expected) << std::hex << bits;
        }
    }
    EXPECT_EQ(pclose(python), 0);
    unlink(inputPath);
    EXPECT_EQ(index, inputs.size());
    EXPECT_GT(ties, 0u);
}
// The compiler's own binary16 type widens every pattern exactly; NaNs only need to stay NaNs.
TEST_F(HalfFloat, WideningAgreesWithTheCompilersHalfTypeForEveryPattern)
{
    for (std::uint32_t bits = 0; bits <= 0xFFFF; ++bits)
    {
        _Float16 reference;
        const std::uint16_t half = static_cast<std::uint16_t>(bits);
        std::memcpy(&reference, &half, sizeof(half));
        const float expected = static_cast<float>(reference);
        const float actual = HalfToFloat(half);
        if (std::isnan(expected))
        {
            EXPECT_TRUE(std::isnan(actual)) << bits;
            continue;
        }
        std::uint32_t expectedBits, actualBits;
        std::memcpy(&expectedBits, &expected, 4);
        std::memcpy(&actualBits, &actual, 4);
        ASSERT_EQ(actualBits, expectedBits) << std::hex << bits;
    }
}
} // namespace
