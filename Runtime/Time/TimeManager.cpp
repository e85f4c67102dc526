#include "Runtime/Time/TimeManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Time/TimePlayerLoop.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr ClassID kTimeManagerClassID = 5;
constexpr float kDefaultFixedTimestep = 0.02f;
constexpr float kDefaultMaximumTimestep = 1.0f / 3.0f;
constexpr float kDefaultMaximumParticleTimestep = 0.03f;
constexpr float kMinimumFixedTimestep = 0.0001f;
constexpr float kMaximumFixedTimestep = 10.0f;
// The step of a frame after a pause change or a level load, unscaled.
constexpr double kResumeStep = 0.02;
// The least a measured frame advances, unscaled.
constexpr double kMinimumStep = 0.00001;
// The frame interval is this much shorter than the frame period.
constexpr double kPacingSlack = 0.0001;
// Polls after which an unmoved clock ends the pacing wait.
constexpr int kStoppedClockPolls = 999;

void RegisterTimeManagerEntry(void*)
{
    TimeManager::RegisterFactory();
    InstallTimePlayerLoopSteps();
}

void RemoveTimeManagerEntry(void*)
{
    RemoveTimePlayerLoopSteps();
    AttachCoreClassFactory(kTimeManagerClassID, nullptr, 0);
}

RegisterRuntimeInitializeAndCleanup s_TimeManagerEntry(&RegisterTimeManagerEntry, &RemoveTimeManagerEntry);

bool RefuseNotANumber(float value, const char* property)
{
    if (!std::isnan(value))
        return false;
    ErrorString(FormatString("%s is not a number; the value is kept.", property).c_str());
    return true;
}
} // namespace

float CalcInvDeltaTime(float dt)
{
    return dt > 0.00001f ? 1.0f / dt : 1.0f;
}

TimeManager::TimeManager(MemLabelIdentifier label) : GlobalGameManager(label)
{
    m_InFixedTimeStep = false;
    m_FixedTime.m_DeltaTime = kDefaultFixedTimestep;
    m_FramePacingBase = 0.0;
    ResetTime(IsWorldPlaying());
}

bool TimeManager::RegisterFactory()
{
    return AttachCoreClassFactory(kTimeManagerClassID, &ProduceClassObject<TimeManager>,
                                  static_cast<std::int32_t>(sizeof(TimeManager)));
}

bool TimeManager::ChooseNextFrameTime(double now, double& next)
{
    const double cur = m_DynamicTime.m_CurFrameTime;
    const float scale = m_TimeScale;
    if (m_CaptureFramerate > 0)
    {
        next = cur + static_cast<double>(scale * (1.0f / static_cast<float>(m_CaptureFramerate)));
        return true;
    }
    if (m_FirstFrameAfterReset)
    {
        m_FirstFrameAfterReset = false;
        return false;
    }
    if (m_FirstFrameAfterPause)
    {
        next = cur + kResumeStep * scale;
        return true;
    }
    const double clockTime = now - m_ZeroTime;
    const double measured = clockTime - cur;
    if (measured > m_MaximumTimestep)
        next = cur + static_cast<double>(m_MaximumTimestep) * scale;
    else if (measured < kMinimumStep)
        next = cur + kMinimumStep * scale;
    else if (std::fabs(scale - 1.0f) <= 0.000001f)
        next = clockTime; // game time follows the clock exactly, without rounding drift
    else
        next = cur + static_cast<double>(static_cast<float>(measured) * scale);
    return true;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderFrameCount;
    const double now = Now();
    const double unscaled = now - m_RealZeroTime;
    m_DynamicTime.m_UnscaledDeltaTime = static_cast<float>(unscaled - m_DynamicTime.m_Realtime);
    m_DynamicTime.m_Realtime = unscaled;

    double next = 0.0;
    if (!ChooseNextFrameTime(now, next))
        return;

    TimeHolder& frame = m_DynamicTime;
    const double cur = frame.m_CurFrameTime;
    frame.m_LastFrameTime = cur;
    frame.m_CurFrameTime = next;
    frame.m_DeltaTime = static_cast<float>(next - cur);
    frame.m_InvDeltaTime = CalcInvDeltaTime(frame.m_DeltaTime);
    // Clock time spent beyond the step (clamping, capture steps, pauses) is dropped for good.
    m_ZeroTime = now - next;

    frame.m_SmoothingWeight = 0.8f * frame.m_SmoothingWeight + 0.2f;
    const float k = 0.2f / frame.m_SmoothingWeight;
    frame.m_SmoothDeltaTime = k * frame.m_DeltaTime + (1.0f - k) * frame.m_SmoothDeltaTime;

    m_ActiveTime = m_DynamicTime;
    if (m_FirstFrameAfterPause)
    {
        m_FirstFrameAfterPause = false;
        m_DynamicTime.m_SmoothingWeight = 0.0f;
    }
}

