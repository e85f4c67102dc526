#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MemoryCacheWriter.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Input/Tests/FixedClusterRole.h"
#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Player/PlayerLoopState.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/SerializeIO/BlockCachedReader.h"
#include "Runtime/SerializeIO/BlockCachedWriter.h"
#include "Runtime/SerializeIO/MemoryCacheReader.h"
#include "Runtime/Time/TimeManager.h"
#include "Runtime/Time/TimePlayerLoop.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
constexpr ClassID kTimeManagerClassID = 5;

// A clock the test moves by hand. Every reading adds tick seconds afterwards, and a sleep moves
// the clock on by what was slept unless the clock is stopped.
struct FakeClock
{
    double now = 1000.0;
    double tick = 0.0;
    bool sleepMovesClock = true;
    std::vector<double> sleeps;
    int readings = 0;

    TimeSource Source()
    {
        return {[](void* user)
                {
                    FakeClock& clock = *static_cast<FakeClock*>(user);
                    ++clock.readings;
                    const double value = clock.now;
                    clock.now += clock.tick;
                    return value;
                },
                [](double seconds, void* user)
                {
                    FakeClock& clock = *static_cast<FakeClock*>(user);
                    clock.sleeps.push_back(seconds);
                    if (clock.sleepMovesClock)
                        clock.now += seconds;
                },
                this};
    }
};

class TimeManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        ASSERT_TRUE(TimeManager::RegisterFactory());
        RegisterAllClasses();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        InitializeManagerContextTypes();
        m_Time = static_cast<TimeManager*>(
            ProduceObject(TypeOf<TimeManager>(), 0, kMemManager, kCreateObjectDefault));
        ASSERT_NE(m_Time, nullptr);
        m_Time->Reset();
        m_Time->SetTimeSource(m_Clock.Source());
        m_Time->ResetTime(true);
    }

    void TearDown() override
    {
        if (m_Time != nullptr)
            DeleteObject(m_Time);
        DestroyEventManager();
        ObjectModuleCleanup();
        AttachCoreClassFactory(kTimeManagerClassID, nullptr, 0);
    }

    // One frame that took the given clock time: the clock moves, then the frame update runs.
    void Frame(double seconds)
    {
        m_Clock.now += seconds;
        m_Time->Update();
    }

    int RunFixedSteps()
    {
        int steps = 0;
        while (m_Time->StepFixedTime())
        {
            ++steps;
            EXPECT_TRUE(m_Time->IsInsideFixedStep());
            EXPECT_EQ(m_Time->GetCurTime(), m_Time->GetFixedTime()) << "the fixed clock is current";
            EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), m_Time->GetFixedDeltaTime());
        }
        EXPECT_FALSE(m_Time->IsInsideFixedStep());
        EXPECT_EQ(m_Time->GetCurTime(), m_Time->GetFrameTime())
            << "the false answer restores the frame clock";
        return steps;
    }

    FakeClock m_Clock;
    TimeManager* m_Time = nullptr;
};

TEST_F(TimeManagerTest, AResetStartsAtZeroWithADefaultStep)
{
    EXPECT_EQ(m_Time->GetCurTime(), 0.0);
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(m_Time->GetInvDeltaTime(), 50.0f);
    EXPECT_FLOAT_EQ(m_Time->GetUnscaledDeltaTime(), 0.02f);
    EXPECT_EQ(m_Time->GetFrameCount(), 0);
    EXPECT_EQ(m_Time->GetCaptureFramerate(), 0);
    EXPECT_TRUE(m_Time->IsFixedStepDue());
    EXPECT_EQ(m_Time->GetRealtimeSinceStartup(), 0.0);

    m_Time->ResetTime(false);
    EXPECT_EQ(m_Time->GetDeltaTime(), 0.0f) << "not playing: no step at all";
    EXPECT_EQ(m_Time->GetInvDeltaTime(), 0.0f);
}

