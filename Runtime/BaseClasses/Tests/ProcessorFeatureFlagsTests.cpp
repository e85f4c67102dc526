#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/ProcessorFeatureFlags.h"

namespace
{
// A processor described by its CPUID leaves (absent leaves read as zero) and XCR0, recording
// which queries detection made.
struct FakeProcessor
{
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::uint32_t>> leaves;
    std::uint64_t xcr0 = 0;
    std::vector<std::uint32_t> askedLeaves;
    int xgetbvCalls = 0;

    void SetLeaf(std::uint32_t leaf, std::uint32_t eax, std::uint32_t ebx, std::uint32_t ecx,
                 std::uint32_t edx)
    {
        leaves[{leaf, 0}] = {eax, ebx, ecx, edx};
    }

    ProcessorQuerySource Source() { return {&Cpuid, &Xgetbv, this}; }

    static void Cpuid(std::uint32_t leaf, std::uint32_t subLeaf, std::uint32_t registers[4], void* userData)
    {
        auto* self = static_cast<FakeProcessor*>(userData);
        self->askedLeaves.push_back(leaf);
        auto found = self->leaves.find({leaf, subLeaf});
        for (int i = 0; i < 4; ++i)
            registers[i] = found != self->leaves.end() ? found->second[i] : 0;
    }

    static std::uint64_t Xgetbv(std::uint32_t xcr, void* userData)
    {
        auto* self = static_cast<FakeProcessor*>(userData);
        ++self->xgetbvCalls;
        return xcr == 0 ? self->xcr0 : 0;
    }
};

constexpr std::uint32_t kAllLeaf1Ecx =
    (1u << 0) | (1u << 9) | (1u << 12) | (1u << 19) | (1u << 20) | (1u << 27) | (1u << 28) | (1u << 29);
constexpr std::uint32_t kSse2Edx = 1u << 26;
constexpr std::uint32_t kAvx2And512Ebx = (1u << 5) | (1u << 16);

struct AvxCase
{
    const char* name;
    std::uint32_t highestLeaf;
    std::uint32_t leaf1Ecx;
    std::uint64_t xcr0;
    bool avx;
    bool avx2AndAvx512;
    bool asksXgetbv;
    bool asksLeaf7;
};

class ProcessorFeatureAvx : public testing::TestWithParam<AvxCase>
{
};

TEST_P(ProcessorFeatureAvx, FollowsProcessorAndSystemSupport)
{
    const AvxCase& c = GetParam();
    FakeProcessor processor;
    processor.SetLeaf(0, c.highestLeaf, 0, 0, 0);
    processor.SetLeaf(1, 0, 0, c.leaf1Ecx, kSse2Edx);
    processor.SetLeaf(7, 0, kAvx2And512Ebx, 0, 0);
    processor.xcr0 = c.xcr0;

    const ProcessorFeatureFlags flags = DetectProcessorFeatures(processor.Source());
    EXPECT_TRUE(flags.initialized);
    EXPECT_TRUE(flags.hasSSE2);
    EXPECT_EQ(flags.hasAVX, c.avx);
    EXPECT_EQ(flags.hasAVX2, c.avx2AndAvx512);
    EXPECT_EQ(flags.hasAVX512F, c.avx2AndAvx512);
    EXPECT_EQ(processor.xgetbvCalls > 0, c.asksXgetbv);
    const bool askedLeaf7 =
        std::set<std::uint32_t>(processor.askedLeaves.begin(), processor.askedLeaves.end()).count(7) != 0;
    EXPECT_EQ(askedLeaf7, c.asksLeaf7);
}

const AvxCase kAvxCases[] = {
    {"Supported", 7, kAllLeaf1Ecx, 0x7, true, true, true, true},
    {"StateNotEnabledBySystem", 7, kAllLeaf1Ecx, 0x3, false, false, true, false},
    {"OnlyAvxStateEnabled", 7, kAllLeaf1Ecx, 0x5, false, false, true, false},
    // Without OSXSAVE the XGETBV instruction is not available and must not be executed.
    {"NoOsxsave", 7, kAllLeaf1Ecx & ~(1u << 27), 0x7, false, false, false, false},
    {"NoAvxBit", 7, kAllLeaf1Ecx & ~(1u << 28), 0x7, false, false, false, false},
    {"HighestLeafSix", 6, kAllLeaf1Ecx, 0x7, true, false, true, false},
    {"HighestLeafOne", 1, kAllLeaf1Ecx, 0x7, true, false, true, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProcessorFeatureAvx, testing::ValuesIn(kAvxCases),
                         [](const testing::TestParamInfo<AvxCase>& info)
                         { return std::string(info.param.name); });

TEST(ProcessorFeatureFlags, EachLeafOneBitSetsItsFlagAlone)
{
    struct BitCase
    {
        int reg; // 2 ecx, 3 edx
        int bit;
        bool ProcessorFeatureFlags::*flag;
    };
    const BitCase cases[] = {
        {3, 26, &ProcessorFeatureFlags::hasSSE2},  {2, 0, &ProcessorFeatureFlags::hasSSE3},
        {2, 9, &ProcessorFeatureFlags::hasSSSE3},  {2, 19, &ProcessorFeatureFlags::hasSSE41},
        {2, 20, &ProcessorFeatureFlags::hasSSE42}, {2, 29, &ProcessorFeatureFlags::hasF16C},
        {2, 12, &ProcessorFeatureFlags::hasFMA},
    };
    bool ProcessorFeatureFlags::*const allFlags[] = {
        &ProcessorFeatureFlags::hasSSE2,  &ProcessorFeatureFlags::hasSSE3,
        &ProcessorFeatureFlags::hasSSSE3, &ProcessorFeatureFlags::hasSSE41,
        &ProcessorFeatureFlags::hasSSE42, &ProcessorFeatureFlags::hasAVX,
        &ProcessorFeatureFlags::hasAVX2,  &ProcessorFeatureFlags::hasAVX512F,
        &ProcessorFeatureFlags::hasF16C,  &ProcessorFeatureFlags::hasFMA,
    };
    for (const BitCase& c : cases)
    {
        FakeProcessor processor;
        processor.SetLeaf(0, 7, 0, 0, 0);
        processor.SetLeaf(1, 0, 0, c.reg == 2 ? 1u << c.bit : 0, c.reg == 3 ? 1u << c.bit : 0);
        processor.SetLeaf(7, 0, kAvx2And512Ebx, 0, 0);
        processor.xcr0 = 0x7;
        const ProcessorFeatureFlags flags = DetectProcessorFeatures(processor.Source());
        for (auto flag : allFlags)
            EXPECT_EQ(flags.*flag, flag == c.flag) << "register " << c.reg << " bit " << c.bit;
    }
}

TEST(ProcessorFeatureFlags, HighestLeafZeroQueriesNothingElse)
{
    FakeProcessor processor;
    processor.SetLeaf(0, 0, 0, 0, 0);
    processor.SetLeaf(1, 0, 0, kAllLeaf1Ecx, kSse2Edx);
    processor.xcr0 = 0x7;
    const ProcessorFeatureFlags flags = DetectProcessorFeatures(processor.Source());
    EXPECT_EQ(processor.askedLeaves, std::vector<std::uint32_t>{0});
    EXPECT_EQ(processor.xgetbvCalls, 0);
    EXPECT_TRUE(flags.initialized);
    EXPECT_FALSE(flags.hasSSE2 || flags.hasSSE3 || flags.hasAVX || flags.hasFMA || flags.hasF16C);
}

// The kernel's view of the same processor: the "flags" line of /proc/cpuinfo.
std::set<std::string> ReadCpuinfoFlags()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line))
    {
        if (line.rfind("flags", 0) != 0)
            continue;
        std::istringstream words(line.substr(line.find(':') + 1));
        std::set<std::string> flags;
        std::string word;
        while (words >> word)
            flags.insert(word);
        return flags;
    }
    return {};
}

