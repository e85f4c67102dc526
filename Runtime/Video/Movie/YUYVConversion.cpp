#include "Runtime/Video/Movie/YUYVConversion.h"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>

namespace
{
// The fixed-point BT.601 terms, rounding towards minus infinity (arithmetic shifts):
//   y = (298 (Y - 16)) >> 8,  rv = (409 V' + 128) >> 8,  gv = (208 V' + 128) >> 8,
//   gu = (100 U' + 128) >> 8, bu = (516 U' + 128) >> 8    with U' = U - 128, V' = V - 128,
//   R = clip(y + rv), G = clip(y - gv - gu), B = clip(y + bu).
// The vector forms below compute exactly these values sixteen pairs at a time (AVX2, where the
// processor has it) and eight at a time (SSE2, which every x86-64 processor has); the scalar form
// converts the pairs left at the end of a row.
inline int LumaTerm(int y)
{
    return (298 * (y - 16)) >> 8;
}

inline std::uint8_t Clip(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

void ConvertPairs(const std::uint8_t* source, int pairs, std::uint8_t* destination)
{
    for (int pair = 0; pair < pairs; ++pair)
    {
        const std::uint8_t* in = source + pair * 4;
        std::uint8_t* out = destination + pair * 8;
        const int u = in[1] - 128;
        const int v = in[3] - 128;
        const int rv = (409 * v + 128) >> 8;
        const int gv = (208 * v + 128) >> 8;
        const int gu = (100 * u + 128) >> 8;
        const int bu = (516 * u + 128) >> 8;
        for (int pixel = 0; pixel < 2; ++pixel)
        {
            const int y = LumaTerm(in[pixel * 2]);
            out[pixel * 4 + 0] = 255;
            out[pixel * 4 + 1] = Clip(y + rv);
            out[pixel * 4 + 2] = Clip(y - gv - gu);
            out[pixel * 4 + 3] = Clip(y + bu);
        }
    }
}

// One chroma term of eight pairs: uv holds (U', V') of four pairs in each register; weights holds
// the two factors of the term. madd gives U' wu + V' wv per pair in 32 bits.
inline __m128i ChromaTerm(__m128i uvLow, __m128i uvHigh, __m128i weights)
{
    const __m128i rounding = _mm_set1_epi32(128);
    const __m128i low = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(uvLow, weights), rounding), 8);
    const __m128i high = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(uvHigh, weights), rounding), 8);
    return _mm_packs_epi32(low, high);
}

// Sixteen pixels: 32 bytes of YUYV into 64 bytes of ARGB32.
inline void ConvertSixteenPixels(const std::uint8_t* source, std::uint8_t* destination)
{
    const __m128i in0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
    const __m128i in1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 16));
    const __m128i lowBytes = _mm_set1_epi16(0x00ff);
    const __m128i offset128 = _mm_set1_epi16(128);
    const __m128i uv0 = _mm_sub_epi16(_mm_srli_epi16(in0, 8), offset128);
    const __m128i uv1 = _mm_sub_epi16(_mm_srli_epi16(in1, 8), offset128);
    const __m128i rv = ChromaTerm(uv0, uv1, _mm_set1_epi32(409 << 16));
    const __m128i gv = ChromaTerm(uv0, uv1, _mm_set1_epi32(208 << 16));
    const __m128i gu = ChromaTerm(uv0, uv1, _mm_set1_epi32(100));
    const __m128i bu = ChromaTerm(uv0, uv1, _mm_set1_epi32(516));
    const __m128i g = _mm_add_epi16(gv, gu);

    // (Y - 16) << 4 times 298 << 4, high half: exactly (298 (Y - 16)) >> 8.
    const __m128i lumaScale = _mm_set1_epi16(298 << 4);
    const __m128i offset16 = _mm_set1_epi16(16);
    const __m128i y0 = _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(_mm_and_si128(in0, lowBytes), offset16), 4), lumaScale);
    const __m128i y1 = _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(_mm_and_si128(in1, lowBytes), offset16), 4), lumaScale);

    // Each pair's terms for both of its pixels; packus clips to 0..255.
    const __m128i r = _mm_packus_epi16(_mm_add_epi16(y0, _mm_unpacklo_epi16(rv, rv)),
                                       _mm_add_epi16(y1, _mm_unpackhi_epi16(rv, rv)));
    const __m128i gr = _mm_packus_epi16(_mm_sub_epi16(y0, _mm_unpacklo_epi16(g, g)),
                                        _mm_sub_epi16(y1, _mm_unpackhi_epi16(g, g)));
    const __m128i b = _mm_packus_epi16(_mm_add_epi16(y0, _mm_unpacklo_epi16(bu, bu)),
                                       _mm_add_epi16(y1, _mm_unpackhi_epi16(bu, bu)));
    const __m128i alpha = _mm_set1_epi8(static_cast<char>(0xff));
    const __m128i arLow = _mm_unpacklo_epi8(alpha, r);
    const __m128i arHigh = _mm_unpackhi_epi8(alpha, r);
    const __m128i gbLow = _mm_unpacklo_epi8(gr, b);
    const __m128i gbHigh = _mm_unpackhi_epi8(gr, b);
    __m128i* out = reinterpret_cast<__m128i*>(destination);
    _mm_storeu_si128(out + 0, _mm_unpacklo_epi16(arLow, gbLow));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(arLow, gbLow));
    _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(arHigh, gbHigh));
    _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(arHigh, gbHigh));
}

