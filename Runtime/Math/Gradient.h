#pragma once
// Gradient: a colour ramp over a normalised time 0..1 with up to eight colour keys and eight alpha
// keys, blended linearly or held stepwise. The two key lists are independent but share eight
// ColorRGBAf slots: colour keys own r, g and b, alpha keys own a. Key times are stored quantised
// to 0..65535 and kept ascending by the setters; stored data is trusted to be sorted. A fixed-size
// value type without heap memory, so owners embed it. Nothing here logs or fails except the
// reading of stored data (GradientTransfer.h), which reports key counts above eight.

#include <cstdint>

#include "Runtime/Math/Color.h"

struct GradientColorKey
{
    ColorRGBAf color;
    float time;
};

struct GradientAlphaKey
{
    float alpha;
    float time;
};

enum GradientMode
{
    kGradientModeBlend = 0, // linear interpolation between keys
    kGradientModeFixed = 1  // each key's value holds up to its time
};
// Evaluation treats every mode other than blend as fixed; baking shifts its samples only for
// exactly kGradientModeFixed.

// The baked form particles read: sample times with the gradient's colour at each of them, so that
// per-particle evaluation becomes a lookup between neighbouring samples. Tables are 16-byte
// aligned, so consecutive tables lie 52 floats apart.
struct alignas(16) GradientSampleTable
{
    static constexpr int kMaxSamples = 16;

    ColorRGBA32 colors[kMaxSamples];
    float times[kMaxSamples];     // ascending; entries past count are 1.0
    float invDeltas[kMaxSamples]; // entry i >= 1 is 1 / (times[i] - times[i - 1]); entry 0 is not written
    std::int32_t count;           // sample times in use, 1..16
};
static_assert(sizeof(GradientSampleTable) == 52 * sizeof(float),
              "a second table follows 52 floats after the first");

class Gradient
{
public:
    static constexpr int kMaxKeys = 8;

    // White and opaque: two colour and two alpha keys at times 0 and 1, blend mode.
    Gradient();

    static const char* GetTypeString() { return "Gradient"; }
    // The stored layout: see GradientTransfer.h, which holds the definition.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Keys beyond eight are ignored; the kept keys are sorted by time (equal times keep their
    // order). Fewer than two keys become two keys of the first key's value at times 0 and 1 (with
    // no keys at all, of the value slot 0 already held).
    void SetColorKeys(const GradientColorKey* keys, unsigned count);
    void SetAlphaKeys(const GradientAlphaKey* keys, unsigned count);
    void SetKeys(const GradientColorKey* colorKeys, unsigned colorCount, const GradientAlphaKey* alphaKeys,
                 unsigned alphaCount);
    void SwapColorKeys(int i, int j);
    void SwapAlphaKeys(int i, int j);

    // A list of fewer than two keys becomes two keys of key 0's value at times 0 and 1; a count
    // above eight is cut to eight.
    void ValidateColorKeys();
    void ValidateAlphaKeys();

    // The colour at t (clamped to 0..1; NaN counts as 0). Not clamped to 0..1 itself.
    ColorRGBAf Evaluate(float t) const;
    // Four times at once with 4-wide arithmetic; each result equals Evaluate of its time.
    void EvaluateFour(const float times[4], ColorRGBAf results[4]) const;
    void BakeSampleTable(GradientSampleTable& table) const;

    ColorRGBAf& GetKey(int i) { return m_Keys[i]; }
    const ColorRGBAf& GetKey(int i) const { return m_Keys[i]; }
    // 0..65535 for 0..1.
    std::uint16_t GetColorTime(int i) const { return m_ColorTimes[i]; }
    std::uint16_t GetAlphaTime(int i) const { return m_AlphaTimes[i]; }
    int GetNumColorKeys() const { return m_NumColorKeys; }
    int GetNumAlphaKeys() const { return m_NumAlphaKeys; }
    // Read and written as they are; see GradientMode.
    int GetMode() const { return m_Mode; }
    void SetMode(int mode) { m_Mode = mode; }

    // The quantised form of a key time: clamp to 0..1, scale to 0..65535, round.
    static std::uint16_t QuantizeTime(float time);

private:
    // Run after stored data was read: reports and clamps counts above eight, then validates.
    void ValidateStoredKeys();

    ColorRGBAf m_Keys[kMaxKeys];
    std::uint16_t m_ColorTimes[kMaxKeys];
    std::uint16_t m_AlphaTimes[kMaxKeys];
    std::uint8_t m_NumColorKeys;
    std::uint8_t m_NumAlphaKeys;
    std::int32_t m_Mode;
};