TEST(ProcessorFeatureFlags, ThisProcessorAgreesWithTheKernel)
{
    const std::set<std::string> kernel = ReadCpuinfoFlags();
    if (kernel.empty())
        GTEST_SKIP() << "/proc/cpuinfo has no flags line";

    const ProcessorFeatureFlags& flags = GetProcessorFeatureFlags();
    ASSERT_TRUE(flags.initialized);
    const std::pair<const char*, bool> expected[] = {
        {"sse2", flags.hasSSE2},    {"pni", flags.hasSSE3},        {"ssse3", flags.hasSSSE3},
        {"sse4_1", flags.hasSSE41}, {"sse4_2", flags.hasSSE42},    {"avx", flags.hasAVX},
        {"avx2", flags.hasAVX2},    {"avx512f", flags.hasAVX512F}, {"f16c", flags.hasF16C},
        {"fma", flags.hasFMA},
    };
    for (const auto& [name, detected] : expected)
        EXPECT_EQ(kernel.count(name) != 0, detected) << name;

    const ProcessorFeatureFlags again = DetectProcessorFeatures(GetHardwareProcessorQuerySource());
    EXPECT_EQ(again.hasAVX2, flags.hasAVX2);
    EXPECT_EQ(again.hasSSE42, flags.hasSSE42);
}
} // namespace
