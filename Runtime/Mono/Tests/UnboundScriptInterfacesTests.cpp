// The speech recognition, Android bridge and native input script interfaces have no Linux
// backend: after the engine's internal calls are registered, every one of their 172 internal
// calls still fails in a script as an internal call that was never bound.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/Tests/ScriptingTestRuntime.h"

namespace
{
TEST(UnboundScriptInterfaces, NoneOfTheirInternalCallsIsBoundAfterTheEnginesRegistration)
{
    ASSERT_TRUE(GetScriptingTestRuntime().started) << "the engine's internal calls are registered at start";
    LogCapture log;
    EXPECT_EQ(CallTestsMethod("UnboundInterfacesProbe", "CallEvery", {}), "172|");
    // Nothing of these interfaces is looked up in the managed assemblies either.
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_EQ(entry.message.find("Unable to find method"), std::string::npos) << entry.message;
}
} // namespace
