// Gradient keys, validation, evaluation (one time, or four at once with SSE) and baking.

#include "Runtime/Math/Gradient.h"

#include <xmmintrin.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr float kTimeScale = 65535.0f;
// The single-precision 1 / 65535 that turns stored key times into sample times.
constexpr float kInverseTimeScale = 1.5259022e-5f;
constexpr std::uint16_t kLastTime = 65535;

// Written as SSE's maxps and minps compare, so that the scalar and the 4-wide paths agree on every
// input (a NaN first operand gives the second).
inline float MaxOf(float a, float b)
{
    return a > b ? a : b;
}
inline float MinOf(float a, float b)
{
    return a < b ? a : b;
}

// Stored counts are trusted only up to the eight slots.
inline int UsableCount(std::uint8_t count)
{
    return count > Gradient::kMaxKeys ? Gradient::kMaxKeys : count;
}

inline float KeyChannel(const ColorRGBAf& key, int channel)
{
    switch (channel)
    {
    case 0:
        return key.r;
    case 1:
        return key.g;
    case 2:
        return key.b;
    default:
        return key.a;
    }
}

inline void SetKeyChannel(ColorRGBAf& key, int channel, float value)
{
    switch (channel)
    {
    case 0:
        key.r = value;
        break;
    case 1:
        key.g = value;
        break;
    case 2:
        key.b = value;
        break;
    default:
        key.a = value;
        break;
    }
}

// Sample time from the time of the evaluation: clamped to 0..1, then on the key-time scale.
inline float KeyScaleTime(float t)
{
    return MinOf(MaxOf(t, 0.0f), 1.0f) * kTimeScale;
}

// Channels [first, first + channelCount) of one key list (colour: r, g, b; alpha: a) at the
// key-scale time T, written into result.
void EvaluatePart(const ColorRGBAf* keys, const std::uint16_t* times, int count, bool fixed, float T,
                  int firstChannel, int channelCount, ColorRGBAf& result)
{
    if (count < 2)
    {
        for (int c = firstChannel; c < firstChannel + channelCount; ++c)
            SetKeyChannel(result, c, 1.0f);
        return;
    }
    T = MinOf(MaxOf(T, static_cast<float>(times[0])), static_cast<float>(times[count - 1]));
    if (fixed)
    {
        int i = count - 1;
        for (int k = 0; k < count; ++k)
        {
            if (static_cast<float>(times[k]) >= T)
            {
                i = k;
                break;
            }
        }
        for (int c = firstChannel; c < firstChannel + channelCount; ++c)
            SetKeyChannel(result, c, KeyChannel(keys[i], c));
        return;
    }
    int i = count - 1;
    for (int k = 1; k < count; ++k)
    {
        if (static_cast<float>(times[k]) >= T)
        {
            i = k;
            break;
        }
    }
    const float lowTime = static_cast<float>(times[i - 1]);
    const float highTime = static_cast<float>(times[i]);
    const float f = MinOf((T - lowTime) / MaxOf(highTime - lowTime, 1e-6f), 1.0f);
    for (int c = firstChannel; c < firstChannel + channelCount; ++c)
    {
        const float low = KeyChannel(keys[i - 1], c);
        const float high = KeyChannel(keys[i], c);
        SetKeyChannel(result, c, low + (high - low) * f);
    }
}

inline __m128 Select(__m128 mask, __m128 whenSet, __m128 otherwise)
{
    return _mm_or_ps(_mm_and_ps(mask, whenSet), _mm_andnot_ps(mask, otherwise));
}

inline __m128 Broadcast(float value)
{
    return _mm_set1_ps(value);
}

