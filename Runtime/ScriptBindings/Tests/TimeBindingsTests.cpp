#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"
#include "Runtime/Time/TimeManager.h"

namespace
{
// A clock the test moves by hand.
struct ManualClock
{
    double now = 500.0;

    TimeSource Source()
    {
        return {[](void* user) { return static_cast<ManualClock*>(user)->now; },
                [](double seconds, void* user) { static_cast<ManualClock*>(user)->now += seconds; }, this};
    }
};

// The probe's readings, in its order.
enum Reading
{
    kTime, kTimeSinceLevelLoad, kDeltaTime, kFixedTime, kUnscaledTime, kFixedUnscaledTime, kUnscaledDeltaTime,
    kFixedUnscaledDeltaTime, kFixedDeltaTime, kMaximumDeltaTime, kSmoothDeltaTime, kMaximumParticleDeltaTime,
    kTimeScale, kFrameCount, kRenderedFrameCount, kRealtimeSinceStartup, kCaptureFramerate, kInFixedTimeStep,
    kReadingCount
};

struct Readings
{
    std::vector<std::string> words;

    float Float(Reading r) const
    {
        const std::int32_t bits = static_cast<std::int32_t>(std::stol(words.at(r)));
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    int Int(Reading r) const { return std::stoi(words.at(r)); }
};

class TimeBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetScriptBindingsTestRuntime().started);
        m_Previous = GetManagerPtrFromContext(kTimeManagerIndex);
        // The player attaches the factory at start-up; the scripting tests' start-up does not.
        ASSERT_TRUE(TimeManager::RegisterFactory());
        m_Time = static_cast<TimeManager*>(ProduceObject(TypeOf<TimeManager>(), 0, kMemManager, kCreateObjectDefault));
        ASSERT_NE(m_Time, nullptr);
        m_Time->Reset();
        m_Time->SetTimeSource(m_Clock.Source());
        m_Time->ResetTime(true);
        ASSERT_TRUE(SetManagerPtrInContext(kTimeManagerIndex, m_Time));
    }

    void TearDown() override
    {
        SetManagerPtrInContext(kTimeManagerIndex, m_Previous);
        if (m_Time != nullptr)
            DeleteObject(m_Time);
    }

    static Readings Read()
    {
        Readings out;
        std::istringstream in(CallTestsMethod("TimeProbe", "Read", {}));
        std::string word;
        while (in >> word)
            out.words.push_back(word);
        EXPECT_EQ(out.words.size(), static_cast<size_t>(kReadingCount));
        return out;
    }

    static std::string Set(const char* property, float value)
    {
        return CallTestsMethod("TimeProbe", "Set", {mono_string_new_wrapper(property), &value});
    }

    void Frame(double seconds)
    {
        m_Clock.now += seconds;
        m_Time->Update();
    }

    ManualClock m_Clock;
    TimeManager* m_Time = nullptr;
    Object* m_Previous = nullptr;
};

TEST_F(TimeBindings, ScriptsReadTheFrameClockOutsideFixedStepsAndTheFixedClockInside)
{
    for (int i = 0; i < 5; ++i)
        Frame(0.016);
    m_Time->SetCaptureFramerate(-3);
    Readings frame = Read();
    ASSERT_EQ(frame.words.size(), static_cast<size_t>(kReadingCount));
    EXPECT_EQ(frame.Float(kTime), static_cast<float>(m_Time->GetCurTime()));
    EXPECT_GT(frame.Float(kTime), 0.0f);
    EXPECT_EQ(frame.Float(kTimeSinceLevelLoad), static_cast<float>(m_Time->GetTimeSinceLevelLoad()));
    EXPECT_EQ(frame.Float(kDeltaTime), m_Time->GetDeltaTime());
    EXPECT_FLOAT_EQ(frame.Float(kDeltaTime), 0.016f);
    EXPECT_EQ(frame.Float(kFixedTime), static_cast<float>(m_Time->GetFixedTime()));
    EXPECT_EQ(frame.Float(kUnscaledTime), static_cast<float>(m_Time->GetUnscaledTime()));
    EXPECT_EQ(frame.Float(kFixedUnscaledTime), static_cast<float>(m_Time->GetFixedUnscaledTime()));
    EXPECT_EQ(frame.Float(kUnscaledDeltaTime), m_Time->GetUnscaledDeltaTime());
    EXPECT_EQ(frame.Float(kFixedUnscaledDeltaTime), m_Time->GetFixedUnscaledDeltaTime());
    EXPECT_EQ(frame.Float(kFixedDeltaTime), m_Time->GetFixedDeltaTime());
    EXPECT_EQ(frame.Float(kMaximumDeltaTime), m_Time->GetMaximumDeltaTime());
    EXPECT_EQ(frame.Float(kSmoothDeltaTime), m_Time->GetSmoothDeltaTime());
    EXPECT_EQ(frame.Float(kMaximumParticleDeltaTime), m_Time->GetMaximumParticleDeltaTime());
    EXPECT_EQ(frame.Float(kTimeScale), 1.0f);
    EXPECT_EQ(frame.Int(kFrameCount), m_Time->GetFrameCount());
    EXPECT_EQ(frame.Int(kFrameCount), 5);
    EXPECT_EQ(frame.Int(kRenderedFrameCount), m_Time->GetRenderFrameCount());
    EXPECT_EQ(frame.Float(kRealtimeSinceStartup), static_cast<float>(m_Time->GetRealtimeSinceStartup()));
    EXPECT_EQ(frame.Int(kCaptureFramerate), -3) << "stored without a check";
    EXPECT_EQ(frame.Int(kInFixedTimeStep), 0);

    // Inside a fixed step deltaTime is the fixed step and time is the fixed clock.
    Frame(0.1);
    ASSERT_TRUE(m_Time->StepFixedTime());
    Readings fixed = Read();
    EXPECT_EQ(fixed.Int(kInFixedTimeStep), 1);
    EXPECT_EQ(fixed.Float(kDeltaTime), fixed.Float(kFixedDeltaTime));
    EXPECT_EQ(fixed.Float(kTime), fixed.Float(kFixedTime));
    while (m_Time->StepFixedTime())
    {
    }
    Readings after = Read();
    EXPECT_EQ(after.Int(kInFixedTimeStep), 0);
    EXPECT_FLOAT_EQ(after.Float(kDeltaTime), 0.1f);
}

