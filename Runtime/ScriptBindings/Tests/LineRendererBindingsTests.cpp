// MoxelEngine.LineRenderer from C# on Mono: points set and read back with the logged refusals of
// bad indices and short arrays, widths, 8-bit colours, curves and gradients handed over as copies,
// the shape settings stored as given, and null arguments and a destroyed renderer raising.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Renderers/LineRenderer.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"

namespace
{
class LineRendererBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetScriptBindingsTestRuntime().started);
        ASSERT_TRUE(LineRenderer::RegisterFactory());
    }
};

std::string Messages(const LogCapture& log)
{
    std::string text;
    for (const auto& entry : log.Entries())
        text += entry.message + "\n";
    return text;
}

TEST_F(LineRendererBindings, PointsGoInAndComeBackWithTheirChecks)
{
    LogCapture log;
    EXPECT_EQ(CallTestsMethod("LineRendererProbe", "PointsRoundTrip", {}),
              "2 (0,0,1) True False 2 (-1,-2,-3) 3 (7,8,9) (0,0,0) 0 False True");
    EXPECT_EQ(Messages(log), "LineRenderer.GetPositions array is too small!\n"
                             "LineRenderer.SetPosition index out of bounds!\n"
                             "LineRenderer.GetPosition index out of bounds!\n"
                             "LineRenderer.SetPositionsCount: Vertex count can't be set to negative value!\n");
}

TEST_F(LineRendererBindings, SettingsAreStoredAsGivenAndCurvesCrossAsCopies)
{
    LogCapture log;
    // Start width 1 x 2, the end key added at 1.5; 0.3 becomes 77 / 255; the curve set keeps its two
    // keys although the script's own curve gained a third afterwards; no clamping before the next
    // consistency check.
    EXPECT_EQ(CallTestsMethod("LineRendererProbe", "SettingsRoundTrip", {}),
              "2 3 2 1.5 77 1 1 128 True 2 8 200 -3 FaceTransformZ RepeatEachSegment True");
    EXPECT_EQ(log.Entries().size(), 0u) << Messages(log);
}

TEST_F(LineRendererBindings, NullArgumentsAndADestroyedRendererRaise)
{
    EXPECT_EQ(CallTestsMethod("LineRendererProbe", "Refusals", {}),
              "System.NullReferenceException|Setting a NULL widthCurve is not valid | "
              "System.NullReferenceException|Setting a NULL colorGradient is not valid | "
              "System.ArgumentException|positions is null| | "
              "System.ArgumentException|positions is null| | 1 NullReferenceException");
}
} // namespace
