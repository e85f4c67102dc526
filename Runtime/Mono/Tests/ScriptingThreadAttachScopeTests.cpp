#include <gtest/gtest.h>

#include <string>

#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingRuntimeVersion.h"
#include "Runtime/Mono/ScriptingThreadAttachScope.h"
#include "Runtime/Mono/Tests/ScriptingTestRuntime.h"
#include "Runtime/Threads/Thread.h"

namespace
{
class ScriptingThreadAttach : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(GetScriptingTestRuntime().started); }

private:
    SavedScriptingRuntimeVersion m_SavedVersion;
};

// What a worker saw at each point of its nested scopes.
struct WorkerObservations
{
    bool attachedBefore = true;
    bool attachedInOuter = false;
    int countInOuter = -1;
    bool attachedInInner = false;
    int countInInner = -1;
    std::string managedThreadId;
    bool attachedAfterInner = false;
    int countAfterInner = -1;
    bool attachedAfterOuter = true;
    int countAfterOuter = -1;
};

void* RunNestedScopes(void* userData)
{
    WorkerObservations& seen = *static_cast<WorkerObservations*>(userData);
    MonoDomain* domain = GetScriptingTestRuntime().domain;
    seen.attachedBefore = IsCurrentThreadAttachedToScripting();
    {
        ScriptingThreadAttachScope outer(domain);
        seen.attachedInOuter = IsCurrentThreadAttachedToScripting();
        seen.countInOuter = GetScopeAttachedScriptingThreadCount();
        {
            ScriptingThreadAttachScope inner(domain);
            seen.attachedInInner = IsCurrentThreadAttachedToScripting();
            seen.countInInner = GetScopeAttachedScriptingThreadCount();
            seen.managedThreadId = CallProbe("CurrentThreadId", {});
        }
        seen.attachedAfterInner = IsCurrentThreadAttachedToScripting();
        seen.countAfterInner = GetScopeAttachedScriptingThreadCount();
    }
    seen.attachedAfterOuter = IsCurrentThreadAttachedToScripting();
    seen.countAfterOuter = GetScopeAttachedScriptingThreadCount();
    return nullptr;
}

WorkerObservations RunOnWorker()
{
    WorkerObservations seen;
    Thread worker;
    worker.SetName("ScriptingAttachTest");
    EXPECT_TRUE(worker.Run(&RunNestedScopes, &seen));
    worker.WaitForExit(false);
    return seen;
}

TEST_F(ScriptingThreadAttach, LatestRuntimeAttachesWhileScopesAreOpen)
{
    SetScriptingRuntimeVersion(kScriptingRuntimeLatest);
    const WorkerObservations seen = RunOnWorker();
    EXPECT_FALSE(seen.attachedBefore);
    EXPECT_TRUE(seen.attachedInOuter);
    EXPECT_EQ(seen.countInOuter, 1);
    EXPECT_TRUE(seen.attachedInInner);
    EXPECT_EQ(seen.countInInner, 1) << "a nested scope attaches nothing more";
    EXPECT_FALSE(seen.managedThreadId.empty());
    EXPECT_NE(seen.managedThreadId, CallProbe("CurrentThreadId", {})) << "managed code ran on the worker";
    EXPECT_TRUE(seen.attachedAfterInner) << "the inner scope leaves the thread attached";
    EXPECT_EQ(seen.countAfterInner, 1);
    EXPECT_FALSE(seen.attachedAfterOuter) << "the outer scope detaches";
    EXPECT_EQ(seen.countAfterOuter, 0);
}

TEST_F(ScriptingThreadAttach, LegacyRuntimeKeepsTheThreadAttached)
{
    SetScriptingRuntimeVersion(kScriptingRuntimeLegacy);
    const WorkerObservations seen = RunOnWorker();
    EXPECT_FALSE(seen.attachedBefore);
    EXPECT_TRUE(seen.attachedInOuter);
    EXPECT_TRUE(seen.attachedInInner);
    EXPECT_FALSE(seen.managedThreadId.empty());
    EXPECT_TRUE(seen.attachedAfterOuter) << "legacy threads stay attached";
    EXPECT_EQ(seen.countInOuter, 0) << "no registry entry under the legacy runtime";
    EXPECT_EQ(seen.countAfterOuter, 0);
}

TEST_F(ScriptingThreadAttach, MainThreadScopeDoesNothing)
{
    for (int version : {kScriptingRuntimeLegacy, kScriptingRuntimeLatest})
    {
        SetScriptingRuntimeVersion(version);
        ASSERT_TRUE(IsCurrentThreadAttachedToScripting());
        {
            ScriptingThreadAttachScope scope(GetScriptingTestRuntime().domain);
            EXPECT_EQ(GetScopeAttachedScriptingThreadCount(), 0) << version;
        }
        EXPECT_TRUE(IsCurrentThreadAttachedToScripting()) << version;
    }
}
} // namespace