TEST_F(TimeManagerTest, TheFramesAfterAResetCountThenStepThenMeasure)
{
    Frame(0.5);
    EXPECT_EQ(m_Time->GetFrameCount(), 1);
    EXPECT_EQ(m_Time->GetRenderFrameCount(), 1);
    EXPECT_EQ(m_Time->GetCurTime(), 0.0) << "the first frame only counts";
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02f);
    EXPECT_DOUBLE_EQ(m_Time->GetDynamicTime().m_Realtime, 0.5) << "unscaled time moves all the same";

    Frame(0.5);
    EXPECT_DOUBLE_EQ(m_Time->GetCurTime(), 0.02) << "the second frame takes the resume step";
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(m_Time->GetSmoothDeltaTime(), 0.02f) << "the first sample has full weight";
    EXPECT_FLOAT_EQ(m_Time->GetUnscaledDeltaTime(), 0.5f);

    Frame(0.1);
    EXPECT_NEAR(m_Time->GetCurTime(), 0.12, 1e-9) << "from the third frame the clock drives";
    EXPECT_NEAR(m_Time->GetDeltaTime(), 0.1f, 1e-6);
    EXPECT_NEAR(m_Time->GetInvDeltaTime(), 10.0f, 1e-4);
    EXPECT_NEAR(m_Time->GetSmoothDeltaTime(), 0.1f, 1e-6) << "the smoothing restarted after the resume step";
}

TEST_F(TimeManagerTest, LongAndEmptyFramesAreClampedAndALongFrameRunsItsFixedSteps)
{
    Frame(0.0);
    Frame(0.0);
    EXPECT_EQ(RunFixedSteps(), 2) << "the step at fixed time 0, then one for 0.02";
    struct Case
    {
        double frame;
        double advance;
        int fixedSteps;
    };
    const Case cases[] = {
        {2.0, 1.0 / 3.0, 16}, // clamped to the maximum timestep: 0.02 + 0.3333 holds 16 more steps
        {0.0, 0.00001, 0},    // a frame that took no time still advances the minimum step
        {0.05, 0.05, 3},
    };
    for (const Case& c : cases)
    {
        const double before = m_Time->GetCurTime();
        Frame(c.frame);
        EXPECT_NEAR(m_Time->GetCurTime() - before, c.advance, 1e-6) << c.frame;
        EXPECT_EQ(RunFixedSteps(), c.fixedSteps) << c.frame;
        EXPECT_LE(m_Time->GetFixedTime(), m_Time->GetFrameTime());
        EXPECT_GT(m_Time->GetFixedTime() + m_Time->GetFixedDeltaTime(), m_Time->GetFrameTime());
    }
}

TEST_F(TimeManagerTest, TheFirstFixedStepAfterAResetRunsAtFixedTimeZero)
{
    EXPECT_TRUE(m_Time->StepFixedTime());
    EXPECT_EQ(m_Time->GetFixedTime(), 0.0);
    EXPECT_FALSE(m_Time->StepFixedTime()) << "the frame clock is still at 0";
    EXPECT_FALSE(m_Time->IsFixedStepDue());
}

TEST_F(TimeManagerTest, TimeScaleScalesGameTimeAndFixedUnscaledTime)
{
    Frame(0.0);
    Frame(0.0);
    RunFixedSteps();
    struct Case
    {
        float scale;
        double frame;
        double advance;
    };
    const Case cases[] = {{2.0f, 0.1, 0.2}, {0.5f, 0.1, 0.05}, {0.0f, 0.1, 0.0}};
    for (const Case& c : cases)
    {
        m_Time->SetTimeScale(c.scale);
        const double before = m_Time->GetCurTime();
        const double fixedUnscaledBefore = m_Time->GetFixedUnscaledTime();
        Frame(c.frame);
        EXPECT_NEAR(m_Time->GetCurTime() - before, c.advance, 1e-6) << c.scale;
        const int steps = RunFixedSteps();
        if (c.scale == 0.0f)
        {
            EXPECT_EQ(m_Time->GetDeltaTime(), 0.0f);
            EXPECT_EQ(m_Time->GetInvDeltaTime(), 1.0f);
            EXPECT_EQ(steps, 0) << "fixed steps stop once fixed time caught up";
            EXPECT_EQ(m_Time->GetFixedUnscaledTime(), fixedUnscaledBefore)
                << "and their unscaled values freeze";
        }
        else
        {
            // Fixed steps spread over the frame's unscaled time.
            EXPECT_LE(m_Time->GetFixedUnscaledTime(), m_Time->GetDynamicTime().m_Realtime + 1e-9);
        }
    }
}