TEST_F(TimeBindings, TheSettersClampAndRefuseAsTheTimeManagerDoes)
{
    EXPECT_EQ(Set("fixedDeltaTime", 0.0f), "returned");
    EXPECT_FLOAT_EQ(Read().Float(kFixedDeltaTime), 0.0001f);
    Set("fixedDeltaTime", 20.0f);
    Readings big = Read();
    EXPECT_FLOAT_EQ(big.Float(kFixedDeltaTime), 10.0f);
    EXPECT_FLOAT_EQ(big.Float(kMaximumDeltaTime), 10.0f) << "the maximum step follows a larger fixed step";

    Set("fixedDeltaTime", 0.02f);
    Set("maximumDeltaTime", 0.001f);
    EXPECT_FLOAT_EQ(Read().Float(kMaximumDeltaTime), 0.02f) << "never below the fixed step";
    Set("maximumParticleDeltaTime", 0.001f);
    EXPECT_FLOAT_EQ(Read().Float(kMaximumParticleDeltaTime), 0.02f);
    Set("maximumDeltaTime", 0.5f);
    EXPECT_FLOAT_EQ(Read().Float(kMaximumDeltaTime), 0.5f);

    const struct
    {
        float value;
        bool stored;
    } scales[] = {{0.0f, true}, {100.0f, true}, {2.5f, true}, {-1.0f, false}, {101.0f, false},
                  {std::numeric_limits<float>::quiet_NaN(), false}};
    for (const auto& s : scales)
    {
        Set("timeScale", 0.5f);
        LogCapture capture;
        EXPECT_EQ(Set("timeScale", s.value), "returned") << "no exception reaches the script";
        EXPECT_EQ(Read().Float(kTimeScale), s.stored ? s.value : 0.5f) << s.value;
        int errors = 0;
        for (const LogCapture::Entry& entry : capture.Entries())
            if (entry.message == "Time.timeScale is out of range. Needs to be between 0 and 100.")
                ++errors;
        EXPECT_EQ(errors, s.stored ? 0 : 1) << s.value;
    }

    Set("captureFramerate", 30.0f);
    EXPECT_EQ(Read().Int(kCaptureFramerate), 30);
}

TEST(TimeBindingsWithoutManager, EveryValueReadsZeroAndTheSettersDoNothing)
{
    ASSERT_TRUE(GetScriptBindingsTestRuntime().started);
    Object* previous = GetManagerPtrFromContext(kTimeManagerIndex);
    SetManagerPtrInContext(kTimeManagerIndex, nullptr);
    float value = 3.0f;
    EXPECT_EQ(CallTestsMethod("TimeProbe", "Set", {mono_string_new_wrapper("timeScale"), &value}), "returned");
    std::istringstream in(CallTestsMethod("TimeProbe", "Read", {}));
    std::string word;
    int count = 0;
    while (in >> word)
    {
        EXPECT_EQ(word, "0") << count;
        ++count;
    }
    EXPECT_EQ(count, static_cast<int>(kReadingCount));
    SetManagerPtrInContext(kTimeManagerIndex, previous);
}
} // namespace
