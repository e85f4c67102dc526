// The shader time vectors on the null device, from given times and from a time manager driven by
// a hand-moved clock.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderTimeParameters.h"
#include "Runtime/Time/Tests/ScopedHandClockTime.h"

namespace
{
class ShaderTimeParametersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitPropertyNameTable();
        m_World = std::make_unique<ScopedHandClockTime>();
        ASSERT_TRUE(m_World->IsReady());
        m_Time = &m_World->Time();
        m_Device = std::make_unique<NullGfxDevice>();
        SetGfxDevice(m_Device.get());
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        m_Device.reset();
        m_World.reset();
    }

    // The device's value of a built-in vector, found by its name.
    Vector4f Value(const char* name)
    {
        const BuiltinParamValue value =
            GetBuiltinParamValue(m_Device->GetBuiltinParamValues(), PropertyNameToID(name));
        EXPECT_EQ(value.count, 1) << name;
        return value.value != nullptr ? *static_cast<const Vector4f*>(value.value) : Vector4f(-9, -9, -9, -9);
    }
    void Frame(double seconds)
    {
        m_World->Clock().now += seconds;
        m_Time->Update();
    }

    std::unique_ptr<ScopedHandClockTime> m_World;
    TimeManager* m_Time = nullptr;
    std::unique_ptr<NullGfxDevice> m_Device;
};

void ExpectVector(const Vector4f& actual, float x, float y, float z, float w)
{
    EXPECT_FLOAT_EQ(actual.x, x);
    EXPECT_FLOAT_EQ(actual.y, y);
    EXPECT_FLOAT_EQ(actual.z, z);
    EXPECT_FLOAT_EQ(actual.w, w);
}

TEST_F(ShaderTimeParametersTest, GivenTimesFillTheFourTimeVectors)
{
    m_Device->GetBuiltinParamValues().changed = 0;
    SetShaderTimeParameters(0.0f);
    EXPECT_EQ(m_Device->GetBuiltinParamValues().changed, 1);
    ExpectVector(Value("_Time"), 0, 0, 0, 0);
    ExpectVector(Value("_SinTime"), 0, 0, 0, 0);
    ExpectVector(Value("_CosTime"), 1, 1, 1, 1);
    ExpectVector(Value("_PiTime"), 0, 0, 0, 0);

    SetShaderTimeParameters(10.0f);
    ExpectVector(Value("_Time"), 0.5f, 10, 20, 30);
    ExpectVector(Value("_SinTime"), std::sin(1.25f), std::sin(2.5f), std::sin(5.0f), std::sin(10.0f));
    ExpectVector(Value("_CosTime"), std::cos(1.25f), std::cos(2.5f), std::cos(5.0f), std::cos(10.0f));
    ExpectVector(Value("_PiTime"), std::fmod(10.0f, 3.1415927f), std::fmod(20.0f, 3.1415927f),
                 std::fmod(30.0f, 3.1415927f), std::fmod(40.0f, 3.1415927f));
}

TEST_F(ShaderTimeParametersTest, DeltaTimesAreClampedAndANegativeTimeReadsTheTimeManager)
{
    for (int i = 0; i < 4; ++i)
        Frame(0.001);
    SetShaderTimeParameters(-1.0f);
    const Vector4f delta = Value("moxel_DeltaTime");
    EXPECT_FLOAT_EQ(delta.x, 0.005f);
    EXPECT_FLOAT_EQ(delta.y, 200.0f);
    EXPECT_FLOAT_EQ(delta.z, 0.005f);
    EXPECT_FLOAT_EQ(Value("_Time").y, static_cast<float>(m_Time->GetTimeSinceLevelLoad()));
    EXPECT_GT(Value("_Time").y, 0.0f);

    m_Time->SetMaximumDeltaTime(5.0f);
    Frame(1.0);
    SetShaderTimeParameters(3.0f);
    EXPECT_FLOAT_EQ(Value("moxel_DeltaTime").x, 0.2f);
    EXPECT_FLOAT_EQ(Value("moxel_DeltaTime").y, 5.0f);
    EXPECT_FLOAT_EQ(Value("_Time").y, 3.0f);
}
} // namespace
