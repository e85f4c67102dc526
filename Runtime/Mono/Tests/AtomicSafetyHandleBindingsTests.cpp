#include <gtest/gtest.h>

#include <string>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/Tests/ScriptingTestRuntime.h"

namespace
{
class AtomicSafetyHandleBindings : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(GetScriptingTestRuntime().started); }
};

const char kPass[] = "returned";
const char kDeallocated[] = "System.InvalidOperationException|The Buffer has been deallocated.";

std::string Outcomes(const std::string& read, const std::string& write, const std::string& deallocate)
{
    return read + ";" + write + ";" + deallocate;
}

TEST_F(AtomicSafetyHandleBindings, ChecksOfAFreshAndAReleasedHandle)
{
    EXPECT_EQ(CallProbe("FreshHandle", {}), Outcomes(kPass, kPass, kPass));
    EXPECT_EQ(CallProbe("ReleasedHandle", {}), Outcomes(kDeallocated, kDeallocated, kDeallocated));
}

TEST_F(AtomicSafetyHandleBindings, UndisposableHandleRefusesOnlyDeallocation)
{
    EXPECT_EQ(CallProbe("UndisposableHandle", {}), Outcomes(kPass, kPass, kDeallocated));
}

TEST_F(AtomicSafetyHandleBindings, BumpInvalidatesSecondaryCopiesOnly)
{
    const std::string secondaryBefore = Outcomes(kPass, kPass, kPass);
    const std::string secondaryAfter = Outcomes(kDeallocated, kDeallocated, kDeallocated);
    const std::string primaryAfter = Outcomes(kPass, kPass, kPass);
    EXPECT_EQ(CallProbe("SecondaryAfterBump", {}),
              secondaryBefore + "/" + secondaryAfter + "/" + primaryAfter);
}

TEST_F(AtomicSafetyHandleBindings, SecondReleaseIsReportedNotThrown)
{
    LogCapture capture;
    EXPECT_EQ(CallProbe("ReleasedTwice", {}), kPass);
    int reports = 0;
    for (const LogCapture::Entry& entry : capture.Entries())
        reports += entry.message == "The Handle has already been released." && entry.mode == kLogModeError;
    EXPECT_EQ(reports, 1);
}
} // namespace
