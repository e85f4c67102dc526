#include "Runtime/ScriptBindings/TimeBindings.h"

#include <cstdint>

#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Time/TimeManager.h"

namespace
{
// A getter of one time manager value: Read gives it from the manager, 0 without one.
template <typename Result, Result (*Read)(const TimeManager&)>
Result ReadTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? Read(*time) : Result();
}

template <typename Value, void (*Write)(TimeManager&, Value)>
void WriteTime(Value value)
{
    if (TimeManager* time = GetTimeManagerPtr())
        Write(*time, value);
}

float Time(const TimeManager& t)
{
    return static_cast<float>(t.GetCurTime());
}
float TimeSinceLevelLoad(const TimeManager& t)
{
    return static_cast<float>(t.GetTimeSinceLevelLoad());
}
float DeltaTime(const TimeManager& t)
{
    return t.GetDeltaTime();
}
float FixedTime(const TimeManager& t)
{
    return static_cast<float>(t.GetFixedTime());
}
float UnscaledTime(const TimeManager& t)
{
    return static_cast<float>(t.GetUnscaledTime());
}
float FixedUnscaledTime(const TimeManager& t)
{
    return static_cast<float>(t.GetFixedUnscaledTime());
}
float UnscaledDeltaTime(const TimeManager& t)
{
    return t.GetUnscaledDeltaTime();
}
float FixedUnscaledDeltaTime(const TimeManager& t)
{
    return t.GetFixedUnscaledDeltaTime();
}
float FixedDeltaTime(const TimeManager& t)
{
    return t.GetFixedDeltaTime();
}
float MaximumDeltaTime(const TimeManager& t)
{
    return t.GetMaximumDeltaTime();
}
float SmoothDeltaTime(const TimeManager& t)
{
    return t.GetSmoothDeltaTime();
}
float MaximumParticleDeltaTime(const TimeManager& t)
{
    return t.GetMaximumParticleDeltaTime();
}
float TimeScale(const TimeManager& t)
{
    return t.GetTimeScale();
}
std::int32_t FrameCount(const TimeManager& t)
{
    return t.GetFrameCount();
}
std::int32_t RenderedFrameCount(const TimeManager& t)
{
    return t.GetRenderFrameCount();
}
float RealtimeSinceStartup(const TimeManager& t)
{
    return static_cast<float>(t.GetRealtimeSinceStartup());
}
std::int32_t CaptureFramerate(const TimeManager& t)
{
    return t.GetCaptureFramerate();
}
bool InFixedTimeStep(const TimeManager& t)
{
    return t.IsInsideFixedStep();
}

void SetFixedDeltaTime(TimeManager& t, float value)
{
    t.SetFixedDeltaTime(value);
}
void SetMaximumDeltaTime(TimeManager& t, float value)
{
    t.SetMaximumDeltaTime(value);
}
void SetMaximumParticleDeltaTime(TimeManager& t, float value)
{
    t.SetMaximumParticleDeltaTime(value);
}
void SetTimeScale(TimeManager& t, float value)
{
    t.SetTimeScale(value);
}
void SetCaptureFramerate(TimeManager& t, std::int32_t rate)
{
    t.SetCaptureFramerate(rate);
}

#define TIME_GETTER(name, type, read) SCRIPTING_INTERNAL_CALL("MoxelEngine.Time::" name, (ReadTime<type, &read>))
#define TIME_SETTER(name, type, write) SCRIPTING_INTERNAL_CALL("MoxelEngine.Time::" name, (WriteTime<type, &write>))

const ScriptingInternalCall kInternalCalls[] = {
    TIME_GETTER("get_time", float, Time),
    TIME_GETTER("get_timeSinceLevelLoad", float, TimeSinceLevelLoad),
    TIME_GETTER("get_deltaTime", float, DeltaTime),
    TIME_GETTER("get_fixedTime", float, FixedTime),
    TIME_GETTER("get_unscaledTime", float, UnscaledTime),
    TIME_GETTER("get_fixedUnscaledTime", float, FixedUnscaledTime),
    TIME_GETTER("get_unscaledDeltaTime", float, UnscaledDeltaTime),
    TIME_GETTER("get_fixedUnscaledDeltaTime", float, FixedUnscaledDeltaTime),
    TIME_GETTER("get_fixedDeltaTime", float, FixedDeltaTime),
    TIME_SETTER("set_fixedDeltaTime", float, SetFixedDeltaTime),
    TIME_GETTER("get_maximumDeltaTime", float, MaximumDeltaTime),
    TIME_SETTER("set_maximumDeltaTime", float, SetMaximumDeltaTime),
    TIME_GETTER("get_smoothDeltaTime", float, SmoothDeltaTime),
    TIME_GETTER("get_maximumParticleDeltaTime", float, MaximumParticleDeltaTime),
    TIME_SETTER("set_maximumParticleDeltaTime", float, SetMaximumParticleDeltaTime),
    TIME_GETTER("get_timeScale", float, TimeScale),
    TIME_SETTER("set_timeScale", float, SetTimeScale),
    TIME_GETTER("get_frameCount", std::int32_t, FrameCount),
    TIME_GETTER("get_renderedFrameCount", std::int32_t, RenderedFrameCount),
    TIME_GETTER("get_realtimeSinceStartup", float, RealtimeSinceStartup),
    TIME_GETTER("get_captureFramerate", std::int32_t, CaptureFramerate),
    TIME_SETTER("set_captureFramerate", std::int32_t, SetCaptureFramerate),
    TIME_GETTER("get_inFixedTimeStep", bool, InFixedTimeStep),
};

#undef TIME_GETTER
#undef TIME_SETTER
} // namespace

void RegisterTimeBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
