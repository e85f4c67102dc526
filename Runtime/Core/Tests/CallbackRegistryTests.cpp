#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/Modules/CallbackRegistry.h"

namespace
{
std::string s_Calls;

void InternalCalls()
{
    s_Calls += "internal;";
}
void Initialize()
{
    s_Calls += "initialize;";
}
void Cleanup()
{
    s_Calls += "cleanup;";
}

CallbackRegistry* s_RunOnceRegistry = nullptr;
void RunOnce(CallbackRegistry& registry)
{
    s_RunOnceRegistry = &registry;
    s_Calls += "once;";
}
} // namespace

// The process-wide registry is shared with the rest of the test run, so each test takes out what
// it put in.
TEST(CallbackRegistry, IsOneObjectThatStartsEmpty)
{
    CallbackRegistry& registry = GetCallbackRegistry();
    EXPECT_EQ(&GetCallbackRegistry(), &registry);
    EXPECT_EQ(registry.initialize.GetNumRegistered(), 0u);
    EXPECT_EQ(registry.registerInternalCalls.GetNumRegistered(), 0u);
    EXPECT_EQ(registry.cleanup.GetNumRegistered(), 0u);
    EXPECT_EQ(registry.runOnce.GetNumRegistered(), 0u);
    EXPECT_EQ(registry.modulesInitialized, 0);
}

TEST(CallbackRegistry, ModuleCallbacksLandInTheirOwnLists)
{
    CallbackRegistry& registry = GetCallbackRegistry();
    RegisterModuleCallbacks(&InternalCalls, &Initialize, &Cleanup);
    RegisterModuleCallbacks(&NoModuleCallback, &NoModuleCallback, &NoModuleCallback);
    EXPECT_EQ(registry.registerInternalCalls.GetNumRegistered(), 2u);
    EXPECT_EQ(registry.initialize.GetNumRegistered(), 2u);
    EXPECT_EQ(registry.cleanup.GetNumRegistered(), 2u);

    s_Calls.clear();
    registry.registerInternalCalls.Invoke();
    registry.initialize.Invoke();
    registry.cleanup.Invoke();
    EXPECT_EQ(s_Calls, "internal;initialize;cleanup;");

    registry.registerInternalCalls.Unregister(&InternalCalls);
    registry.initialize.Unregister(&Initialize);
    registry.cleanup.Unregister(&Cleanup);
    registry.registerInternalCalls.Unregister(&NoModuleCallback);
    registry.initialize.Unregister(&NoModuleCallback);
    registry.cleanup.Unregister(&NoModuleCallback);
    EXPECT_EQ(registry.initialize.GetNumRegistered(), 0u);
}

TEST(CallbackRegistry, RunOnceCallbacksReceiveTheRegistry)
{
    CallbackRegistry& registry = GetCallbackRegistry();
    ASSERT_TRUE(RegisterRunOnceCallback(&RunOnce));
    s_Calls.clear();
    s_RunOnceRegistry = nullptr;
    registry.runOnce.Invoke(registry);
    EXPECT_EQ(s_Calls, "once;");
    EXPECT_EQ(s_RunOnceRegistry, &registry);
    registry.runOnce.Unregister(&RunOnce);
    EXPECT_EQ(registry.runOnce.GetNumRegistered(), 0u);
}
