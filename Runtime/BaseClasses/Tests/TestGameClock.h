#pragma once
// Test helper: the object model's clocks moved by hand. While alive it is the installed game-clock
// reader (GameClock.h), so delayed calls read its frame clock, fixed-step clock and frame count.

#include <cstdint>

#include "Runtime/BaseClasses/GameClock.h"

class TestGameClock
{
public:
    TestGameClock()
    {
        s_Current = this;
        SetGameClockReader(&Read);
    }
    ~TestGameClock()
    {
        SetGameClockReader(nullptr);
        s_Current = nullptr;
    }
    TestGameClock(const TestGameClock&) = delete;
    TestGameClock& operator=(const TestGameClock&) = delete;

    // The frame clock moves on by deltaTime and the frame count by one.
    void NextFrame(double deltaTime)
    {
        m_FrameTime += deltaTime;
        ++m_FrameCount;
    }
    // The fixed-step clock moves on and is the current time until EndFixedStep.
    void BeginFixedStep(double fixedDeltaTime)
    {
        m_FixedTime += fixedDeltaTime;
        m_InsideFixedStep = true;
    }
    void EndFixedStep() { m_InsideFixedStep = false; }

    double GetFrameTime() const { return m_FrameTime; }
    double GetFixedTime() const { return m_FixedTime; }

private:
    static GameClockReadings Read()
    {
        const TestGameClock& clock = *s_Current;
        GameClockReadings readings;
        readings.fixedTime = clock.m_FixedTime;
        readings.frameTime = clock.m_FrameTime;
        readings.curTime = clock.m_InsideFixedStep ? clock.m_FixedTime : clock.m_FrameTime;
        readings.frameCount = clock.m_FrameCount;
        return readings;
    }

    static inline TestGameClock* s_Current = nullptr;
    double m_FrameTime = 0.0;
    double m_FixedTime = 0.0;
    std::int32_t m_FrameCount = 0;
    bool m_InsideFixedStep = false;
};