// The 4-wide form of EvaluatePart: lane l of out[c - firstChannel] is channel c at T's lane l.
// Keys are searched forward until every lane has found its segment.
void EvaluatePartFour(const ColorRGBAf* keys, const std::uint16_t* times, int count, bool fixed, __m128 T,
                      int firstChannel, int channelCount, __m128* out)
{
    if (count < 2)
    {
        for (int c = 0; c < channelCount; ++c)
            out[c] = Broadcast(1.0f);
        return;
    }
    T = _mm_min_ps(_mm_max_ps(T, Broadcast(static_cast<float>(times[0]))),
                   Broadcast(static_cast<float>(times[count - 1])));
    __m128 found = _mm_setzero_ps();
    if (fixed)
    {
        for (int c = 0; c < channelCount; ++c)
            out[c] = Broadcast(KeyChannel(keys[count - 1], firstChannel + c));
        for (int k = 0; k < count; ++k)
        {
            const __m128 reached = _mm_cmpge_ps(Broadcast(static_cast<float>(times[k])), T);
            const __m128 first = _mm_andnot_ps(found, reached);
            for (int c = 0; c < channelCount; ++c)
                out[c] = Select(first, Broadcast(KeyChannel(keys[k], firstChannel + c)), out[c]);
            found = _mm_or_ps(found, reached);
            if (_mm_movemask_ps(found) == 0xF)
                break;
        }
        return;
    }
    __m128 lowTime = Broadcast(static_cast<float>(times[count - 2]));
    __m128 highTime = Broadcast(static_cast<float>(times[count - 1]));
    __m128 low[4];
    __m128 high[4];
    for (int c = 0; c < channelCount; ++c)
    {
        low[c] = Broadcast(KeyChannel(keys[count - 2], firstChannel + c));
        high[c] = Broadcast(KeyChannel(keys[count - 1], firstChannel + c));
    }
    for (int k = 1; k < count; ++k)
    {
        const __m128 reached = _mm_cmpge_ps(Broadcast(static_cast<float>(times[k])), T);
        const __m128 first = _mm_andnot_ps(found, reached);
        if (_mm_movemask_ps(first) != 0)
        {
            lowTime = Select(first, Broadcast(static_cast<float>(times[k - 1])), lowTime);
            highTime = Select(first, Broadcast(static_cast<float>(times[k])), highTime);
            for (int c = 0; c < channelCount; ++c)
            {
                low[c] = Select(first, Broadcast(KeyChannel(keys[k - 1], firstChannel + c)), low[c]);
                high[c] = Select(first, Broadcast(KeyChannel(keys[k], firstChannel + c)), high[c]);
            }
        }
        found = _mm_or_ps(found, reached);
        if (_mm_movemask_ps(found) == 0xF)
            break;
    }
    const __m128 f = _mm_min_ps(
        _mm_div_ps(_mm_sub_ps(T, lowTime), _mm_max_ps(_mm_sub_ps(highTime, lowTime), Broadcast(1e-6f))),
        Broadcast(1.0f));
    for (int c = 0; c < channelCount; ++c)
        out[c] = _mm_add_ps(low[c], _mm_mul_ps(_mm_sub_ps(high[c], low[c]), f));
}

inline std::uint8_t ChannelToByte(float value)
{
    return static_cast<std::uint8_t>(static_cast<int>(MinOf(MaxOf(value, 0.0f), 1.0f) * 255.0f + 0.5f));
}

// Adjacent-exchange sort; equal values keep their order.
void SortTimes(float* times, int count)
{
    int j = 0;
    while (j + 1 < count)
    {
        if (times[j + 1] < times[j])
        {
            const float t = times[j];
            times[j] = times[j + 1];
            times[j + 1] = t;
            if (j > 0)
                --j;
        }
        else
            ++j;
    }
}
} // namespace

Gradient::Gradient()
    : m_ColorTimes{0, kLastTime}, m_AlphaTimes{0, kLastTime}, m_NumColorKeys(2), m_NumAlphaKeys(2),
      m_Mode(kGradientModeBlend)
{
    m_Keys[0] = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_Keys[1] = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    for (int i = 2; i < kMaxKeys; ++i)
        m_Keys[i] = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
}

std::uint16_t Gradient::QuantizeTime(float time)
{
    return static_cast<std::uint16_t>(static_cast<int>(MinOf(MaxOf(time, 0.0f), 1.0f) * kTimeScale + 0.5f));
}

