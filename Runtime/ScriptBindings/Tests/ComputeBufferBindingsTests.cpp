// MoxelEngine.ComputeBuffer from C# on Mono over the OpenGL device (llvmpipe): data crosses in
// whole elements of the managed arrays, ranges outside the managed array and non-positive sizes
// raise, and a released buffer raises "GetRef" instead of reaching freed memory.

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/opengles/Tests/GLDeviceFixture.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"

namespace
{
class ComputeBufferBindings : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetScriptBindingsTestRuntime().started);
        GLDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_Device->HasCompute());
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        GLDeviceTest::TearDown();
    }

    static std::string Call(const char* method) { return CallTestsMethod("ComputeBufferProbe", method, {}); }
};

TEST_F(ComputeBufferBindings, DataCrossesInWholeElementsOfTheManagedArrays)
{
    EXPECT_EQ(Call("RoundTrip"), "8x4 [0,1,2,3,4,50,60,70] [0,0,1,2]");
    EXPECT_EQ(Call("Vectors"), "1,2,3,4,5,6,7,8");
}

TEST_F(ComputeBufferBindings, SizesAndRangesOutsideTheManagedArrayRaise)
{
    const std::string bad = "System.ArgumentException|Bad indices/count arguments ";
    EXPECT_EQ(Call("RefusedArguments"),
              "System.ArgumentException|ComputeBuffer count (0) must be greater than zero|;"
              "System.ArgumentException|ComputeBuffer stride (-4) must be greater than zero|;" +
                  bad + "(managedBufferStartIndex:2 computeBufferStartIndex:0 count:3)|;" + bad +
                  "(managedBufferStartIndex:0 computeBufferStartIndex:0 count:5)|;" + bad +
                  "(managedBufferStartIndex:-1 computeBufferStartIndex:0 count:1)|;"
                  "System.ArgumentNullException|Value cannot be null.\nParameter name: data|data;ok");
}

TEST_F(ComputeBufferBindings, AReleasedBufferRaisesGetRefAndASecondReleaseDoesNothing)
{
    const std::string getRef = "System.NullReferenceException|GetRef";
    EXPECT_EQ(Call("AfterRelease"), getRef + ";" + getRef + ";" + getRef + ";" + getRef + ";ok;ok");
}
} // namespace
