#include <gtest/gtest.h>

#include <string>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"

namespace
{
class CurveBindings : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(GetScriptBindingsTestRuntime().started); }

    static std::string Call(const char* method, std::initializer_list<void*> arguments = {})
    {
        return CallTestsMethod("CurveProbe", method, arguments);
    }
};

TEST_F(CurveBindings, AnEmptyCurveEvaluatesToZeroAndClampsOnBothSides)
{
    EXPECT_EQ(Call("EmptyCurve"), "0[] 0 8 8");
}

TEST_F(CurveBindings, KeysAreFilteredAndSortedByTime)
{
    // The NaN key goes; both keys at time 1 stay, in either order.
    const std::string text = Call("SortedAndFiltered");
    const bool either = text == "4[0:0 1:10 1:11 2:20] 2[4:2 5:1] 5" || text == "4[0:0 1:11 1:10 2:20] 2[4:2 5:1] 5";
    EXPECT_TRUE(either) << text;
}

TEST_F(CurveBindings, EditsKeepTheKeysInTimeOrder)
{
    // Linear 0..4 over 0..2 gives 2 at 1; a taken time gives -1; the added key lands at index 1;
    // the unsmoothed key at 3 is the last; key 0 moved to 2.5 lands between 2 and 3; the last goes.
    EXPECT_EQ(Call("Edits"), "2 -1 1 3 2 3[1:7 2:4 2.5:8]");
}

TEST_F(CurveBindings, IndicesOutsideTheKeysRaiseWithTheCallsName)
{
    int index = -1;
    EXPECT_EQ(Call("IndexErrors", {&index}),
              "System.IndexOutOfRangeException|GetKey;System.IndexOutOfRangeException|RemoveKey;"
              "System.IndexOutOfRangeException|SmoothTangents");
    index = 2;
    EXPECT_EQ(Call("IndexErrors", {&index}),
              "System.IndexOutOfRangeException|GetKey;System.IndexOutOfRangeException|RemoveKey;"
              "System.IndexOutOfRangeException|SmoothTangents");
    index = 1;
    EXPECT_EQ(Call("IndexErrors", {&index}), "key 3;removed;System.IndexOutOfRangeException|SmoothTangents")
        << "after the removal only key 0 is left";
}

TEST_F(CurveBindings, WrapModesTranslateToTheCurvesOwnNumbers)
{
    const struct
    {
        int set;
        const char* read;
    } cases[] = {{1, "8 8"}, {2, "2 2"}, {4, "4 4"}, {0, "0 0"}, {8, "8 8"}, {77, "8 8"}};
    for (const auto& c : cases)
        EXPECT_EQ(Call("WrapModes", {const_cast<int*>(&c.set)}), c.read) << c.set;
    EXPECT_EQ(Call("LoopEvaluation"), "0.25 0.25");
}

TEST_F(CurveBindings, ANewGradientIsWhiteAndOpaque)
{
    EXPECT_EQ(Call("NewGradient"), "1,1,1,1 1,1,1,1@0 1,1,1,1@1 1@0 1@1 0");
}

TEST_F(CurveBindings, GradientsBlendOrHoldBetweenTheirSortedKeys)
{
    float time = 0.25f;
    // Blended: a quarter of the way to red, alpha three quarters; fixed: the key at or after the
    // time holds (red, alpha 0). Keys come back sorted, their alpha read as 1.
    EXPECT_EQ(Call("BlendAndFixed", {&time}), "0.25,0,0,0.75 1,0,0,0 0 1");
    time = -3.0f;
    EXPECT_EQ(Call("BlendAndFixed", {&time}), "0,0,0,1 0,0,0,1 0 1") << "times clamp to 0..1";
}

TEST_F(CurveBindings, RefusedKeyArraysAreLoggedAndChangeNothing)
{
    LogCapture capture;
    EXPECT_EQ(Call("RefusedKeys"), "2 2 1,1,1,1");
    int tooMany = 0, nullAlpha = 0;
    for (const LogCapture::Entry& entry : capture.Entries())
    {
        tooMany += entry.message == "Max number of color keys is 8 (given 9)" && entry.logType == 0;
        nullAlpha += entry.message == "SetKeys: Invalid input AlphaKey array" && entry.logType == 0;
    }
    EXPECT_EQ(tooMany, 1);
    EXPECT_EQ(nullAlpha, 2);
}
} // namespace