void TimeManager::PollUntilInterval(double interval)
{
    double reference = Now();
    double t = Now();
    int polls = 1;
    while (t - m_FramePacingBase < interval)
    {
        ++polls;
        t = Now();
        if (polls > kStoppedClockPolls)
        {
            if (t == reference)
            {
                // The clock has not moved over a thousand polls: give up waiting.
                m_FramePacingBase = Now();
                return;
            }
            reference = t;
            polls = 0;
        }
    }
    // Frame starts stay on a regular grid while frames keep up.
    m_FramePacingBase += interval;
}

void TimeManager::WaitForTargetFrameRate(float rate)
{
    const double now = Now();
    if (!(rate > 0.0f))
    {
        m_FramePacingBase = Now();
        return;
    }
    // Compared in double: after hours of uptime neighbouring readings round to the same float.
    if (std::fabs(now - m_FramePacingBase) <= 0.000001 && IsInteractiveSession())
    {
        m_FramePacingBase = Now();
        return;
    }
    const double interval = 1.0 / static_cast<double>(rate) - kPacingSlack;
    const double elapsed = now - m_FramePacingBase;
    // A clock behind the base (it was stepped back) would make the wait as long as the step:
    // pacing starts again from now instead. A frame already late waits for nothing.
    if (elapsed < 0.0 || elapsed >= interval)
    {
        m_FramePacingBase = Now();
        return;
    }
    m_Source.sleep(interval - elapsed, m_Source.userData);
    PollUntilInterval(interval);
}

bool TimeManager::IsFixedStepDue() const
{
    return m_FixedTime.m_CurFrameTime + m_FixedTime.m_DeltaTime <= m_DynamicTime.m_CurFrameTime ||
           m_FirstFixedFrameAfterReset;
}

bool TimeManager::StepFixedTime()
{
    const double next = m_FixedTime.m_CurFrameTime + m_FixedTime.m_DeltaTime;
    if (next > m_DynamicTime.m_CurFrameTime && !m_FirstFixedFrameAfterReset)
    {
        m_ActiveTime = m_DynamicTime;
        m_InFixedTimeStep = false;
        return false;
    }
    m_FixedTime.m_LastFrameTime = m_FixedTime.m_CurFrameTime;
    if (!m_FirstFixedFrameAfterReset)
    {
        m_FixedTime.m_CurFrameTime = next;
        if (m_TimeScale != 0.0f)
        {
            const double realtime =
                (next - m_DynamicTime.m_CurFrameTime) / m_TimeScale + m_DynamicTime.m_Realtime;
            m_FixedTime.m_UnscaledDeltaTime = static_cast<float>(realtime - m_FixedTime.m_Realtime);
            m_FixedTime.m_Realtime = realtime;
        }
    }
    m_ActiveTime = m_FixedTime;
    m_InFixedTimeStep = true;
    m_FirstFixedFrameAfterReset = false;
    return true;
}

void TimeManager::ResetTime(bool isPlaying)
{
    TimeHolder& frame = m_DynamicTime;
    frame.m_CurFrameTime = frame.m_LastFrameTime = frame.m_Realtime = 0.0;
    if (isPlaying)
    {
        frame.m_DeltaTime = kDefaultFixedTimestep;
        frame.m_UnscaledDeltaTime = kDefaultFixedTimestep;
        frame.m_InvDeltaTime = 1.0f / kDefaultFixedTimestep;
    }
    else
    {
        frame.m_DeltaTime = 0.0f;
        frame.m_InvDeltaTime = 0.0f;
    }
    frame.m_SmoothDeltaTime = 0.0f;
    frame.m_SmoothingWeight = 0.0f;

    TimeHolder& fixed = m_FixedTime;
    fixed.m_CurFrameTime = fixed.m_LastFrameTime = fixed.m_Realtime = 0.0;
    fixed.m_UnscaledDeltaTime = fixed.m_DeltaTime;
    fixed.m_InvDeltaTime = 1.0f / fixed.m_DeltaTime;

    m_ActiveTime = m_DynamicTime;
    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
    m_FirstFixedFrameAfterReset = true;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;
    m_CaptureFramerate = 0;
    m_LevelLoadOffset = 0.0;
    const double now = Now();
    m_ZeroTime = now;
    m_RealZeroTime = now;
}