TEST_F(TimeManagerTest, ScaleOneFollowsTheClockExactly)
{
    Frame(0.0);
    Frame(0.0);
    for (int i = 0; i < 1000; ++i)
        Frame(0.0167);
    EXPECT_EQ(m_Time->GetCurTime(), m_Clock.now - m_Time->GetZeroTime()) << "no rounding drift";
}

TEST_F(TimeManagerTest, CaptureRateAdvancesAConstantStepWhateverTheClock)
{
    m_Time->SetTimeScale(2.0f);
    m_Time->SetCaptureFramerate(25);
    double previous = m_Time->GetCurTime();
    for (double frame : {0.0, 3.0, 0.001, 10.0})
    {
        Frame(frame);
        EXPECT_NEAR(m_Time->GetCurTime() - previous, 0.08, 1e-6) << frame;
        previous = m_Time->GetCurTime();
    }
    m_Time->SetCaptureFramerate(0);
    Frame(0.5);
    EXPECT_NEAR(m_Time->GetCurTime() - previous, 0.0, 1e-12) << "the reset frame was still pending";
}

TEST_F(TimeManagerTest, PausesAndLevelLoadsDropTheClockTimeSpentInThem)
{
    Frame(0.0);
    Frame(0.0);
    Frame(0.1);
    const double before = m_Time->GetCurTime();
    m_Time->NotifyPauseChanged();
    Frame(30.0); // time spent paused
    EXPECT_NEAR(m_Time->GetCurTime() - before, 0.02, 1e-9);
    Frame(0.1);
    EXPECT_NEAR(m_Time->GetCurTime() - before, 0.12, 1e-6) << "the paused 30 s never reach game time";

    m_Time->OnLevelLoaded();
    EXPECT_EQ(m_Time->GetTimeSinceLevelLoad(), 0.0);
    Frame(5.0);
    EXPECT_EQ(m_Time->GetTimeSinceLevelLoad(), 0.0) << "the next frame stands still";
    Frame(5.0);
    EXPECT_NEAR(m_Time->GetTimeSinceLevelLoad(), 0.02, 1e-9);
}

TEST_F(TimeManagerTest, AClockGoingBackAdvancesOnlyTheMinimumStep)
{
    Frame(0.0);
    Frame(0.0);
    Frame(0.1);
    const double before = m_Time->GetCurTime();
    m_Clock.now -= 3600.0;
    m_Time->Update();
    EXPECT_NEAR(m_Time->GetCurTime() - before, 0.00001, 1e-12) << "game time never goes back";
}

