#pragma once
// The attenuation of a point or spot light over its range: 1 / (1 + 25 x) for x = squared distance
// over squared range, faded linearly to 0 between x = 0.64 and x = 1 so that it reaches 0 at the
// range, and 0 beyond. The look-up texture of the light attenuation is made from it.

inline float CalculateLightAttenuation(float x)
{
    constexpr float kFadeStart = 0.64f;
    if (x >= 1.0f)
        return 0.0f;
    float attenuation = 1.0f / (1.0f + 25.0f * x);
    if (x > kFadeStart)
        attenuation *= (1.0f - x) / (1.0f - kFadeStart);
    return attenuation;
}
