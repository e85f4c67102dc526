#pragma once
// Low-frequency lighting as spherical harmonics. SphericalHarmonicsL2 holds nine coefficients
// per colour channel, channel-major (red 0..8, green 0..8, blue 0..8), premultiplied so that the
// light from unit direction (x, y, z) is the plain polynomial
//   c0 + c1 y + c2 z + c3 x + c4 xy + c5 yz + c6 (3z^2 - 1) + c7 xz + c8 (x^2 - y^2).
// SphericalHarmonicsL1 keeps (c0, x term, y term, z term) per channel. Plain value types.

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

struct SphericalHarmonicsL2;

struct SphericalHarmonicsL1
{
    static constexpr int kCoefficientCount = 4;
    float sh[3 * kCoefficientCount];

    void SetZero();
    void AddWeighted(const SphericalHarmonicsL1& other, float weight);
    // The constant and linear terms of sh, unscaled.
    void FromL2(const SphericalHarmonicsL2& sh);
};

struct SphericalHarmonicsL2
{
    static constexpr int kCoefficientCount = 9;
    static constexpr int kColorChannels = 3;
    // Seven 4-float vectors: SHAr, SHAg, SHAb, SHBr, SHBg, SHBb, SHC.
    static constexpr int kShaderConstantFloats = 28;

    float sh[kColorChannels * kCoefficientCount];

    void SetZero();
    SphericalHarmonicsL2& operator+=(const SphericalHarmonicsL2& other);
    void AddWeighted(const SphericalHarmonicsL2& other, float weight);
    // Adds the colour to the constant term, unscaled.
    void AddAmbientLight(const ColorRGBAf& color);
    // Adds a light from the unit direction; the caller folds the intensity into the colour.
    void AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color);

    float* GetChannel(int channel) { return sh + channel * kCoefficientCount; }
    const float* GetChannel(int channel) const { return sh + channel * kCoefficientCount; }

    void SetFromL1(const SphericalHarmonicsL1& l1);
    void AddWeightedL1(const SphericalHarmonicsL1& l1, float weight);

    void GetShaderConstants(float out[kShaderConstantFloats]) const;
    // results[i] is the light from directions[i] per channel, alpha 1.
    void Evaluate(const Vector3f* directions, int count, ColorRGBAf* results) const;
};