TEST_F(TimeManagerTest, SettersClampAndRefuseWithTheirMessages)
{
    struct Case
    {
        float fixed;
        float storedFixed;
        float maximumAfter;
    };
    const Case cases[] = {{0.0f, 0.0001f, 1.0f / 3.0f}, {20.0f, 10.0f, 10.0f}, {0.5f, 0.5f, 10.0f}};
    for (const Case& c : cases)
    {
        m_Time->SetFixedDeltaTime(c.fixed);
        EXPECT_FLOAT_EQ(m_Time->GetFixedDeltaTime(), c.storedFixed);
        EXPECT_FLOAT_EQ(m_Time->GetFixedTimeHolder().m_InvDeltaTime, 1.0f / c.storedFixed);
        EXPECT_FLOAT_EQ(m_Time->GetMaximumDeltaTime(), c.maximumAfter)
            << "raised to the fixed step, never lowered";
    }
    m_Time->SetFixedDeltaTime(0.02f);
    m_Time->SetMaximumDeltaTime(0.001f);
    EXPECT_FLOAT_EQ(m_Time->GetMaximumDeltaTime(), 0.02f);
    m_Time->SetMaximumParticleDeltaTime(0.001f);
    EXPECT_FLOAT_EQ(m_Time->GetMaximumParticleDeltaTime(), 0.02f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Refusal
    {
        float scale;
        bool stored;
    };
    const Refusal scales[] = {{100.0f, true}, {0.0f, true}, {100.5f, false}, {-0.1f, false}, {nan, false}};
    for (const Refusal& r : scales)
    {
        m_Time->SetTimeScale(1.5f);
        LogCapture log;
        m_Time->SetTimeScale(r.scale);
        if (r.stored)
        {
            EXPECT_EQ(m_Time->GetTimeScale(), r.scale);
            EXPECT_TRUE(log.Entries().empty());
        }
        else
        {
            EXPECT_EQ(m_Time->GetTimeScale(), 1.5f) << "the old value stays";
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_EQ(log.Entries()[0].message,
                      "Time.timeScale is out of range. Needs to be between 0 and 100.");
            EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
        }
    }

    // Values that are not numbers would make the fixed-step loop endless: they are refused.
    LogCapture log;
    m_Time->SetFixedDeltaTime(nan);
    m_Time->SetMaximumDeltaTime(nan);
    m_Time->SetMaximumParticleDeltaTime(nan);
    EXPECT_FLOAT_EQ(m_Time->GetFixedDeltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(m_Time->GetMaximumDeltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(m_Time->GetMaximumParticleDeltaTime(), 0.02f);
    ASSERT_EQ(log.Entries().size(), 3u);
    EXPECT_EQ(log.Entries()[0].message, "Time.fixedDeltaTime is not a number; the value is kept.");
    EXPECT_EQ(log.Entries()[1].message, "Time.maximumDeltaTime is not a number; the value is kept.");
    EXPECT_EQ(log.Entries()[2].message, "Time.maximumParticleDeltaTime is not a number; the value is kept.");
}

std::uint32_t FloatBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

TestBytes StoredSettings(float fixed, float maximum, float scale, float particle, bool bigEndian = false)
{
    StreamBytes bytes(bigEndian);
    bytes.U32(FloatBits(fixed)).U32(FloatBits(maximum)).U32(FloatBits(scale)).U32(FloatBits(particle));
    return bytes.Bytes();
}

TEST_F(TimeManagerTest, TheStoredFormIsFourFloatsInOrder)
{
    m_Time->SetFixedDeltaTime(0.025f);
    m_Time->SetMaximumDeltaTime(0.5f);
    m_Time->SetTimeScale(0.75f);
    m_Time->SetMaximumParticleDeltaTime(0.04f);
    EXPECT_EQ(WriteObjectStream(*m_Time), StoredSettings(0.025f, 0.5f, 0.75f, 0.04f));

    TypeTree tree;
    ASSERT_TRUE(BuildObjectTypeTree(*m_Time, tree));
    EXPECT_EQ(DescribeTypeTree(tree), "Base:TimeManager:0:16\n"
                                      "  Fixed Timestep:float:0:4\n"
                                      "  Maximum Allowed Timestep:float:0:4\n"
                                      "  m_TimeScale:float:0:4\n"
                                      "  Maximum Particle Timestep:float:0:4\n");

    for (bool bigEndian : {false, true})
    {
        TimeManager* read = static_cast<TimeManager*>(
            ProduceObject(TypeOf<TimeManager>(), 0, kMemManager, kCreateObjectDefault));
        ASSERT_NE(read, nullptr);
        const TestBytes bytes = StoredSettings(0.01f, 0.2f, 3.0f, 0.05f, bigEndian);
        const TestReadResult result = bigEndian ? ReadObjectStream<SwappedStreamReadTransfer>(*read, bytes)
                                                : ReadObjectStream(*read, bytes);
        EXPECT_FALSE(result.outOfBounds);
        EXPECT_FLOAT_EQ(read->GetFixedDeltaTime(), 0.01f);
        EXPECT_FLOAT_EQ(read->GetMaximumDeltaTime(), 0.2f);
        EXPECT_FLOAT_EQ(read->GetTimeScale(), 3.0f);
        EXPECT_FLOAT_EQ(read->GetMaximumParticleDeltaTime(), 0.05f);
        read->AwakeFromLoad(0);
        EXPECT_FLOAT_EQ(read->GetFixedTimeHolder().m_SmoothDeltaTime, 0.01f);
        EXPECT_FLOAT_EQ(read->GetFixedTimeHolder().m_InvDeltaTime, 100.0f);
        DeleteObject(read);
    }
}

TEST_F(TimeManagerTest, TheSafeReaderKeepsFieldsTheStoredDataLacks)
{
    // Stored data of an older layout: only the fixed timestep and the time scale.
    TypeTree tree;
    {
        struct Old
        {
            float fixed = 0.04f;
            float scale = 2.0f;
        } old;
        TypeTreeBuilder builder(tree, kNoTransferFlags, &old, sizeof(old));
        builder.BeginTransfer("Base", "TimeManager", &old, kNoMetaFlags);
        builder.Transfer(old.fixed, "Fixed Timestep");
        builder.Transfer(old.scale, "m_TimeScale");
        builder.EndTransfer();
    }
    StreamBytes bytes;
    bytes.U32(FloatBits(0.04f)).U32(FloatBits(2.0f));
    m_Time->SetMaximumDeltaTime(0.25f);
    const ObjectSafeReadResult result = SafeReadObjectStream(*m_Time, tree, bytes.Bytes());
    EXPECT_TRUE(result.begun);
    EXPECT_FALSE(result.failed);
    EXPECT_FLOAT_EQ(m_Time->GetFixedDeltaTime(), 0.04f);
    EXPECT_FLOAT_EQ(m_Time->GetTimeScale(), 2.0f);
    EXPECT_FLOAT_EQ(m_Time->GetMaximumDeltaTime(), 0.25f) << "absent from the data: kept";
    EXPECT_FLOAT_EQ(m_Time->GetMaximumParticleDeltaTime(), 0.03f);
}

TEST_F(TimeManagerTest, ConsistencyRepairsLoadedValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float fixed, maximum, scale, particle;
        float wantFixed, wantMaximum, wantScale, wantParticle;
        const char* message;
    };
    const Case cases[] = {
        {0.02f, 0.3f, 1.0f, 0.03f, 0.02f, 0.3f, 1.0f, 0.03f, nullptr},
        {0.00001f, 0.3f, 1.0f, 0.03f, 0.0001f, 0.3f, 1.0f, 0.03f, nullptr},
        {50.0f, 0.3f, 1.0f, 0.03f, 10.0f, 10.0f, 1.0f, 10.0f, nullptr},
        {0.5f, 0.1f, 1.0f, 0.1f, 0.5f, 0.5f, 1.0f, 0.5f, nullptr},
        {nan, nan, 1.0f, nan, 0.02f, 1.0f / 3.0f, 1.0f, 0.03f,
         "The stored fixed timestep is not a number; 0.02 is used."},
        {0.02f, 0.3f, nan, 0.03f, 0.02f, 0.3f, 1.0f, 0.03f,
         "Time.timeScale is out of range. Needs to be between 0 and 100."},
        {0.02f, 0.3f, 250.0f, 0.03f, 0.02f, 0.3f, 1.0f, 0.03f,
         "Time.timeScale is out of range. Needs to be between 0 and 100."},
    };
    for (const Case& c : cases)
    {
        ReadObjectStream(*m_Time, StoredSettings(c.fixed, c.maximum, c.scale, c.particle));
        LogCapture log;
        m_Time->CheckConsistency();
        EXPECT_FLOAT_EQ(m_Time->GetFixedDeltaTime(), c.wantFixed) << c.fixed;
        EXPECT_FLOAT_EQ(m_Time->GetMaximumDeltaTime(), c.wantMaximum) << c.maximum;
        EXPECT_FLOAT_EQ(m_Time->GetTimeScale(), c.wantScale) << c.scale;
        EXPECT_FLOAT_EQ(m_Time->GetMaximumParticleDeltaTime(), c.wantParticle) << c.particle;
        const auto entries = log.Entries();
        if (c.message == nullptr)
        {
            EXPECT_TRUE(entries.empty());
        }
        else
        {
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].message, c.message);
        }
    }
    // With the repaired values the fixed-step loop ends.
    Frame(0.0);
    Frame(0.0);
    EXPECT_LT(RunFixedSteps(), 10);
}

