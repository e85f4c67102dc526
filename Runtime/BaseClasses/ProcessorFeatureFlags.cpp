#include "Runtime/BaseClasses/ProcessorFeatureFlags.h"

#include <cpuid.h>

namespace
{
enum Register
{
    kEAX = 0,
    kEBX = 1,
    kECX = 2,
    kEDX = 3,
};

bool HasBit(std::uint32_t value, int bit)
{
    return (value >> bit) & 1u;
}

void HardwareCpuid(std::uint32_t leaf, std::uint32_t subLeaf, std::uint32_t registers[4], void*)
{
    __cpuid_count(leaf, subLeaf, registers[kEAX], registers[kEBX], registers[kECX], registers[kEDX]);
}

std::uint64_t HardwareXgetbv(std::uint32_t xcr, void*)
{
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(xcr));
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

ProcessorFeatureFlags s_ProcessorFeatureFlags = {};

struct DetectAtStartup
{
    DetectAtStartup()
    {
        s_ProcessorFeatureFlags = DetectProcessorFeatures(GetHardwareProcessorQuerySource());
    }
} s_DetectAtStartup;
} // namespace

ProcessorQuerySource GetHardwareProcessorQuerySource()
{
    return {&HardwareCpuid, &HardwareXgetbv, nullptr};
}

ProcessorFeatureFlags DetectProcessorFeatures(const ProcessorQuerySource& source)
{
    ProcessorFeatureFlags flags = {};
    std::uint32_t leaf0[4] = {};
    source.cpuid(0, 0, leaf0, source.userData);
    const std::uint32_t highestLeaf = leaf0[kEAX];

    std::uint32_t leaf1[4] = {};
    if (highestLeaf >= 1)
        source.cpuid(1, 0, leaf1, source.userData);
    const std::uint32_t ecx = leaf1[kECX];
    const std::uint32_t edx = leaf1[kEDX];
    flags.hasSSE2 = HasBit(edx, 26);
    flags.hasSSE3 = HasBit(ecx, 0);
    flags.hasSSSE3 = HasBit(ecx, 9);
    flags.hasSSE41 = HasBit(ecx, 19);
    flags.hasSSE42 = HasBit(ecx, 20);
    flags.hasFMA = HasBit(ecx, 12);
    flags.hasF16C = HasBit(ecx, 29);

    // AVX needs the processor (bit 28), XSAVE enabled by the system (OSXSAVE, bit 27) and the
    // system saving both the SSE and the AVX register state (XCR0 bits 1 and 2).
    if (HasBit(ecx, 27) && HasBit(ecx, 28))
    {
        const std::uint64_t xcr0 = source.xgetbv(0, source.userData);
        if ((xcr0 & 0x6u) == 0x6u)
        {
            flags.hasAVX = true;
            if (highestLeaf > 6)
            {
                std::uint32_t leaf7[4] = {};
                source.cpuid(7, 0, leaf7, source.userData);
                flags.hasAVX2 = HasBit(leaf7[kEBX], 5);
                flags.hasAVX512F = HasBit(leaf7[kEBX], 16);
            }
        }
    }
    flags.initialized = true;
    return flags;
}

const ProcessorFeatureFlags& GetProcessorFeatureFlags()
{
    return s_ProcessorFeatureFlags;
}
