#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Player/RuntimeStartup.h"

namespace
{
// What the registered pairs did, in order; plain storage so that static constructors can use it.
char s_Trace[64];
int s_TraceLength = 0;

void Record(char c)
{
    if (s_TraceLength < static_cast<int>(sizeof(s_Trace)) - 1)
        s_Trace[s_TraceLength++] = c;
}

void InitializeLate(void*)
{
    Record('L');
}
void CleanupLate(void*)
{
    Record('l');
}
void InitializeEarly(void*)
{
    // The runtime exists by the time initialisers run.
    Record(GetMemoryManager().IsReady() ? 'E' : '?');
}
void CleanupEarly(void*)
{
    Record('e');
}

// Registered before the entry point runs, late one first.
RegisterRuntimeInitializeAndCleanup s_Late(InitializeLate, CleanupLate, 1);
RegisterRuntimeInitializeAndCleanup s_Early(InitializeEarly, CleanupEarly, -1);

TEST(RuntimeStartup, RunsRegisteredPairsInOrderAroundTheRuntimesLifetime)
{
    // A fresh process, so that the start-up runs exactly as the entry point runs it.
    const pid_t child = fork();
    if (child == 0)
    {
        s_TraceLength = 0;
        InitializeRuntime();
        CleanupRuntime();
        s_Trace[s_TraceLength] = 0;
        _exit(std::string(s_Trace) == "ELle" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "initialisers by order, clean-ups in reverse";
}
} // namespace
