#include "Runtime/Math/SphericalHarmonics.h"

namespace
{
// Normalisation of the real basis times the convolution with a clamped cosine, per coefficient.
const float kCoefficientFactors[SphericalHarmonicsL2::kCoefficientCount] = {
    0.282094777f,  -0.325734973f, 0.325734973f,  -0.325734973f, 0.273137093f,
    -0.273137093f, 0.0788478926f, -0.273137093f, 0.136568546f};

// 16 pi / 17: the windowing that keeps a single directional light from ringing negative.
const float kDirectionalLightScale = 2.95679307f;
} // namespace

void SphericalHarmonicsL1::SetZero()
{
    for (float& value : sh)
        value = 0.0f;
}

void SphericalHarmonicsL1::AddWeighted(const SphericalHarmonicsL1& other, float weight)
{
    for (int i = 0; i < 3 * kCoefficientCount; ++i)
        sh[i] += other.sh[i] * weight;
}

void SphericalHarmonicsL1::FromL2(const SphericalHarmonicsL2& l2)
{
    for (int c = 0; c < 3; ++c)
    {
        const float* channel = l2.GetChannel(c);
        float* out = sh + c * kCoefficientCount;
        out[0] = channel[0];
        out[1] = channel[3];
        out[2] = channel[1];
        out[3] = channel[2];
    }
}

void SphericalHarmonicsL2::SetZero()
{
    for (float& value : sh)
        value = 0.0f;
}

SphericalHarmonicsL2& SphericalHarmonicsL2::operator+=(const SphericalHarmonicsL2& other)
{
    for (int i = 0; i < kColorChannels * kCoefficientCount; ++i)
        sh[i] += other.sh[i];
    return *this;
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight)
{
    for (int i = 0; i < kColorChannels * kCoefficientCount; ++i)
        sh[i] += other.sh[i] * weight;
}

void SphericalHarmonicsL2::AddAmbientLight(const ColorRGBAf& color)
{
    sh[0 * kCoefficientCount] += color.r;
    sh[1 * kCoefficientCount] += color.g;
    sh[2 * kCoefficientCount] += color.b;
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& d, const ColorRGBAf& color)
{
    const float basis[kCoefficientCount] = {0.282094806f,
                                            -0.488602519f * d.y,
                                            0.488602519f * d.z,
                                            -0.488602519f * d.x,
                                            1.09254849f * d.x * d.y,
                                            -1.09254849f * d.y * d.z,
                                            0.946174681f * (d.z * d.z - 0.333333343f),
                                            -1.09254849f * d.x * d.z,
                                            0.546274245f * (d.x * d.x - d.y * d.y)};
    const float scale[kColorChannels] = {kDirectionalLightScale * color.r, kDirectionalLightScale * color.g,
                                         kDirectionalLightScale * color.b};
    for (int c = 0; c < kColorChannels; ++c)
    {
        float* channel = GetChannel(c);
        for (int i = 0; i < kCoefficientCount; ++i)
            channel[i] += basis[i] * kCoefficientFactors[i] * scale[c];
    }
}

void SphericalHarmonicsL2::SetFromL1(const SphericalHarmonicsL1& l1)
{
    SetZero();
    AddWeightedL1(l1, 1.0f);
}

void SphericalHarmonicsL2::AddWeightedL1(const SphericalHarmonicsL1& l1, float weight)
{
    for (int c = 0; c < kColorChannels; ++c)
    {
        const float* in = l1.sh + c * SphericalHarmonicsL1::kCoefficientCount;
        float* channel = GetChannel(c);
        channel[0] += in[0] * weight;
        channel[1] += 2.0f * in[2] * weight;
        channel[2] += 2.0f * in[3] * weight;
        channel[3] += 2.0f * in[1] * weight;
    }
}

void SphericalHarmonicsL2::GetShaderConstants(float out[kShaderConstantFloats]) const
{
    for (int c = 0; c < kColorChannels; ++c)
    {
        const float* s = GetChannel(c);
        float* a = out + c * 4;
        a[0] = s[3];
        a[1] = s[1];
        a[2] = s[2];
        a[3] = s[0] - s[6];
        float* b = out + 12 + c * 4;
        b[0] = s[4];
        b[1] = s[5];
        b[2] = 3.0f * s[6];
        b[3] = s[7];
        out[24 + c] = s[8];
    }
    out[27] = 1.0f;
}

void SphericalHarmonicsL2::Evaluate(const Vector3f* directions, int count, ColorRGBAf* results) const
{
    float constants[kShaderConstantFloats];
    GetShaderConstants(constants);
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& n = directions[i];
        const float quadratic[4] = {n.x * n.y, n.y * n.z, n.z * n.z, n.z * n.x};
        const float band = n.x * n.x - n.y * n.y;
        float channels[kColorChannels];
        for (int c = 0; c < kColorChannels; ++c)
        {
            const float* a = constants + c * 4;
            const float* b = constants + 12 + c * 4;
            float partA = a[0] * n.x + a[1] * n.y + a[2] * n.z + a[3];
            float partB =
                b[0] * quadratic[0] + b[1] * quadratic[1] + b[2] * quadratic[2] + b[3] * quadratic[3];
            channels[c] = partA + partB + constants[24 + c] * band;
        }
        results[i] = ColorRGBAf(channels[0], channels[1], channels[2], 1.0f);
    }
}
