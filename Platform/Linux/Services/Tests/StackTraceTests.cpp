#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Linux/Services/StackTrace.h"

// The probes are kept out of line and do work after their calls, so that every one of them keeps
// its own frame in every build type.
#define PROBE __attribute__((noinline))

namespace
{
std::vector<std::string> Lines(const core::string& trace)
{
    std::vector<std::string> lines;
    std::istringstream stream(std::string(trace.c_str(), trace.size()));
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Not exported from the executable: only its full symbol table names it.
PROBE void InnerStackProbe(int framesToSkip, std::vector<std::string>& lines)
{
    core::string trace;
    GetNativeStackTrace(trace, framesToSkip);
    lines = Lines(trace);
    asm volatile("" ::: "memory");
}
} // namespace

PROBE void OuterStackProbe(int framesToSkip, std::vector<std::string>& lines)
{
    InnerStackProbe(framesToSkip, lines);
    asm volatile("" ::: "memory");
}

PROBE int RecursiveStackProbe(int depth, std::vector<std::string>& lines)
{
    if (depth == 0)
    {
        core::string trace;
        GetNativeStackTrace(trace, 0);
        lines = Lines(trace);
        return 0;
    }
    const int result = RecursiveStackProbe(depth - 1, lines) + 1;
    asm volatile("" ::: "memory");
    return result;
}

namespace
{
bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

std::vector<std::string> TraceThroughProbes(int framesToSkip)
{
    std::vector<std::string> lines;
    OuterStackProbe(framesToSkip, lines);
    return lines;
}

TEST(NativeStackTrace, NamesTheCallingFunctionsInnermostFirst)
{
    const std::vector<std::string> lines = TraceThroughProbes(0);
    ASSERT_GE(lines.size(), 3u);
    // The trace function's own frame is left out: the caller comes first.
    EXPECT_TRUE(Contains(lines[0], "InnerStackProbe(int, std::vector<")) << lines[0];
    EXPECT_TRUE(Contains(lines[0], "(anonymous namespace)")) << lines[0];
    EXPECT_TRUE(Contains(lines[1], "OuterStackProbe(int, std::vector<")) << lines[1];
    EXPECT_EQ(lines[0].rfind("#0 0x", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("#1 0x", 0), 0u) << lines[1];
    // The test body that called the probes is further out.
    bool testBodySeen = false;
    for (const std::string& line : lines)
        testBodySeen |=
            Contains(line, "NativeStackTrace_NamesTheCallingFunctionsInnermostFirst_Test::TestBody");
    EXPECT_TRUE(testBodySeen);
    for (const std::string& line : lines)
        EXPECT_FALSE(Contains(line, "GetNativeStackTrace")) << line;
}

TEST(NativeStackTrace, SkipsTheRequestedInnermostFrames)
{
    const std::vector<std::string> lines = TraceThroughProbes(1);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(Contains(lines[0], "OuterStackProbe(int, std::vector<")) << lines[0];
    for (const std::string& line : lines)
        EXPECT_FALSE(Contains(line, "InnerStackProbe")) << line;

    // Skipping more frames than there are gives an empty trace.
    EXPECT_TRUE(TraceThroughProbes(1000).empty());
}

TEST(NativeStackTrace, HoldsAtMost128Frames)
{
    std::vector<std::string> lines;
    RecursiveStackProbe(200, lines);
    // 128 captured, less the frames of the capture itself (this function's and, in sanitizer
    // builds, the interceptor's); all of the rest inside the recursion.
    ASSERT_LE(lines.size(), 127u);
    ASSERT_GE(lines.size(), 120u);
    for (const std::string& line : lines)
        EXPECT_TRUE(Contains(line, "RecursiveStackProbe(int, std::vector<")) << line;
    char expectedStart[32];
    snprintf(expectedStart, sizeof(expectedStart), "#%zu 0x", lines.size() - 1);
    EXPECT_EQ(lines.back().rfind(expectedStart, 0), 0u) << lines.back();
}

TEST(NativeStackTrace, NamesFramesOfSharedLibraries)
{
    // The outermost frames of a thread lie in the C library, which the trace names by its file.
    const std::vector<std::string> lines = TraceThroughProbes(0);
    bool libcSeen = false;
    for (const std::string& line : lines)
        libcSeen |= Contains(line, "libc.so");
    EXPECT_TRUE(libcSeen);
}

TEST(NativeStackTrace, ConcurrentCallersEachGetTheirOwnTrace)
{
    constexpr int kThreads = 4;
    std::vector<std::string> firstLines[kThreads];
    std::thread threads[kThreads];
    for (int i = 0; i < kThreads; ++i)
    {
        threads[i] = std::thread(
            [&, i]
            {
                for (int round = 0; round < 5; ++round)
                {
                    std::vector<std::string> lines = TraceThroughProbes(0);
                    firstLines[i].push_back(lines.empty() ? std::string() : lines[0]);
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const std::vector<std::string>& lines : firstLines)
    {
        ASSERT_EQ(lines.size(), 5u);
        for (const std::string& line : lines)
            EXPECT_TRUE(Contains(line, "InnerStackProbe(int, std::vector<")) << line;
    }
}
// A stand-in for the scripting runtime: it knows the addresses below 0x1000 and describes them.
bool DescribeLowAddresses(void* address, core::string& out)
{
    const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(address);
    if (value >= 0x1000)
        return false;
    char text[32];
    snprintf(text, sizeof(text), "Game.Player:Jump () + 0x%x", static_cast<unsigned>(value));
    out.append(text);
    return true;
}

TEST(NativeStackTrace, FormatsGivenFramesAfterTheSkippedOnes)
{
    // Ten addresses: code of this executable, then addresses that no module holds.
    void* frames[10];
    frames[0] = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(&OuterStackProbe) + 4);
    for (int i = 1; i < 10; ++i)
        frames[i] = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x100 * i));

    struct Case
    {
        int skip;
        size_t lines;
    };
    for (const Case& c : {Case{0, 10}, Case{3, 7}, Case{10, 0}, Case{25, 0}, Case{-2, 10}})
    {
        core::string output("previous|");
        FormatStackFrames(frames, 10, c.skip, output);
        EXPECT_EQ(output.substr(0, 9), core::string("previous|")) << "appends";
        const std::vector<std::string> lines = Lines(core::string(output.c_str() + 9));
        EXPECT_EQ(lines.size(), c.lines) << c.skip;
        if (!lines.empty())
        {
            EXPECT_EQ(lines[0].rfind("#0 0x", 0), 0u) << lines[0];
        }
        EXPECT_TRUE(output.size() == 9 || output[output.size() - 1] == '\n');
    }
}

TEST(NativeStackTrace, FramesOutsideEveryModuleAskTheDescriber)
{
    void* frames[] = {reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x24)),
                      reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x2000)),
                      reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(&OuterStackProbe) + 4)};
    core::string without;
    FormatStackFrames(frames, 3, 0, without);

    SetManagedFrameDescriber(&DescribeLowAddresses);
    core::string with;
    FormatStackFrames(frames, 3, 0, with);
    SetManagedFrameDescriber(nullptr);

    const std::vector<std::string> plain = Lines(without);
    const std::vector<std::string> named = Lines(with);
    ASSERT_EQ(plain.size(), 3u);
    ASSERT_EQ(named.size(), 3u);
    EXPECT_EQ(plain[0], "#0 0x0000000000000024 in ??");
    // The label is padded to 35 characters before the runtime's text.
    EXPECT_EQ(named[0], "#0 0x0000000000000024 in [Mono JITed code]                  Game.Player:Jump () + 0x24");
    // An address the describer does not know, and one inside a module, keep their usual text.
    EXPECT_EQ(named[1], "#1 0x0000000000002000 in ??");
    EXPECT_EQ(named[2], plain[2]);
    EXPECT_TRUE(Contains(named[2], "OuterStackProbe(int, std::vector<")) << named[2];
}
} // namespace