void Gradient::SetColorKeys(const GradientColorKey* keys, unsigned count)
{
    const int n = count < static_cast<unsigned>(kMaxKeys) ? static_cast<int>(count) : kMaxKeys;
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].r = keys[i].color.r;
        m_Keys[i].g = keys[i].color.g;
        m_Keys[i].b = keys[i].color.b;
        m_ColorTimes[i] = QuantizeTime(keys[i].time);
    }
    m_NumColorKeys = static_cast<std::uint8_t>(n);
    int j = 0;
    while (j + 1 < n)
    {
        if (m_ColorTimes[j + 1] < m_ColorTimes[j])
        {
            SwapColorKeys(j, j + 1);
            if (j > 0)
                --j;
        }
        else
            ++j;
    }
    if (n <= 1)
    {
        // Completes the list, also to the colour slot 0 held when no key was given.
        m_NumColorKeys = 0;
        ValidateColorKeys();
    }
}

void Gradient::SetAlphaKeys(const GradientAlphaKey* keys, unsigned count)
{
    const int n = count < static_cast<unsigned>(kMaxKeys) ? static_cast<int>(count) : kMaxKeys;
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].a = keys[i].alpha;
        m_AlphaTimes[i] = QuantizeTime(keys[i].time);
    }
    m_NumAlphaKeys = static_cast<std::uint8_t>(n);
    int j = 0;
    while (j + 1 < n)
    {
        if (m_AlphaTimes[j + 1] < m_AlphaTimes[j])
        {
            SwapAlphaKeys(j, j + 1);
            if (j > 0)
                --j;
        }
        else
            ++j;
    }
    if (n <= 1)
    {
        m_NumAlphaKeys = 0;
        ValidateAlphaKeys();
    }
}

void Gradient::SetKeys(const GradientColorKey* colorKeys, unsigned colorCount,
                       const GradientAlphaKey* alphaKeys, unsigned alphaCount)
{
    SetColorKeys(colorKeys, colorCount);
    SetAlphaKeys(alphaKeys, alphaCount);
}

void Gradient::SwapColorKeys(int i, int j)
{
    ColorRGBAf& a = m_Keys[i];
    ColorRGBAf& b = m_Keys[j];
    const ColorRGBAf t = a;
    a.r = b.r;
    a.g = b.g;
    a.b = b.b;
    b.r = t.r;
    b.g = t.g;
    b.b = t.b;
    const std::uint16_t time = m_ColorTimes[i];
    m_ColorTimes[i] = m_ColorTimes[j];
    m_ColorTimes[j] = time;
}

void Gradient::SwapAlphaKeys(int i, int j)
{
    const float a = m_Keys[i].a;
    m_Keys[i].a = m_Keys[j].a;
    m_Keys[j].a = a;
    const std::uint16_t time = m_AlphaTimes[i];
    m_AlphaTimes[i] = m_AlphaTimes[j];
    m_AlphaTimes[j] = time;
}

void Gradient::ValidateColorKeys()
{
    if (m_NumColorKeys > kMaxKeys)
        m_NumColorKeys = kMaxKeys;
    if (m_NumColorKeys > 1)
        return;
    m_NumColorKeys = 2;
    m_ColorTimes[0] = 0;
    m_ColorTimes[1] = kLastTime;
    m_Keys[1].r = m_Keys[0].r;
    m_Keys[1].g = m_Keys[0].g;
    m_Keys[1].b = m_Keys[0].b;
}

void Gradient::ValidateAlphaKeys()
{
    if (m_NumAlphaKeys > kMaxKeys)
        m_NumAlphaKeys = kMaxKeys;
    if (m_NumAlphaKeys > 1)
        return;
    m_NumAlphaKeys = 2;
    m_AlphaTimes[0] = 0;
    m_AlphaTimes[1] = kLastTime;
    m_Keys[1].a = m_Keys[0].a;
}

void Gradient::ValidateStoredKeys()
{
    if (m_NumColorKeys > kMaxKeys || m_NumAlphaKeys > kMaxKeys)
    {
        ErrorString(
            FormatString("Gradient data holds %d colour keys and %d alpha keys; at most %d of each are "
                         "used",
                         m_NumColorKeys, m_NumAlphaKeys, kMaxKeys)
                .c_str());
    }
    ValidateColorKeys();
    ValidateAlphaKeys();
}

