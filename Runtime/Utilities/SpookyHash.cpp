#include "Runtime/Utilities/SpookyHash.h"

#include <cstring>

namespace
{
// Odd, with an irregular mix of ones and zeros; it fills the state words that have no seed.
constexpr std::uint64_t kSpookyConstant = 0xdeadbeefdeadbeefull;

inline std::uint64_t Rot64(std::uint64_t x, int k)
{
    return (x << k) | (x >> (64 - k));
}

// Input is read through memcpy so that unaligned messages are fine.
inline std::uint64_t Load64(const std::uint8_t* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline std::uint32_t Load32(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

struct State
{
    std::uint64_t h[12];
};

// One 96-byte block into the twelve state words.
inline void Mix(const std::uint8_t* block, std::uint64_t* s)
{
    static constexpr int kRot[12] = {11, 32, 43, 31, 17, 28, 39, 57, 55, 54, 22, 46};
    for (int i = 0; i < 12; ++i)
    {
        s[i] += Load64(block + 8 * i);
        s[(i + 2) % 12] ^= s[(i + 10) % 12];
        s[(i + 11) % 12] ^= s[i];
        s[i] = Rot64(s[i], kRot[i]);
        s[(i + 11) % 12] += s[(i + 1) % 12];
    }
}

inline void EndPartial(std::uint64_t* h)
{
    static constexpr int kRot[12] = {44, 15, 34, 21, 38, 33, 10, 13, 38, 53, 42, 54};
    for (int i = 0; i < 12; ++i)
    {
        h[(i + 11) % 12] += h[(i + 1) % 12];
        h[(i + 2) % 12] ^= h[(i + 11) % 12];
        h[(i + 1) % 12] = Rot64(h[(i + 1) % 12], kRot[i]);
    }
}

inline void End(const std::uint8_t* block, std::uint64_t* h)
{
    for (int i = 0; i < 12; ++i)
        h[i] += Load64(block + 8 * i);
    EndPartial(h);
    EndPartial(h);
    EndPartial(h);
}

inline void ShortMix(std::uint64_t& h0, std::uint64_t& h1, std::uint64_t& h2, std::uint64_t& h3)
{
    h2 = Rot64(h2, 50), h2 += h3, h0 ^= h2;
    h3 = Rot64(h3, 52), h3 += h0, h1 ^= h3;
    h0 = Rot64(h0, 30), h0 += h1, h2 ^= h0;
    h1 = Rot64(h1, 41), h1 += h2, h3 ^= h1;
    h2 = Rot64(h2, 54), h2 += h3, h0 ^= h2;
    h3 = Rot64(h3, 48), h3 += h0, h1 ^= h3;
    h0 = Rot64(h0, 38), h0 += h1, h2 ^= h0;
    h1 = Rot64(h1, 37), h1 += h2, h3 ^= h1;
    h2 = Rot64(h2, 62), h2 += h3, h0 ^= h2;
    h3 = Rot64(h3, 34), h3 += h0, h1 ^= h3;
    h0 = Rot64(h0, 5), h0 += h1, h2 ^= h0;
    h1 = Rot64(h1, 36), h1 += h2, h3 ^= h1;
}

inline void ShortEnd(std::uint64_t& h0, std::uint64_t& h1, std::uint64_t& h2, std::uint64_t& h3)
{
    h3 ^= h2, h2 = Rot64(h2, 15), h3 += h2;
    h0 ^= h3, h3 = Rot64(h3, 52), h0 += h3;
    h1 ^= h0, h0 = Rot64(h0, 26), h1 += h0;
    h2 ^= h1, h1 = Rot64(h1, 51), h2 += h1;
    h3 ^= h2, h2 = Rot64(h2, 28), h3 += h2;
    h0 ^= h3, h3 = Rot64(h3, 9), h0 += h3;
    h1 ^= h0, h0 = Rot64(h0, 47), h1 += h0;
    h2 ^= h1, h1 = Rot64(h1, 54), h2 += h1;
    h3 ^= h2, h2 = Rot64(h2, 32), h3 += h2;
    h0 ^= h3, h3 = Rot64(h3, 25), h0 += h3;
    h1 ^= h0, h0 = Rot64(h0, 63), h1 += h0;
}

// Messages below 192 bytes: four state words, 32 bytes per round.
void ShortHash(const std::uint8_t* p, size_t length, std::uint64_t* hash1, std::uint64_t* hash2)
{
    size_t remainder = length % 32;
    std::uint64_t a = *hash1;
    std::uint64_t b = *hash2;
    std::uint64_t c = kSpookyConstant;
    std::uint64_t d = kSpookyConstant;

    if (length > 15)
    {
        const std::uint8_t* end = p + (length / 32) * 32;
        for (; p < end; p += 32)
        {
            c += Load64(p);
            d += Load64(p + 8);
            ShortMix(a, b, c, d);
            a += Load64(p + 16);
            b += Load64(p + 24);
        }
        if (remainder >= 16)
        {
            c += Load64(p);
            d += Load64(p + 8);
            ShortMix(a, b, c, d);
            p += 16;
            remainder -= 16;
        }
    }

    // The last 0 to 15 bytes, and the length in the top byte of d.
    d += static_cast<std::uint64_t>(length) << 56;
    switch (remainder)
    {
    case 15:
        d += static_cast<std::uint64_t>(p[14]) << 48;
        [[fallthrough]];
    case 14:
        d += static_cast<std::uint64_t>(p[13]) << 40;
        [[fallthrough]];
    case 13:
        d += static_cast<std::uint64_t>(p[12]) << 32;
        [[fallthrough]];
    case 12:
        d += Load32(p + 8);
        c += Load64(p);
        break;
    case 11:
        d += static_cast<std::uint64_t>(p[10]) << 16;
        [[fallthrough]];
    case 10:
        d += static_cast<std::uint64_t>(p[9]) << 8;
        [[fallthrough]];
    case 9:
        d += static_cast<std::uint64_t>(p[8]);
        [[fallthrough]];
    case 8:
        c += Load64(p);
        break;
    case 7:
        c += static_cast<std::uint64_t>(p[6]) << 48;
        [[fallthrough]];
    case 6:
        c += static_cast<std::uint64_t>(p[5]) << 40;
        [[fallthrough]];
    case 5:
        c += static_cast<std::uint64_t>(p[4]) << 32;
        [[fallthrough]];
    case 4:
        c += Load32(p);
        break;
    case 3:
        c += static_cast<std::uint64_t>(p[2]) << 16;
        [[fallthrough]];
    case 2:
        c += static_cast<std::uint64_t>(p[1]) << 8;
        [[fallthrough]];
    case 1:
        c += static_cast<std::uint64_t>(p[0]);
        break;
    case 0:
        c += kSpookyConstant;
        d += kSpookyConstant;
        break;
    }
    ShortEnd(a, b, c, d);
    *hash1 = a;
    *hash2 = b;
}

void SeedState(std::uint64_t* h, std::uint64_t seed1, std::uint64_t seed2)
{
    for (int i = 0; i < 12; i += 3)
    {
        h[i] = seed1;
        h[i + 1] = seed2;
        h[i + 2] = kSpookyConstant;
    }
}

// The final partial block: zero-padded, its last byte the count of real bytes in it.
void EndWithTail(const std::uint8_t* tail, size_t remainder, std::uint64_t* h)
{
    std::uint8_t block[SpookyHash::kBlockSize];
    std::memcpy(block, tail, remainder);
    std::memset(block + remainder, 0, sizeof(block) - remainder);
    block[sizeof(block) - 1] = static_cast<std::uint8_t>(remainder);
    End(block, h);
}
} // namespace

void SpookyHash128(const void* message, size_t length, std::uint64_t* hash1, std::uint64_t* hash2)
{
    const auto* p = static_cast<const std::uint8_t*>(message);
    if (length < SpookyHash::kBufferSize)
    {
        ShortHash(p, length, hash1, hash2);
        return;
    }

    std::uint64_t h[12];
    SeedState(h, *hash1, *hash2);
    const size_t wholeBlocks = length / SpookyHash::kBlockSize;
    for (size_t i = 0; i < wholeBlocks; ++i, p += SpookyHash::kBlockSize)
        Mix(p, h);
    EndWithTail(p, length - wholeBlocks * SpookyHash::kBlockSize, h);
    *hash1 = h[0];
    *hash2 = h[1];
}

void SpookyHash::Init(std::uint64_t seed1, std::uint64_t seed2)
{
    m_Length = 0;
    m_Remainder = 0;
    m_State[0] = seed1;
    m_State[1] = seed2;
}

void SpookyHash::Update(const void* message, size_t length)
{
    const auto* p = static_cast<const std::uint8_t*>(message);
    auto* buffer = reinterpret_cast<std::uint8_t*>(m_Data);
    const size_t newLength = length + m_Remainder;
    if (newLength < kBufferSize)
    {
        if (length != 0)
            std::memcpy(buffer + m_Remainder, p, length);
        m_Length += length;
        m_Remainder = static_cast<std::uint8_t>(newLength);
        return;
    }

    std::uint64_t h[12];
    if (m_Length < kBufferSize)
        SeedState(h, m_State[0], m_State[1]);
    else
        std::memcpy(h, m_State, sizeof(h));
    m_Length += length;

    // Complete the buffered 192 bytes first.
    if (m_Remainder != 0)
    {
        const size_t prefix = kBufferSize - m_Remainder;
        std::memcpy(buffer + m_Remainder, p, prefix);
        Mix(buffer, h);
        Mix(buffer + kBlockSize, h);
        p += prefix;
        length -= prefix;
    }

    const size_t wholeBlocks = length / kBlockSize;
    for (size_t i = 0; i < wholeBlocks; ++i, p += kBlockSize)
        Mix(p, h);
    const size_t remainder = length - wholeBlocks * kBlockSize;
    m_Remainder = static_cast<std::uint8_t>(remainder);
    if (remainder != 0)
        std::memcpy(buffer, p, remainder);
    std::memcpy(m_State, h, sizeof(h));
}

void SpookyHash::Final(std::uint64_t* hash1, std::uint64_t* hash2) const
{
    const auto* buffer = reinterpret_cast<const std::uint8_t*>(m_Data);
    if (m_Length < kBufferSize)
    {
        *hash1 = m_State[0];
        *hash2 = m_State[1];
        ShortHash(buffer, m_Length, hash1, hash2);
        return;
    }

    std::uint64_t h[12];
    std::memcpy(h, m_State, sizeof(h));
    size_t remainder = m_Remainder;
    if (remainder >= kBlockSize)
    {
        Mix(buffer, h);
        buffer += kBlockSize;
        remainder -= kBlockSize;
    }
    EndWithTail(buffer, remainder, h);
    *hash1 = h[0];
    *hash2 = h[1];
}
