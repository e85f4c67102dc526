// The runtime's start as the player makes it: the shared test runtime is started through it, so the
// checks in this process run over a started runtime; what a start prints, a start that fails and
// the crash handlers are checked in children started afresh (death-test style "threadsafe").

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "Runtime/Logging/LogOutput.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/CrashSignalHandlers.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoRuntimeInitialization.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingRuntimeVersion.h"
#include "Runtime/Mono/Tests/ScriptingTestRuntime.h"
#include "Tests/Support/ScratchFolder.h"

namespace
{
const std::string kDataManaged = MOXEL_TEST_PLAYER_DATA_DIR "/Managed";
const std::string kConfigFolder = MOXEL_TEST_PLAYER_DATA_DIR "/MonoBleedingEdge/etc";
const std::string kNativeFolder = MOXEL_TEST_PLAYER_DATA_DIR "/Mono/x86_64";

MonoRuntimeFolders PlayerFolders(std::initializer_list<std::string> assemblyFolders)
{
    MonoRuntimeFolders folders;
    for (const std::string& folder : assemblyFolders)
        folders.assemblyFolders.push_back(core::string(folder.c_str()));
    folders.configFolder = kConfigFolder.c_str();
    folders.nativeLibraryFolder = kNativeFolder.c_str();
    return folders;
}

TEST(MonoRuntimeStart, TheTestRuntimeIsStartedLikeThePlayersAndFormatsNumbers)
{
    ASSERT_TRUE(GetScriptingTestRuntime().started);
    EXPECT_TRUE(IsMonoRuntimeInitialized());
    // Number formatting reaches the class library's native helper, which the configuration maps.
    EXPECT_EQ(CallTestsMethod("RuntimeStartProbe", "FormatNumbers", {}), "1.5;3.25;1,234,567.89;1E-07");
}

TEST(MonoRuntimeStart, AManagedNullDereferenceStaysAManagedExceptionBeneathTheCrashHandlers)
{
    ASSERT_TRUE(GetScriptingTestRuntime().started);
    EXPECT_EQ(CallTestsMethod("RuntimeStartProbe", "DereferenceNull", {}), "NullReferenceException");
}

TEST(MonoRuntimeStart, PlatformAssembliesAreThoseInTheRuntimesFoldersHoweverReached)
{
    ASSERT_TRUE(GetScriptingTestRuntime().started);
    ScratchFolder scratch;
    const std::string linked = scratch.Path() + "/linked";
    ASSERT_EQ(symlink(MOXEL_TEST_MANAGED_DIR, linked.c_str()), 0);
    std::string backslashed = std::string(MOXEL_TEST_MANAGED_DIR) + "\\MoxelEngine.dll";
    struct Case
    {
        std::string path;
        bool platform;
    };
    const Case cases[] = {
        {std::string(MOXEL_TEST_MANAGED_DIR) + "/MoxelEngine.dll", true},
        {kDataManaged + "/mscorlib.dll", true},
        {backslashed, true},
        {linked + "/Anything.dll", true},
        {scratch.Path() + "/MoxelEngine.dll", false},
        {"/no/such/folder/MoxelEngine.dll", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsPlatformAssemblyPath(c.path.c_str()), c.platform);
        LogCapture capture;
        EXPECT_EQ(IsPlatformAssemblyCallback(c.path.c_str()) != 0, c.platform);
        const std::string line = std::string(c.platform ? "Platform" : "Non platform") + " assembly: " + c.path +
                                 " (this message is harmless)\n";
        EXPECT_EQ(capture.Output(), line);
    }
}

TEST(MonoRuntimeStart, TheFallbackLoaderOpensRelativeNamesInTheRuntimeFolderOnly)
{
    ASSERT_TRUE(GetScriptingTestRuntime().started);
    {
        LogCapture capture;
        char* error = nullptr;
        EXPECT_EQ(MonoFallbackLoadLibrary((kNativeFolder + "/libmono.so").c_str(), 0, &error, nullptr), nullptr);
        EXPECT_EQ(capture.Output(), "") << "absolute names are the runtime's own business";
    }
    void* library = MonoFallbackLoadLibrary("libmono.so", 0, nullptr, nullptr);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(MonoFallbackLoadSymbol(library, "mono_moxel_jit_cleanup", nullptr, nullptr), nullptr);
    {
        LogCapture capture;
        char* error = nullptr;
        EXPECT_EQ(MonoFallbackLoadSymbol(library, "no_such_symbol", &error, nullptr), nullptr);
        EXPECT_EQ(MonoFallbackLoadLibrary("libno-such-helper.so", 0, &error, nullptr), nullptr);
        EXPECT_EQ(MonoFallbackLoadLibrary("libno-such-helper.so", 0, nullptr, nullptr), nullptr);
        EXPECT_EQ(capture.Output(), "Fallback handler could not load symbol no_such_symbol\n"
                                    "Fallback handler could not load library " +
                                        kNativeFolder + "/libno-such-helper.so\n")
            << "a miss is reported only when the runtime asks for the error";
    }
    EXPECT_EQ(MonoFallbackCloseLibrary(library, nullptr), nullptr);
}

TEST(MonoRuntimeStart, PluginNamesGoWholeForTheLegacyRuntimeAndByFileNameForTheLatest)
{
    ASSERT_TRUE(GetScriptingTestRuntime().started);
    SavedScriptingRuntimeVersion saved;
    SetScriptingRuntimeVersion(kScriptingRuntimeLatest);
    const char* latest = MonoFindPluginCallback("native/helper");
    EXPECT_STREQ(latest, "helper");
    EXPECT_EQ(MonoFindPluginCallback("native/helper"), latest) << "one kept text per path";
    SetScriptingRuntimeVersion(kScriptingRuntimeLegacy);
    EXPECT_STREQ(MonoFindPluginCallback("native/helper"), "native/helper");
    EXPECT_EQ(MonoFindPluginCallback(nullptr), nullptr);
}

TEST(CrashSignalHandlers, FrameLinesAreFormattedAsPrintfFormatsThem)
{
    const int indices[] = {0, 7, 42, 123, 4096, -1};
    const void* addresses[] = {reinterpret_cast<const void*>(0x401000),
                               reinterpret_cast<const void*>(0x7ffd12345678abcdULL),
                               reinterpret_cast<const void*>(0x1), nullptr};
    for (int index : indices)
        for (const void* address : addresses)
        {
            char expected[256];
            // The C library's own output for the trace's format, zero flag on a pointer included.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
            std::snprintf(expected, sizeof(expected), "#%-3d%016p in %s\n", index, address, "Frame(int)");
#pragma GCC diagnostic pop
            char line[256];
            const std::size_t length = FormatCrashFrameLine(line, sizeof(line), index, address, "Frame(int)");
            EXPECT_STREQ(line, expected);
            EXPECT_EQ(length, std::string(expected).size());
        }
    char small[8];
    EXPECT_EQ(FormatCrashFrameLine(small, sizeof(small), 3, addresses[0], "name"), 7u);
    EXPECT_STREQ(small, "#3  0x0") << "cut to the buffer";
}

TEST(CrashSignalHandlers, ASignalThatCannotBeCaughtIsReportedAndSkipped)
{
    LogCapture capture;
    InstallCrashSignalHandler(SIGKILL);
    EXPECT_EQ(capture.Output(), "Error setting signal handler for signal 9\n");
}

// Children started afresh. Each sends the log to standard error, where the parent reads it.

void SendLogToStandardError()
{
    SetLogOutputStream(stderr);
    // The runtime prints its own warnings on standard output.
    dup2(STDERR_FILENO, STDOUT_FILENO);
}

void StartAndReport(int version)
{
    SendLogToStandardError();
    if (!LoadMonoFunctions(core::string(MOXEL_TEST_MONO_LIBRARY)))
        std::_Exit(2);
    SetScriptingRuntimeVersion(version);
    const bool started =
        InitializeMonoRuntime(PlayerFolders({kDataManaged, MOXEL_TEST_MANAGED_DIR}), 0, nullptr);
    if (!started || !IsMonoRuntimeInitialized())
        std::_Exit(3);
    // The core library comes from the runtime's assembly root.
    std::fprintf(stderr, "core library %s\n", mono_image_get_filename(mono_get_corlib()));
    std::fflush(stderr);
    std::_Exit(0);
}

TEST(MonoRuntimeStartChild, TheStartPrintsTheFoldersAndTakesTheCoreLibraryFromTheFirst)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string expected = "Mono path\\[0\\] = '" + kDataManaged + "'\nMono path\\[1\\] = '" +
                                 MOXEL_TEST_MANAGED_DIR + "'\nMono config path = '" + kConfigFolder +
                                 "'\n(.|\n)*core library " + kDataManaged + "/mscorlib.dll\n";
    EXPECT_EXIT(StartAndReport(kScriptingRuntimeLatest), testing::ExitedWithCode(0), expected);
}