TEST_F(TimeManagerTest, TheStateBlockIs197BytesAndCarriesEveryField)
{
    m_Time->SetCaptureFramerate(30);
    m_Time->SetTimeScale(1.25f);
    Frame(0.0);
    Frame(0.4);
    Frame(0.1);
    m_Time->StepFixedTime();
    m_Time->OnLevelLoaded();

    MemoryCacheWriter cacher(kMemTempAlloc);
    BlockCachedWriter writer;
    writer.Init(cacher);
    m_Time->WriteSyncState(writer);
    writer.Finish();
    ASSERT_EQ(cacher.GetWrittenSize(), static_cast<std::uint64_t>(TimeManager::kSyncStateSize));

    TimeManager* other =
        static_cast<TimeManager*>(ProduceObject(TypeOf<TimeManager>(), 0, kMemManager, kCreateObjectDefault));
    ASSERT_NE(other, nullptr);
    MemoryCacheReader source(cacher.GetCacheBlocks(), cacher.GetWrittenSize(), MemoryCacheWriter::kBlockSize);
    BlockCachedReader reader;
    reader.Bind(source, 0, cacher.GetWrittenSize());
    ASSERT_TRUE(other->ReadSyncState(reader));
    reader.End();

    // Writing the copy gives the same bytes, so every field came across.
    MemoryCacheWriter again(kMemTempAlloc);
    BlockCachedWriter copyWriter;
    copyWriter.Init(again);
    other->WriteSyncState(copyWriter);
    copyWriter.Finish();
    ASSERT_EQ(again.GetWrittenSize(), cacher.GetWrittenSize());
    EXPECT_EQ(std::memcmp(again.GetCacheBlocks()[0], cacher.GetCacheBlocks()[0], 197), 0);
    EXPECT_EQ(other->GetFrameCount(), m_Time->GetFrameCount());
    EXPECT_EQ(other->GetCaptureFramerate(), 30);
    EXPECT_EQ(other->GetCurTime(), m_Time->GetCurTime());
    EXPECT_EQ(other->IsInsideFixedStep(), m_Time->IsInsideFixedStep());
    EXPECT_EQ(other->GetTimeSinceLevelLoad(), m_Time->GetTimeSinceLevelLoad());

    // A block cut short is refused and changes nothing.
    const std::int32_t frames = other->GetFrameCount();
    MemoryCacheReader shortSource(cacher.GetCacheBlocks(), 100, MemoryCacheWriter::kBlockSize);
    BlockCachedReader shortReader;
    shortReader.Bind(shortSource, 0, 100);
    other->ResetTime(true);
    EXPECT_FALSE(other->ReadSyncState(shortReader));
    shortReader.End();
    EXPECT_EQ(other->GetFrameCount(), 0);
    (void)frames;
    DeleteObject(other);
}

