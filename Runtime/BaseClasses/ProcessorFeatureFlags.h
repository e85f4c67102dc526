#pragma once
// ProcessorFeatureFlags: which x86-64 instruction-set extensions this processor offers and the
// operating system enables. A static initialiser detects them once before the entry point runs;
// until then every flag is false. Other code reads the global record; detection itself can also
// be run on a substitute CPUID/XGETBV source, which is how unusual processors are checked.

#include <cstdint>

struct ProcessorFeatureFlags
{
    bool hasSSE2;
    bool hasSSE3;
    bool hasSSSE3;
    bool hasSSE41;
    bool hasSSE42;
    bool hasAVX;
    bool hasAVX2;
    bool hasAVX512F;
    bool hasF16C;
    bool hasFMA;
    bool initialized;
};

// Where detection takes its answers from. XGETBV is only asked after CPUID reported OSXSAVE,
// since the instruction faults otherwise.
struct ProcessorQuerySource
{
    // Fills registers {eax, ebx, ecx, edx} of CPUID for the leaf and sub-leaf.
    void (*cpuid)(std::uint32_t leaf, std::uint32_t subLeaf, std::uint32_t registers[4], void* userData);
    // The value of extended control register xcr.
    std::uint64_t (*xgetbv)(std::uint32_t xcr, void* userData);
    void* userData;
};

// This processor's own CPUID and XGETBV.
ProcessorQuerySource GetHardwareProcessorQuerySource();
ProcessorFeatureFlags DetectProcessorFeatures(const ProcessorQuerySource& source);

// The record filled at program start.
const ProcessorFeatureFlags& GetProcessorFeatureFlags();