void LoadAndReport(const char* libraryPath, int version = kScriptingRuntimeLatest)
{
    SendLogToStandardError();
    SetScriptingRuntimeVersion(version);
    const bool loaded = LoadMono(PlayerFolders({kDataManaged}), core::string(libraryPath), 0, nullptr, nullptr);
    std::fprintf(stderr, loaded ? "loaded\n" : "refused\n");
    std::_Exit(loaded ? 0 : 1);
}

TEST(MonoRuntimeStartChild, AMissingRuntimeLibraryIsRefusedWithItsPath)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LoadAndReport("/no/such/folder/libmonobdwgc-2.0.so"), testing::ExitedWithCode(1),
                "^Unable to load mono library from /no/such/folder/libmonobdwgc-2\\.0\\.so\nrefused\n$");
}

// The refusing runtime prints the root domain it is asked for.
TEST(MonoRuntimeStartChild, ARuntimeThatMakesNoDomainFailsTheStartAskedForTheChosenVersion)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LoadAndReport(MOXEL_TEST_REFUSING_MONO_LIBRARY), testing::ExitedWithCode(1),
                "Mono config path = '[^']*'\nroot domain 'Moxel Root Domain' of runtime v4\\.0\\.30319\n"
                "mono: initialization failed\nrefused\n$");
    EXPECT_EXIT(LoadAndReport(MOXEL_TEST_REFUSING_MONO_LIBRARY, kScriptingRuntimeLegacy), testing::ExitedWithCode(1),
                "root domain 'Moxel Root Domain' of runtime v2\\.0\\.50727\nmono: initialization failed\n");
}