// The same sixteen-pixel steps in both 128-bit halves of AVX2 registers: 64 bytes of YUYV (32
// pixels) into 128 bytes of ARGB32. Packs and unpacks work within each half, so the first half
// ends with pixels 0-7 and 16-23 and the second with 8-15 and 24-31; the stores put them in order.
__attribute__((target("avx2"))) inline __m256i ChromaTermAVX2(__m256i uvLow, __m256i uvHigh, __m256i weights)
{
    const __m256i rounding = _mm256_set1_epi32(128);
    const __m256i low = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(uvLow, weights), rounding), 8);
    const __m256i high = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(uvHigh, weights), rounding), 8);
    return _mm256_packs_epi32(low, high);
}

__attribute__((target("avx2"))) void ConvertRowAVX2(const std::uint8_t* source, int pairs, std::uint8_t* destination)
{
    const __m256i lowBytes = _mm256_set1_epi16(0x00ff);
    const __m256i offset128 = _mm256_set1_epi16(128);
    const __m256i offset16 = _mm256_set1_epi16(16);
    const __m256i lumaScale = _mm256_set1_epi16(298 << 4);
    const __m256i alpha = _mm256_set1_epi8(static_cast<char>(0xff));
    for (int pair = 0; pair + 16 <= pairs; pair += 16)
    {
        const std::uint8_t* in = source + pair * 4;
        const __m256i in0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        const __m256i in1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32));
        const __m256i uv0 = _mm256_sub_epi16(_mm256_srli_epi16(in0, 8), offset128);
        const __m256i uv1 = _mm256_sub_epi16(_mm256_srli_epi16(in1, 8), offset128);
        const __m256i rv = ChromaTermAVX2(uv0, uv1, _mm256_set1_epi32(409 << 16));
        const __m256i g = _mm256_add_epi16(ChromaTermAVX2(uv0, uv1, _mm256_set1_epi32(208 << 16)),
                                           ChromaTermAVX2(uv0, uv1, _mm256_set1_epi32(100)));
        const __m256i bu = ChromaTermAVX2(uv0, uv1, _mm256_set1_epi32(516));
        const __m256i y0 = _mm256_mulhi_epi16(
            _mm256_slli_epi16(_mm256_sub_epi16(_mm256_and_si256(in0, lowBytes), offset16), 4), lumaScale);
        const __m256i y1 = _mm256_mulhi_epi16(
            _mm256_slli_epi16(_mm256_sub_epi16(_mm256_and_si256(in1, lowBytes), offset16), 4), lumaScale);
        const __m256i r = _mm256_packus_epi16(_mm256_add_epi16(y0, _mm256_unpacklo_epi16(rv, rv)),
                                              _mm256_add_epi16(y1, _mm256_unpackhi_epi16(rv, rv)));
        const __m256i gr = _mm256_packus_epi16(_mm256_sub_epi16(y0, _mm256_unpacklo_epi16(g, g)),
                                               _mm256_sub_epi16(y1, _mm256_unpackhi_epi16(g, g)));
        const __m256i b = _mm256_packus_epi16(_mm256_add_epi16(y0, _mm256_unpacklo_epi16(bu, bu)),
                                              _mm256_add_epi16(y1, _mm256_unpackhi_epi16(bu, bu)));
        const __m256i arLow = _mm256_unpacklo_epi8(alpha, r);
        const __m256i arHigh = _mm256_unpackhi_epi8(alpha, r);
        const __m256i gbLow = _mm256_unpacklo_epi8(gr, b);
        const __m256i gbHigh = _mm256_unpackhi_epi8(gr, b);
        const __m256i out0 = _mm256_unpacklo_epi16(arLow, gbLow);
        const __m256i out1 = _mm256_unpackhi_epi16(arLow, gbLow);
        const __m256i out2 = _mm256_unpacklo_epi16(arHigh, gbHigh);
        const __m256i out3 = _mm256_unpackhi_epi16(arHigh, gbHigh);
        __m256i* out = reinterpret_cast<__m256i*>(destination + pair * 8);
        _mm256_storeu_si256(out + 0, _mm256_permute2x128_si256(out0, out1, 0x20));
        _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(out0, out1, 0x31));
        _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(out2, out3, 0x20));
        _mm256_storeu_si256(out + 3, _mm256_permute2x128_si256(out2, out3, 0x31));
    }
}

void ConvertRow(const std::uint8_t* source, int pairs, std::uint8_t* destination)
{
    static const bool s_HasAVX2 = __builtin_cpu_supports("avx2");
    int pair = 0;
    if (s_HasAVX2)
    {
        ConvertRowAVX2(source, pairs, destination);
        pair = pairs / 16 * 16;
    }
    for (; pair + 8 <= pairs; pair += 8)
        ConvertSixteenPixels(source + pair * 4, destination + pair * 8);
    ConvertPairs(source + pair * 4, pairs - pair, destination + pair * 8);
}
} // namespace

void ConvertYUYVToARGB32(const std::uint8_t* yuyv, int width, int height, std::uint8_t* argb32)
{
    if (yuyv == nullptr || argb32 == nullptr || width <= 0 || height <= 0)
        return;
    const std::size_t inputRow = static_cast<std::size_t>(width) * 2;
    const std::size_t outputRow = static_cast<std::size_t>(width) * 4;
    for (int row = 0; row < height; ++row)
        ConvertRow(yuyv + inputRow * row, width / 2, argb32 + outputRow * (height - 1 - row));
}
