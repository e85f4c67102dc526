#pragma once
// TimeManager: the global manager of the player's clocks (manager slot 7). The frame clock moves
// once per frame, the fixed-step clock by one fixed step at each fixed step, and the current time
// is the fixed-step time while a fixed step runs and the frame time otherwise. The player loop
// drives the clocks; the delayed calls and the behaviours read them. Main thread only.
//
// Everything here is inline so the object model, which reads the clocks, links without the input
// and time library.

#include <cmath>
#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Logging/LogAssert.h"

class TimeManager : public GlobalGameManager
{
    MOXEL_DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager)

    explicit TimeManager(MemLabelIdentifier label) : GlobalGameManager(label) {}
    ~TimeManager() override = default;

    double GetFixedTime() const { return m_FixedTime; }
    double GetFrameTime() const { return m_FrameTime; }
    double GetCurTime() const { return m_InsideFixedStep ? m_FixedTime : m_FrameTime; }
    std::int32_t GetFrameCount() const { return m_FrameCount; }
    bool IsInsideFixedStep() const { return m_InsideFixedStep; }

    // Starts the next frame: the frame clock moves on by deltaTime and the frame count by one. A
    // negative or non-finite delta is refused with an error and changes nothing.
    bool NextFrame(double deltaTime)
    {
        if (!IsValidStep(deltaTime, "TimeManager: a frame cannot advance by a negative or non-finite time."))
            return false;
        m_FrameTime += deltaTime;
        ++m_FrameCount;
        return true;
    }

    // Starts one fixed step: the fixed-step clock moves on by fixedDeltaTime and becomes the
    // current time until EndFixedStep. A bad step is refused as in NextFrame.
    bool BeginFixedStep(double fixedDeltaTime)
    {
        if (!IsValidStep(fixedDeltaTime,
                         "TimeManager: a fixed step cannot advance by a negative or non-finite time."))
            return false;
        m_FixedTime += fixedDeltaTime;
        m_InsideFixedStep = true;
        return true;
    }
    void EndFixedStep() { m_InsideFixedStep = false; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }

private:
    static bool IsValidStep(double step, const char* refusal)
    {
        if (std::isfinite(step) && step >= 0.0)
            return true;
        ErrorString(refusal);
        return false;
    }

    double m_FixedTime = 0.0;
    double m_FrameTime = 0.0;
    std::int32_t m_FrameCount = 0;
    bool m_InsideFixedStep = false;
};

inline TypeInfo TimeManager::s_TypeInfo;

inline void TimeManager::RegisterClass()
{
    TypeRegistry* registry = GetTypeRegistry();
    if (registry == nullptr)
        return;
    TypeRegistrationRecord record;
    record.base = TypeOf<GlobalGameManager>();
    record.factory = &ProduceClassObject<TimeManager>;
    record.name = "TimeManager";
    record.classID = 5;
    record.size = sizeof(TimeManager);
    record.storage = &s_TypeInfo;
    registry->RegisterClass(&record);
}

// The manager of slot 7; null (reported) when there is none.
inline TimeManager* GetTimeManager()
{
    GetManagerFromContext(kTimeManagerIndex);
    return GetManagerOfTypeFromContext<TimeManager>(kTimeManagerIndex);
}

// The same without a report, for callers that test for null.
inline TimeManager* GetTimeManagerPtr()
{
    return GetManagerOfTypeFromContext<TimeManager>(kTimeManagerIndex);
}