void CleanUpAndReport()
{
    SendLogToStandardError();
    if (!LoadMonoFunctions(core::string(MOXEL_TEST_MONO_LIBRARY)))
        std::_Exit(2);
    SetScriptingRuntimeVersion(kScriptingRuntimeLatest);
    if (!InitializeMonoRuntime(PlayerFolders({kDataManaged}), 0, nullptr))
        std::_Exit(3);
    CleanupMono();
    struct sigaction segv = {};
    struct sigaction bus = {};
    sigaction(SIGSEGV, nullptr, &segv);
    sigaction(SIGBUS, nullptr, &bus);
    const bool reset = segv.sa_handler == SIG_DFL && bus.sa_sigaction == &HandleCrashSignal;
    std::fprintf(stderr, "%s %s\n", IsMonoRuntimeInitialized() ? "initialized" : "cleaned up",
                 reset ? "segv reset" : "segv kept");
    std::_Exit(0);
}

TEST(MonoRuntimeStartChild, TheCleanUpEndsTheRuntimeAndResetsTheSegmentationFaultHandler)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CleanUpAndReport(), testing::ExitedWithCode(0), "cleaned up segv reset\n");
}

void StartAndReportTheSignalStack()
{
    SendLogToStandardError();
    if (!LoadMonoFunctions(core::string(MOXEL_TEST_MONO_LIBRARY)))
        std::_Exit(2);
    SetScriptingRuntimeVersion(kScriptingRuntimeLatest);
    if (!InitializeMonoRuntime(PlayerFolders({kDataManaged}), 0, nullptr))
        std::_Exit(3);
    stack_t stack = {};
    if (sigaltstack(nullptr, &stack) != 0)
        std::_Exit(4);
    std::fprintf(stderr, "signal stack of %zu KiB\n", stack.ss_size / 1024);
    std::_Exit(0);
}

// The runtime attaches the main thread with a signal stack of its own of a few pages; a crash
// report's stack walk run there went past its end.
TEST(MonoRuntimeStartChild, TheMainThreadKeepsTheCrashHandlersSignalStackOnceTheRuntimeIsUp)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartAndReportTheSignalStack(), testing::ExitedWithCode(0), "signal stack of 256 KiB\n$");
}

