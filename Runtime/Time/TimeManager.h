#pragma once
// TimeManager: the global manager of the player's clocks (ClassID 5, manager slot 7). Once per
// frame Update advances game time from the startup clock, scaled by the time scale and bounded by
// the maximum timestep; the player loop then advances the fixed-step clock in whole fixed steps
// with StepFixedTime, and while a fixed step runs every getter reads the fixed clock. It also keeps
// unscaled time, a smoothed delta time, two frame counters, a capture mode that advances by a
// constant step per frame, and the frame pacing of WaitForTargetFrameRate.
//
// Everything runs on the main thread without locks. The clock and the sleep come from a TimeSource
// (TimeSource.h), the monotonic startup clock unless a test or benchmark installs its own.

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Time/TimeSource.h"

class BlockCachedReader;
class BlockCachedWriter;
class PPtrRemapTransfer;
class SafeReadTransfer;
class StreamReadTransfer;
class StreamWriteTransfer;
class SwappedStreamReadTransfer;
class TypeTreeBuilder;

// One consistent set of clock values.
struct TimeHolder
{
    double m_CurFrameTime = 0.0;  // game time of this step
    double m_LastFrameTime = 0.0; // game time of the previous step
    double m_Realtime = 0.0;      // unscaled seconds since the last time reset
    float m_DeltaTime = 0.0f;
    float m_UnscaledDeltaTime = 0.0f;
    float m_SmoothDeltaTime = 0.0f;
    float m_SmoothingWeight = 0.0f; // 0 after a reset, tends to 1
    float m_InvDeltaTime = 0.0f;
};

class TimeManager : public GlobalGameManager
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(TimeManager, GlobalGameManager, 5)

    // The size of the state block WriteSyncState writes and ReadSyncState reads.
    static constexpr int kSyncStateSize = 197;

    explicit TimeManager(MemLabelIdentifier label);
    ~TimeManager() override = default;

    // Attaches the factory to the core record of ClassID 5 (a run-time initialisation entry of
    // this file does so at start-up).
    static bool RegisterFactory();

    // The per-frame step: counts the frame and advances the frame clock.
    virtual void Update();
    // Sleeps, then polls the clock, until the frame interval of rate frames per second has passed
    // since the previous frame; rate 0 or below means no pacing.
    void WaitForTargetFrameRate(float rate);
    // Whether a fixed step is due now; changes nothing.
    bool IsFixedStepDue() const;
    // Runs the next fixed step (true: the fixed clock is current) or ends the fixed-step loop
    // (false: the frame clock is current again).
    bool StepFixedTime();
    void ResetTime(bool isPlaying);
    // The next frame advances by 0.02 s x time scale instead of the measured time.
    void NotifyPauseChanged();
    // Restarts time since level load; the next frame stands still, the one after advances 0.02 s.
    void OnLevelLoaded();
    // Startup-clock seconds since the last time reset.
    double GetRealtimeSinceStartup() const;

    // The setters of the script interface. A value that is not a number is refused with an error.
    void SetFixedDeltaTime(float value);
    void SetMaximumDeltaTime(float value);
    void SetMaximumParticleDeltaTime(float value);
    // Stores the scale when it lies within 0 to 100, else reports the error and keeps the old one.
    void SetTimeScale(float value);
    // Above 0 every frame advances by time scale / rate; any integer is stored.
    void SetCaptureFramerate(int rate) { m_CaptureFramerate = rate; }

    // The whole run-time state as a 197-byte little-endian block (cluster synchronisation).
    void WriteSyncState(BlockCachedWriter& writer) const;
    // False when the block was cut short; the state is then unchanged.
    bool ReadSyncState(BlockCachedReader& reader);

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(int awakeMode) override;

    MOXEL_DECLARE_OBJECT_SERIALIZE();

    // The active clock: the fixed clock inside a fixed step, the frame clock otherwise.
    double GetCurTime() const { return m_ActiveTime.m_CurFrameTime; }
    float GetDeltaTime() const { return m_ActiveTime.m_DeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.m_InvDeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.m_SmoothDeltaTime; }
    double GetUnscaledTime() const { return m_ActiveTime.m_Realtime; }
    float GetUnscaledDeltaTime() const { return m_ActiveTime.m_UnscaledDeltaTime; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.m_CurFrameTime + m_LevelLoadOffset; }
    // The frame clock and the fixed clock themselves.
    double GetFrameTime() const { return m_DynamicTime.m_CurFrameTime; }
    float GetFrameUnscaledDeltaTime() const { return m_DynamicTime.m_UnscaledDeltaTime; }
    double GetFixedTime() const { return m_FixedTime.m_CurFrameTime; }
    double GetFixedUnscaledTime() const { return m_FixedTime.m_Realtime; }
    float GetFixedUnscaledDeltaTime() const { return m_FixedTime.m_UnscaledDeltaTime; }
    float GetFixedDeltaTime() const { return m_FixedTime.m_DeltaTime; }
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    float GetMaximumParticleDeltaTime() const { return m_MaximumParticleTimestep; }
    float GetTimeScale() const { return m_TimeScale; }
    std::int32_t GetFrameCount() const { return m_FrameCount; }
    std::int32_t GetRenderFrameCount() const { return m_RenderFrameCount; }
    std::int32_t GetCaptureFramerate() const { return m_CaptureFramerate; }
    bool IsInsideFixedStep() const { return m_InFixedTimeStep; }
    double GetZeroTime() const { return m_ZeroTime; }
    double GetRealZeroTime() const { return m_RealZeroTime; }
    double GetFramePacingBase() const { return m_FramePacingBase; }
    const TimeHolder& GetActiveTime() const { return m_ActiveTime; }
    const TimeHolder& GetDynamicTime() const { return m_DynamicTime; }
    const TimeHolder& GetFixedTimeHolder() const { return m_FixedTime; }

    // Replaces the clock and the sleep (tests and benchmarks); the default is the startup clock.
    void SetTimeSource(const TimeSource& source) { m_Source = source; }

private:
    double Now() const { return m_Source.now(m_Source.userData); }
    // The game time this frame reaches, or false when the frame only counts (first after a reset).
    bool ChooseNextFrameTime(double now, double& next);
    void PollUntilInterval(double interval);
    // Moves the state block's fields through a block writer (const manager) or reader.
    template <class Self, class Block>
    static void TransferSyncState(Self& self, Block& block);

    TimeHolder m_FixedTime;
    TimeHolder m_DynamicTime;
    TimeHolder m_ActiveTime;
    bool m_FirstFrameAfterReset = false;
    bool m_FirstFrameAfterPause = false;
    bool m_FirstFixedFrameAfterReset = false;
    std::int32_t m_FrameCount = 0;
    std::int32_t m_RenderFrameCount = 0;
    std::int32_t m_CaptureFramerate = 0;
    double m_ZeroTime = 0.0;
    double m_RealZeroTime = 0.0;
    double m_LevelLoadOffset = 0.0;
    bool m_InFixedTimeStep = false;
    float m_TimeScale = 1.0f;
    float m_MaximumTimestep = 1.0f / 3.0f;
    float m_MaximumParticleTimestep = 0.03f;
    double m_FramePacingBase = 0.0;
    TimeSource m_Source = GetStartupTimeSource();
};

// 1 / dt when dt is above 0.00001, else 1.
float CalcInvDeltaTime(float dt);

// The manager of slot 7, which callers expect to be loaded with the global managers.
TimeManager& GetTimeManager();
// The same, or null when slot 7 holds no time manager.
TimeManager* GetTimeManagerPtr();