void TimeManager::NotifyPauseChanged()
{
    m_FirstFrameAfterPause = true;
}

void TimeManager::OnLevelLoaded()
{
    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
    m_LevelLoadOffset = -m_DynamicTime.m_CurFrameTime;
}

double TimeManager::GetRealtimeSinceStartup() const
{
    return Now() - m_RealZeroTime;
}

void TimeManager::SetFixedDeltaTime(float value)
{
    if (RefuseNotANumber(value, "Time.fixedDeltaTime"))
        return;
    value = std::clamp(value, kMinimumFixedTimestep, kMaximumFixedTimestep);
    m_FixedTime.m_DeltaTime = value;
    m_FixedTime.m_SmoothDeltaTime = value;
    m_MaximumTimestep = std::max(value, m_MaximumTimestep);
    m_FixedTime.m_InvDeltaTime = 1.0f / value;
}

void TimeManager::SetMaximumDeltaTime(float value)
{
    if (RefuseNotANumber(value, "Time.maximumDeltaTime"))
        return;
    m_MaximumTimestep = std::max(m_FixedTime.m_DeltaTime, value);
}

void TimeManager::SetMaximumParticleDeltaTime(float value)
{
    if (RefuseNotANumber(value, "Time.maximumParticleDeltaTime"))
        return;
    m_MaximumParticleTimestep = std::max(m_FixedTime.m_DeltaTime, value);
}

void TimeManager::SetTimeScale(float value)
{
    // Written so that a value that is not a number fails the test as well.
    if (value >= 0.0f && value <= 100.0f)
        m_TimeScale = value;
    else
        ErrorString("Time.timeScale is out of range. Needs to be between 0 and 100.");
}

void TimeManager::Reset()
{
    Super::Reset();
    m_FixedTime.m_DeltaTime = kDefaultFixedTimestep;
    m_MaximumTimestep = kDefaultMaximumTimestep;
    m_TimeScale = 1.0f;
    m_MaximumParticleTimestep = kDefaultMaximumParticleTimestep;
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    // Stored values that are not numbers would stall the fixed-step loop or freeze game time.
    if (std::isnan(m_FixedTime.m_DeltaTime))
    {
        ErrorString("The stored fixed timestep is not a number; 0.02 is used.");
        m_FixedTime.m_DeltaTime = kDefaultFixedTimestep;
    }
    m_FixedTime.m_DeltaTime =
        std::clamp(m_FixedTime.m_DeltaTime, kMinimumFixedTimestep, kMaximumFixedTimestep);
    if (std::isnan(m_MaximumTimestep))
        m_MaximumTimestep = kDefaultMaximumTimestep;
    if (std::isnan(m_MaximumParticleTimestep))
        m_MaximumParticleTimestep = kDefaultMaximumParticleTimestep;
    m_MaximumTimestep = std::max(m_MaximumTimestep, m_FixedTime.m_DeltaTime);
    m_MaximumParticleTimestep = std::max(m_MaximumParticleTimestep, m_FixedTime.m_DeltaTime);
    if (!(m_TimeScale >= 0.0f && m_TimeScale <= 100.0f))
    {
        ErrorString("Time.timeScale is out of range. Needs to be between 0 and 100.");
        m_TimeScale = 1.0f;
    }
}

void TimeManager::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    m_FixedTime.m_SmoothDeltaTime = m_FixedTime.m_DeltaTime;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
}

TimeManager& GetTimeManager()
{
    return *static_cast<TimeManager*>(GetManagerFromContext(kTimeManagerIndex));
}

TimeManager* GetTimeManagerPtr()
{
    return GetManagerOfTypeFromContext<TimeManager>(kTimeManagerIndex);
}