// Pacing with a clock that moves a microsecond per reading and sleeps that move it on.
class FramePacingTest : public TimeManagerTest
{
protected:
    void SetUp() override
    {
        TimeManagerTest::SetUp();
        m_Clock.tick = 0.000001;
    }
};

TEST_F(FramePacingTest, AFastFrameSleepsTheRestOfItsIntervalAndTheBaseMovesOnTheGrid)
{
    m_Time->WaitForTargetFrameRate(0.0f); // sets the base to now
    const double base = m_Time->GetFramePacingBase();
    m_Clock.now = base + 0.005; // 5 ms of work
    m_Time->WaitForTargetFrameRate(60.0f);
    const double interval = 1.0 / 60.0 - 0.0001;
    ASSERT_EQ(m_Clock.sleeps.size(), 1u);
    EXPECT_NEAR(m_Clock.sleeps[0], 0.011567, 0.00001);
    EXPECT_NEAR(m_Time->GetFramePacingBase() - base, interval, 1e-9) << "frame starts stay on the grid";
}

TEST_F(FramePacingTest, NoRateALateFrameOrAClockSteppedBackNeverSleep)
{
    struct Case
    {
        float rate;
        double elapsed; // clock time since the pacing base
    };
    const Case cases[] = {
        {0.0f, 0.001},    {-1.0f, 0.001}, {std::numeric_limits<float>::quiet_NaN(), 0.001},
        {60.0f, 0.02},    // the frame is already late
        {60.0f, -3600.0}, // the clock went back an hour: pacing restarts from now
    };
    for (const Case& c : cases)
    {
        m_Time->WaitForTargetFrameRate(0.0f);
        m_Clock.now = m_Time->GetFramePacingBase() + c.elapsed;
        m_Clock.sleeps.clear();
        const double before = m_Clock.now;
        m_Time->WaitForTargetFrameRate(c.rate);
        EXPECT_TRUE(m_Clock.sleeps.empty()) << c.rate << " " << c.elapsed;
        EXPECT_GE(m_Time->GetFramePacingBase(), before) << "the base is a fresh reading";
        EXPECT_LT(m_Time->GetFramePacingBase(), before + 0.001);
    }
}

