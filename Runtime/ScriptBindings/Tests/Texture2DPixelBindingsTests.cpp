// MoxelEngine.Texture2D's pixel calls and MoxelEngine.GL's matrix calls from C# on Mono: a block
// and single pixels written and read back, a bilinear read, refused rectangles and a null array,
// and the matrix stack's limits with their messages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Tests/ScriptingTestRuntime.h"
#include "Runtime/ScriptBindings/Tests/TextureBindingsTest.h"

namespace
{
class Texture2DPixelBindings : public TextureBindingsTest
{
};

TEST_F(Texture2DPixelBindings, BlocksAndPixelsRoundTrip)
{
    Texture2D* texture = MakeTexture(4, 4, kTexFormatRGBA32);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(CallTestsMethod("Texture2DPixelProbe", "RoundTrip", {ScriptingWrapperForObject(texture)}),
              "4 0,1,0,1 1,1,1,0 0.2,0.4,0.6,0.8 0.5,0.5,0,1");
    // The block landed at (1, 1) of the level: its first pixel red.
    const std::uint8_t* level = texture->GetImageData()->GetLevelData(0, 0);
    EXPECT_EQ(level[(1 * 4 + 1) * 4], 255);
    EXPECT_EQ(level[(1 * 4 + 1) * 4 + 1], 0);
}

TEST_F(Texture2DPixelBindings, RefusedRectanglesGiveEmptyArraysAndANullArrayRaises)
{
    Texture2D* texture = MakeTexture(4, 4, kTexFormatRGBA32);
    ASSERT_NE(texture, nullptr);
    LogCapture log;
    const std::string result =
        CallTestsMethod("Texture2DPixelProbe", "Refusals", {ScriptingWrapperForObject(texture)});
    EXPECT_EQ(result.substr(0, result.find('|') + 1), "0 0 0|");
    EXPECT_EQ(result.find("threw System.ArgumentNullException"), 6u) << result;
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Texture rectangle is out of bounds (3 + 2 > 4)",
                                                        "Width and height must be positive",
                                                        "Texture rectangle is out of bounds (0 + 100000 > 4)"}));
}

TEST_F(Texture2DPixelBindings, TheMatrixStackRefusesItsSixteenthPushAndLastPop)
{
    LogCapture log;
    EXPECT_EQ(CallTestsMethod("Texture2DPixelProbe", "MatrixStack", {}), "done");
    std::vector<std::string> expected(3, "Matrix stack full depth reached");
    expected.insert(expected.end(), 3, "Matrix stack empty");
    EXPECT_EQ(log.Messages(), expected) << "each of the three stacks reports once";
}
} // namespace
