#include "Runtime/Shaders/ShaderTimeParameters.h"

#include <cmath>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Time/TimeManager.h"

namespace
{
// The device's built-in vectors "_Time" to "moxel_DeltaTime".
constexpr int kTimeVector = 73;
constexpr int kSinTimeVector = 74;
constexpr int kCosTimeVector = 75;
constexpr int kPiTimeVector = 76;
constexpr int kDeltaTimeVector = 77;
constexpr float kPi = 3.1415927f;

float ClampDelta(float seconds)
{
    return seconds < 0.005f ? 0.005f : (seconds > 0.2f ? 0.2f : seconds);
}
} // namespace

void SetShaderTimeParameters(float time)
{
    GfxDevice* device = GetCurrentGfxDevice();
    if (device == nullptr)
        return;
    const TimeManager* timeManager = GetTimeManagerPtr();
    float t = time;
    if (t < 0.0f)
        t = timeManager != nullptr ? static_cast<float>(timeManager->GetTimeSinceLevelLoad()) : 0.0f;
    const float dt = ClampDelta(timeManager != nullptr ? timeManager->GetDeltaTime() : 0.0f);
    const float smoothDt = ClampDelta(timeManager != nullptr ? timeManager->GetSmoothDeltaTime() : 0.0f);

    const float t2 = 2.0f * t;
    const float t3 = 3.0f * t;
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    values.vectors[kTimeVector] = Vector4f(0.05f * t, t, t2, t3);
    values.vectors[kSinTimeVector] =
        Vector4f(std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t));
    values.vectors[kCosTimeVector] =
        Vector4f(std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t));
    values.vectors[kPiTimeVector] =
        Vector4f(std::fmod(t, kPi), std::fmod(t2, kPi), std::fmod(t3, kPi), std::fmod(4.0f * t, kPi));
    values.vectors[kDeltaTimeVector] = Vector4f(dt, 1.0f / dt, smoothDt, 1.0f / smoothDt);
    values.changed = 1;
}