TEST_F(FramePacingTest, AClockThatStopsEndsTheWaitAfterAThousandPolls)
{
    m_Time->WaitForTargetFrameRate(0.0f);
    m_Clock.now = m_Time->GetFramePacingBase() + 0.005;
    m_Clock.tick = 0.0;
    m_Clock.sleepMovesClock = false;
    const int before = m_Clock.readings;
    m_Time->WaitForTargetFrameRate(60.0f);
    EXPECT_EQ(m_Clock.sleeps.size(), 1u);
    EXPECT_GE(m_Clock.readings - before, 1000);
    EXPECT_LT(m_Clock.readings - before, 1010);
    EXPECT_EQ(m_Time->GetFramePacingBase(), m_Clock.now) << "the base is set to the stopped clock";
}

TEST_F(FramePacingTest, ABaseEqualToTheClockStartsAgainInInteractiveSessions)
{
    ASSERT_TRUE(IsInteractiveSession());
    m_Time->WaitForTargetFrameRate(0.0f);
    m_Clock.now = m_Time->GetFramePacingBase() + 0.0000005; // within a microsecond, hours into the run
    m_Time->WaitForTargetFrameRate(60.0f);
    EXPECT_TRUE(m_Clock.sleeps.empty());

    // Hours of uptime: readings a few milliseconds apart are far apart in double.
    m_Clock.now = 36000.0;
    m_Time->WaitForTargetFrameRate(0.0f);
    m_Clock.now = m_Time->GetFramePacingBase() + 0.002;
    m_Time->WaitForTargetFrameRate(60.0f);
    EXPECT_EQ(m_Clock.sleeps.size(), 1u) << "the frame is paced, not mistaken for the base";
}

