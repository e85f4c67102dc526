#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Platform/Linux/Services/StackTrace.h"
#include "Runtime/Mono/ManagedStackFrames.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/Tests/ScriptingTestRuntime.h"

namespace
{
MonoString* CaptureNativeTrace()
{
    core::string trace;
    GetNativeStackTrace(trace, 0);
    return mono_string_new_wrapper(trace.c_str());
}

std::vector<std::string> TraceLinesFromManagedCode()
{
    const ScriptingTestRuntime& runtime = GetScriptingTestRuntime();
    if (!runtime.started)
        return {"runtime not started"};
    mono_add_internal_call("MoxelEngine.Tests.StackTraceProbe::CaptureNativeTrace",
                           reinterpret_cast<const void*>(&CaptureNativeTrace));
    MonoClass* probe = mono_class_from_name(runtime.testsImage, "MoxelEngine.Tests", "StackTraceProbe");
    MonoMethod* method = probe != nullptr ? mono_class_get_method_from_name(probe, "TraceFromManagedCode", 0)
                                          : nullptr;
    if (method == nullptr)
        return {"no probe method"};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, nullptr, &exception);
    if (exception != nullptr)
        return {"uncaught exception"};
    std::istringstream stream(RuntimeUtf8(reinterpret_cast<MonoString*>(result)));
    std::vector<std::string> lines;
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The first trace line that holds the text, or the empty text.
std::string LineNaming(const std::vector<std::string>& lines, const char* text)
{
    for (const std::string& line : lines)
    {
        if (line.find(text) != std::string::npos)
            return line;
    }
    return std::string();
}

TEST(ManagedStackFrames, TracesNameTheCompiledManagedFrame)
{
    const std::vector<std::string> lines = TraceLinesFromManagedCode();
    ASSERT_GE(lines.size(), 2u) << (lines.empty() ? std::string() : lines[0]);
    // The native caller is named from its module's symbols. The frame above it lies in code the
    // runtime compiled (the transition into the internal call), which only the runtime can name;
    // the system unwinder has no unwind tables for such code, so the trace ends there.
    EXPECT_NE(lines[0].find("CaptureNativeTrace() + 0x"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("ScriptingTests)"), std::string::npos) << lines[0];
    const std::string expectedStart = std::string("in [Mono JITed code]") + std::string(18, ' ');
    EXPECT_EQ(lines[1].rfind("#1 0x", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find(expectedStart), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("MoxelEngine.Tests.StackTraceProbe:CaptureNativeTrace"), std::string::npos)
        << lines[1];
}

TEST(ManagedStackFrames, AddressesOutsideManagedCodeAreNotDescribed)
{
    ASSERT_TRUE(GetScriptingTestRuntime().started);
    const int local = 0;
    core::string out;
    // A native function and a stack address belong to no compiled method.
    EXPECT_FALSE(DescribeManagedStackFrame(reinterpret_cast<void*>(&CaptureNativeTrace), out));
    EXPECT_FALSE(DescribeManagedStackFrame(const_cast<int*>(&local), out));
    EXPECT_TRUE(out.empty());
}

TEST(ManagedStackFrames, WithoutTheDescriberUnknownFramesStayUnnamed)
{
    ASSERT_TRUE(GetScriptingTestRuntime().started);
    RemoveManagedStackFrameNames();
    const std::vector<std::string> lines = TraceLinesFromManagedCode();
    InstallManagedStackFrameNames();
    ASSERT_FALSE(lines.empty());
    ASSERT_GE(lines.size(), 2u) << lines[0];
    // The managed frame is there, as an address outside every module.
    EXPECT_EQ(lines[1].rfind("#1 0x", 0), 0u) << lines[1];
    EXPECT_EQ(lines[1].substr(lines[1].size() - 6), " in ??") << lines[1];
    EXPECT_TRUE(LineNaming(lines, "StackTraceProbe").empty());
}
} // namespace