ColorRGBAf Gradient::Evaluate(float t) const
{
    const float T = KeyScaleTime(t);
    const bool fixed = m_Mode != kGradientModeBlend;
    ColorRGBAf result;
    EvaluatePart(m_Keys, m_ColorTimes, UsableCount(m_NumColorKeys), fixed, T, 0, 3, result);
    EvaluatePart(m_Keys, m_AlphaTimes, UsableCount(m_NumAlphaKeys), fixed, T, 3, 1, result);
    return result;
}

void Gradient::EvaluateFour(const float times[4], ColorRGBAf results[4]) const
{
    const __m128 T =
        _mm_mul_ps(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(times), _mm_setzero_ps()), Broadcast(1.0f)),
                   Broadcast(kTimeScale));
    const bool fixed = m_Mode != kGradientModeBlend;
    __m128 channels[4];
    EvaluatePartFour(m_Keys, m_ColorTimes, UsableCount(m_NumColorKeys), fixed, T, 0, 3, channels);
    EvaluatePartFour(m_Keys, m_AlphaTimes, UsableCount(m_NumAlphaKeys), fixed, T, 3, 1, channels + 3);
    _MM_TRANSPOSE4_PS(channels[0], channels[1], channels[2], channels[3]);
    for (int i = 0; i < 4; ++i)
    {
        float lanes[4];
        _mm_storeu_ps(lanes, channels[i]);
        results[i] = ColorRGBAf(lanes[0], lanes[1], lanes[2], lanes[3]);
    }
}

void Gradient::BakeSampleTable(GradientSampleTable& table) const
{
    constexpr int kMaxSamples = GradientSampleTable::kMaxSamples;
    float* times = table.times;
    int count = 0;
    const int colorCount = UsableCount(m_NumColorKeys);
    const int alphaCount = UsableCount(m_NumAlphaKeys);
    for (int i = 0; i < colorCount; ++i)
        times[count++] = static_cast<float>(m_ColorTimes[i]) * kInverseTimeScale;
    for (int i = 0; i < alphaCount; ++i)
        times[count++] = static_cast<float>(m_AlphaTimes[i]) * kInverseTimeScale;

    // A later duplicate takes the last entry's place; the sort below restores the order.
    for (int i = 0; i < count; ++i)
    {
        for (int j = i + 1; j < count;)
        {
            if (times[j] == times[i])
                times[j] = times[--count];
            else
                ++j;
        }
    }

    if (count == 0)
        times[count++] = 1.0f;
    else
    {
        if (m_Mode == kGradientModeFixed)
        {
            // Fixed keys change value at their times: sample just before each change.
            for (int i = 0; i < count; ++i)
                times[i] -= kInverseTimeScale;
        }
        if (count > 1)
            SortTimes(times, count);
        if (count == kMaxSamples)
            times[kMaxSamples - 1] = 1.0f;
        else
            times[count++] = 1.0f;
    }
    table.count = count;
    for (int i = count; i < kMaxSamples; ++i)
        times[i] = 1.0f;

    const int padded = (count + 3) & ~3;
    for (int i = 0; i < padded; i += 4)
    {
        ColorRGBAf colors[4];
        EvaluateFour(times + i, colors);
        for (int k = 0; k < 4; ++k)
        {
            table.colors[i + k] = ColorRGBA32(ChannelToByte(colors[k].r), ChannelToByte(colors[k].g),
                                              ChannelToByte(colors[k].b), ChannelToByte(colors[k].a));
        }
    }
    for (int i = padded; i < kMaxSamples; ++i)
        table.colors[i] = ColorRGBA32(0, 0, 0, 0);

    // Groups of four from entry 1; the last group stops at the table's end instead of writing
    // one entry past it.
    for (int i = 1; i < count; i += 4)
    {
        for (int k = i; k < i + 4 && k < kMaxSamples; ++k)
            table.invDeltas[k] = 1.0f / (times[k] - times[k - 1]);
    }
}