TEST_F(TimeManagerTest, AConnectedClusterSlaveSkipsTheTimeStepAndEveryOtherRoleRunsIt)
{
    InstallTimePlayerLoopSteps();
    ASSERT_TRUE(SetManagerPtrInContext(kTimeManagerIndex, m_Time));
    struct Case
    {
        bool master, disconnected;
        int frames;
    };
    const Case cases[] = {{false, false, 0}, {false, true, 1}, {true, false, 1}, {true, true, 1}};
    for (const Case& c : cases)
    {
        FixedClusterRole role(c.master, c.disconnected);
        SetClusterRendererModuleInterface(&role);
        const int before = m_Time->GetFrameCount();
        m_Clock.now += 0.01;
        GetPlayerLoopCallbacks().UpdateTime();
        EXPECT_EQ(m_Time->GetFrameCount() - before, c.frames) << c.master << c.disconnected;
        SetClusterRendererModuleInterface(nullptr);
    }
    RemoveTimePlayerLoopSteps();
    SetManagerPtrInContext(kTimeManagerIndex, nullptr);
}

TEST_F(TimeManagerTest, ThePlayerLoopStepsDriveTheManagerInSlotSeven)
{
    InstallTimePlayerLoopSteps();
    EXPECT_EQ(GetPlayerLoopCallbacks().UpdateTime, &UpdateTimeStep);
    EXPECT_EQ(gPlayerLoopStepFixedTime, &StepFixedTimeQuery);

    // Without a manager in the slot the steps do nothing and no fixed step is due.
    GetPlayerLoopCallbacks().UpdateTime();
    EXPECT_FALSE(gPlayerLoopStepFixedTime());
    EXPECT_EQ(ReadGameClocks().frameCount, 0);

    ASSERT_TRUE(SetManagerPtrInContext(kTimeManagerIndex, m_Time));
    m_Clock.tick = 0.000001;
    SetTargetFrameRate(50);
    for (int frame = 0; frame < 4; ++frame)
    {
        m_Clock.now += 0.004; // the frame's work
        GetPlayerLoopCallbacks().UpdateTime();
        int fixedSteps = 0;
        while (gPlayerLoopStepFixedTime())
            ++fixedSteps;
        EXPECT_LE(fixedSteps, 2) << frame;
    }
    EXPECT_EQ(m_Time->GetFrameCount(), 4);
    EXPECT_GE(m_Clock.sleeps.size(), 3u) << "frames of 4 ms wait for the rest of 20 ms";
    for (std::size_t i = 1; i < m_Clock.sleeps.size(); ++i)
        EXPECT_NEAR(m_Clock.sleeps[i], 0.0199 - 0.004, 0.0001);

    // The object model reads the same clocks.
    const GameClockReadings clocks = ReadGameClocks();
    EXPECT_EQ(clocks.frameCount, 4);
    EXPECT_EQ(clocks.curTime, m_Time->GetCurTime());
    EXPECT_EQ(clocks.fixedTime, m_Time->GetFixedTime());

    SetTargetFrameRate(-1);
    RemoveTimePlayerLoopSteps();
    EXPECT_EQ(GetPlayerLoopCallbacks().UpdateTime, nullptr);
    EXPECT_EQ(gPlayerLoopStepFixedTime, nullptr);
    EXPECT_EQ(ReadGameClocks().frameCount, 0);
    SetManagerPtrInContext(kTimeManagerIndex, nullptr);
}

TEST(FramePacingRateTest, WithoutATargetTheLoopIsHeldToAThousandFrames)
{
    const int targets[][2] = {{-1, 1000}, {0, 1000}, {30, 30}, {1000, 1000}, {5000, 1000}};
    for (const auto& t : targets)
        EXPECT_EQ(ChooseFramePacingRate(t[0]), static_cast<float>(t[1])) << t[0];
}

TEST(StartupClockTest, StartsAtZeroAndNeverGoesBack)
{
    double previous = TimeSinceStartup();
    EXPECT_GE(previous, 0.0);
    for (int i = 0; i < 1000; ++i)
    {
        const double now = TimeSinceStartup();
        EXPECT_GE(now, previous);
        previous = now;
    }
}
} // namespace