volatile int* s_NullAddress = nullptr;

// The fault itself, not the sanitizer's report of the null pointer.
__attribute__((noinline, no_sanitize("undefined"))) int ReadThroughNull()
{
    return *s_NullAddress;
}

__attribute__((noinline)) int WalkIntoTheCrash(int depth)
{
    const int value = depth > 0 ? WalkIntoTheCrash(depth - 1) : ReadThroughNull();
    return value + 1;
}

void CrashInNativeCode()
{
    SendLogToStandardError();
    InstallCrashSignalHandler(SIGSEGV);
    std::_Exit(WalkIntoTheCrash(2));
}

TEST(CrashSignalHandlersChild, ANativeCrashLogsTheLineAndTheStackThenAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CrashInNativeCode(), testing::KilledBySignal(SIGABRT),
                "^Receiving unhandled NULL exception\n#0  0x[0-9a-f]+ in [^\n]*WalkIntoTheCrash[^\n]*\n"
                "#1  0x[0-9a-f]+ in [^\n]*WalkIntoTheCrash[^\n]*\n(#[0-9]+ +0x[0-9a-f]+ in [^\n]+\n)+$");
}

// A depth never reached: the stack runs out long before.
volatile int s_DeepestDepth = 1 << 30;

__attribute__((noinline)) int OverflowTheStack(int depth)
{
    if (depth == s_DeepestDepth)
        return 0;
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return OverflowTheStack(depth + 1) + frame[0];
}

void CrashByStackOverflow()
{
    SendLogToStandardError();
    // A short stack keeps the trace of the overflowing frames short.
    struct rlimit stack = {};
    getrlimit(RLIMIT_STACK, &stack);
    stack.rlim_cur = 512 * 1024;
    setrlimit(RLIMIT_STACK, &stack);
    InstallCrashSignalHandler(SIGSEGV);
    std::_Exit(OverflowTheStack(0));
}

TEST(CrashSignalHandlersChild, AStackOverflowIsReportedFromTheAlternateStack)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CrashByStackOverflow(), testing::KilledBySignal(SIGABRT),
                "^Receiving unhandled NULL exception\n#0  0x[0-9a-f]+ in [^\n]*OverflowTheStack");
}

__attribute__((no_sanitize("undefined"))) void CrashInNative()
{
    *s_NullAddress = 1;
}

const ScriptingInternalCall kCrashCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Tests.RuntimeStartProbe::CrashInNative", CrashInNative),
};

void CrashThroughScriptCode()
{
    SendLogToStandardError();
    if (!LoadMonoFunctions(core::string(MOXEL_TEST_MONO_LIBRARY)))
        std::_Exit(2);
    SetScriptingRuntimeVersion(kScriptingRuntimeLatest);
    if (!InitializeMonoRuntime(PlayerFolders({kDataManaged, MOXEL_TEST_MANAGED_DIR}), 0, nullptr))
        std::_Exit(3);
    RegisterScriptingInternalCalls(kCrashCalls);
    MonoAssembly* tests =
        mono_domain_assembly_open(mono_get_root_domain(), MOXEL_TEST_MANAGED_DIR "/ScriptingTests.dll");
    MonoClass* probe = tests != nullptr ? mono_class_from_name(mono_assembly_get_image(tests), "MoxelEngine.Tests",
                                                               "RuntimeStartProbe")
                                        : nullptr;
    MonoMethod* method = probe != nullptr ? mono_class_get_method_from_name(probe, "CrashThroughNative", 0) : nullptr;
    if (method == nullptr)
        std::_Exit(4);
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, nullptr, nullptr, &exception);
    std::_Exit(5);
}

TEST(CrashSignalHandlersChild, ACrashInNativeCodeThatScriptsCalledReachesTheHandlerThroughTheRuntime)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CrashThroughScriptCode(), testing::KilledBySignal(SIGABRT),
                "Receiving unhandled NULL exception\n(#[0-9]+ +0x[0-9a-f]+ in [^\n]+\n)*"
                "#[0-9]+ +0x[0-9a-f]+ in [^\n]*managed-to-native[^\n]*RuntimeStartProbe:CrashInNative");
}
} // namespace
