#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/Tests/ScriptingTestRuntime.h"

namespace
{
// Opens a library straight through the system loader, as an outside check of what it exports.
struct DirectLibrary
{
    explicit DirectLibrary(const char* path) : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~DirectLibrary()
    {
        if (handle != nullptr)
            dlclose(handle);
    }
    void* handle;
};

// The binding's own console lines of a log output; the symbol lookup's error reports are
// interleaved with them.
std::string BindingConsoleLines(const std::string& output)
{
    std::string lines;
    size_t start = 0;
    while (start < output.size())
    {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size() - 1;
        const std::string line = output.substr(start, end - start + 1);
        if (line.rfind("mono: ", 0) == 0)
            lines += line;
        start = end + 1;
    }
    return lines;
}

TEST(MonoFunctions, EmbeddingLibraryResolvesEveryFunction)
{
    ASSERT_TRUE(GetScriptingTestRuntime().started);
    DirectLibrary library(MOXEL_TEST_MONO_LIBRARY);
    ASSERT_NE(library.handle, nullptr);
    for (int i = 0; i < kMonoFunctionCount; ++i)
        EXPECT_NE(dlsym(library.handle, GetMonoFunctionName(i)), nullptr) << GetMonoFunctionName(i);

    LogCapture capture;
    EXPECT_TRUE(LoadMonoFunctions(core::string(MOXEL_TEST_MONO_LIBRARY)));
    EXPECT_EQ(capture.Output(), "");
    EXPECT_EQ(reinterpret_cast<void*>(mono_add_internal_call),
              dlsym(library.handle, "mono_add_internal_call"));
    EXPECT_EQ(reinterpret_cast<void*>(mono_moxel_g_free), dlsym(library.handle, "mono_moxel_g_free"));
}

TEST(MonoFunctions, FunctionNamesAreDistinctAndInRange)
{
    std::set<std::string> names;
    for (int i = 0; i < kMonoFunctionCount; ++i)
    {
        ASSERT_NE(GetMonoFunctionName(i), nullptr);
        names.insert(GetMonoFunctionName(i));
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(kMonoFunctionCount));
    EXPECT_EQ(GetMonoFunctionName(-1), nullptr);
    EXPECT_EQ(GetMonoFunctionName(kMonoFunctionCount), nullptr);
}

TEST(MonoFunctions, MissingLibraryIsReportedWithItsPath)
{
    LogCapture capture;
    EXPECT_FALSE(LoadMonoFunctions(core::string("/nonexistent/MonoBleedingEdge/x86_64/libmonobdwgc-2.0.so")));
    EXPECT_EQ(capture.Output(),
              "Unable to load mono library from /nonexistent/MonoBleedingEdge/x86_64/libmonobdwgc-2.0.so\n");
}

// The stock runtime lacks the engine-specific entry points (and a few standard ones): each missing
// name gets its own line, in resolution order, then the summary line, and the library is refused.
TEST(MonoFunctions, StockRuntimeIsRefusedWithEveryMissingFunctionNamed)
{
    ASSERT_TRUE(GetScriptingTestRuntime().started);
    std::string expected;
    {
        DirectLibrary stock(MOXEL_TEST_STOCK_MONO_LIBRARY);
        ASSERT_NE(stock.handle, nullptr);
        for (int i = 0; i < kMonoFunctionCount; ++i)
        {
            if (dlsym(stock.handle, GetMonoFunctionName(i)) == nullptr)
                expected += std::string("mono: function ") + GetMonoFunctionName(i) + " not found\n";
        }
    }
    ASSERT_NE(expected.find("mono: function mono_moxel_g_free not found\n"), std::string::npos);
    expected += "mono: function lookup failed\n";

    {
        LogCapture capture;
        EXPECT_FALSE(LoadMonoFunctions(core::string(MOXEL_TEST_STOCK_MONO_LIBRARY)));
        EXPECT_EQ(BindingConsoleLines(capture.Output()), expected);
        EXPECT_EQ(mono_moxel_g_free, nullptr);
        EXPECT_EQ(mono_jit_init_version, nullptr) << "no address into the closed library is kept";
    }

    // The bound runtime of the other tests comes back from the embedding library.
    EXPECT_TRUE(LoadMonoFunctions(core::string(MOXEL_TEST_MONO_LIBRARY)));
    EXPECT_NE(mono_moxel_g_free, nullptr);
}

// Each missing name is reported, the summary follows, and the library is closed again: nothing
// else held it open, so the loader no longer has it.
TEST(MonoFunctions, LibraryLackingTwoFunctionsIsRefusedAndClosed)
{
    ASSERT_TRUE(GetScriptingTestRuntime().started);
    {
        LogCapture capture;
        EXPECT_FALSE(LoadMonoFunctions(core::string(MOXEL_TEST_PARTIAL_MONO_LIBRARY)));
        EXPECT_EQ(BindingConsoleLines(capture.Output()), "mono: function mono_thread_attach not found\n"
                                                         "mono: function mono_moxel_g_free not found\n"
                                                         "mono: function lookup failed\n");
        int lookupErrors = 0;
        for (const LogCapture::Entry& entry : capture.Entries())
        {
            if (entry.message.rfind("Could not load symbol ", 0) == 0)
                ++lookupErrors;
        }
        EXPECT_EQ(lookupErrors, 2) << "the symbol lookup reports each missing name as an error";
        EXPECT_EQ(dlopen(MOXEL_TEST_PARTIAL_MONO_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr)
            << "the refused library is closed";
        EXPECT_EQ(mono_add_internal_call, nullptr);
        EXPECT_EQ(mono_thread_attach, nullptr);
    }
    EXPECT_TRUE(LoadMonoFunctions(core::string(MOXEL_TEST_MONO_LIBRARY)));
    EXPECT_NE(mono_thread_attach, nullptr);
}

TEST(MonoFunctions, UnloadClearsEveryPointer)
{
    ASSERT_TRUE(GetScriptingTestRuntime().started);
    // In a child, so that the runtime of the other tests stays bound.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        UnloadMonoFunctions();
        const bool cleared = mono_jit_init == nullptr && mono_add_internal_call == nullptr &&
                             mono_moxel_liveness_start_gc_world == nullptr && mono_raise_exception == nullptr;
        _exit(cleared ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
} // namespace
