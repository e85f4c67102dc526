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

// The long-message state lives in twelve locals so that the compiler keeps it in registers: held
// in an array behind a pointer it would be reloaded around every input load, since the input is
// read through a byte pointer that may alias it.
struct Words
{
    std::uint64_t h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11;
};

inline Words LoadWords(const std::uint64_t* s)
{
    return {s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[10], s[11]};
}

inline void StoreWords(const Words& w, std::uint64_t* s)
{
    const std::uint64_t words[12] = {w.h0, w.h1, w.h2, w.h3, w.h4,  w.h5,
                                     w.h6, w.h7, w.h8, w.h9, w.h10, w.h11};
    std::memcpy(s, words, sizeof(words));
}

// One 96-byte block into the twelve state words.
inline void Mix(const std::uint8_t* block, Words& w)
{
    std::uint64_t h0 = w.h0, h1 = w.h1, h2 = w.h2, h3 = w.h3, h4 = w.h4, h5 = w.h5;
    std::uint64_t h6 = w.h6, h7 = w.h7, h8 = w.h8, h9 = w.h9, h10 = w.h10, h11 = w.h11;
    // clang-format off
    h0  += Load64(block + 0);  h2  ^= h10; h11 ^= h0;  h0  = Rot64(h0, 11);  h11 += h1;
    h1  += Load64(block + 8);  h3  ^= h11; h0  ^= h1;  h1  = Rot64(h1, 32);  h0  += h2;
    h2  += Load64(block + 16); h4  ^= h0;  h1  ^= h2;  h2  = Rot64(h2, 43);  h1  += h3;
    h3  += Load64(block + 24); h5  ^= h1;  h2  ^= h3;  h3  = Rot64(h3, 31);  h2  += h4;
    h4  += Load64(block + 32); h6  ^= h2;  h3  ^= h4;  h4  = Rot64(h4, 17);  h3  += h5;
    h5  += Load64(block + 40); h7  ^= h3;  h4  ^= h5;  h5  = Rot64(h5, 28);  h4  += h6;
    h6  += Load64(block + 48); h8  ^= h4;  h5  ^= h6;  h6  = Rot64(h6, 39);  h5  += h7;
    h7  += Load64(block + 56); h9  ^= h5;  h6  ^= h7;  h7  = Rot64(h7, 57);  h6  += h8;
    h8  += Load64(block + 64); h10 ^= h6;  h7  ^= h8;  h8  = Rot64(h8, 55);  h7  += h9;
    h9  += Load64(block + 72); h11 ^= h7;  h8  ^= h9;  h9  = Rot64(h9, 54);  h8  += h10;
    h10 += Load64(block + 80); h0  ^= h8;  h9  ^= h10; h10 = Rot64(h10, 22); h9  += h11;
    h11 += Load64(block + 88); h1  ^= h9;  h10 ^= h11; h11 = Rot64(h11, 46); h10 += h0;
    // clang-format on
    w = {h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11};
}

// Whole blocks from p on, the state kept in locals across them.
inline void MixBlocks(const std::uint8_t* p, size_t blocks, Words& w)
{
    Words local = w;
    for (; blocks != 0; --blocks, p += 96)
        Mix(p, local);
    w = local;
}

inline void EndPartial(Words& w)
{
    std::uint64_t h0 = w.h0, h1 = w.h1, h2 = w.h2, h3 = w.h3, h4 = w.h4, h5 = w.h5;
    std::uint64_t h6 = w.h6, h7 = w.h7, h8 = w.h8, h9 = w.h9, h10 = w.h10, h11 = w.h11;
    // clang-format off
    h11 += h1;  h2  ^= h11; h1  = Rot64(h1, 44);
    h0  += h2;  h3  ^= h0;  h2  = Rot64(h2, 15);
    h1  += h3;  h4  ^= h1;  h3  = Rot64(h3, 34);
    h2  += h4;  h5  ^= h2;  h4  = Rot64(h4, 21);
    h3  += h5;  h6  ^= h3;  h5  = Rot64(h5, 38);
    h4  += h6;  h7  ^= h4;  h6  = Rot64(h6, 33);
    h5  += h7;  h8  ^= h5;  h7  = Rot64(h7, 10);
    h6  += h8;  h9  ^= h6;  h8  = Rot64(h8, 13);
    h7  += h9;  h10 ^= h7;  h9  = Rot64(h9, 38);
    h8  += h10; h11 ^= h8;  h10 = Rot64(h10, 53);
    h9  += h11; h0  ^= h9;  h11 = Rot64(h11, 42);
    h10 += h0;  h1  ^= h10; h0  = Rot64(h0, 54);
    // clang-format on
    w = {h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11};
}

inline void End(const std::uint8_t* block, Words& w)
{
    w.h0 += Load64(block + 0);
    w.h1 += Load64(block + 8);
    w.h2 += Load64(block + 16);
    w.h3 += Load64(block + 24);
    w.h4 += Load64(block + 32);
    w.h5 += Load64(block + 40);
    w.h6 += Load64(block + 48);
    w.h7 += Load64(block + 56);
    w.h8 += Load64(block + 64);
    w.h9 += Load64(block + 72);
    w.h10 += Load64(block + 80);
    w.h11 += Load64(block + 88);
    EndPartial(w);
    EndPartial(w);
    EndPartial(w);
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

inline Words SeedWords(std::uint64_t seed1, std::uint64_t seed2)
{
    const std::uint64_t c = kSpookyConstant;
    return {seed1, seed2, c, seed1, seed2, c, seed1, seed2, c, seed1, seed2, c};
}

// The final partial block: zero-padded, its last byte the count of real bytes in it.
void EndWithTail(const std::uint8_t* tail, size_t remainder, Words& w)
{
    std::uint8_t block[SpookyHash::kBlockSize];
    std::memcpy(block, tail, remainder);
    std::memset(block + remainder, 0, sizeof(block) - remainder);
    block[sizeof(block) - 1] = static_cast<std::uint8_t>(remainder);
    End(block, w);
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

    Words w = SeedWords(*hash1, *hash2);
    const size_t wholeBlocks = length / SpookyHash::kBlockSize;
    MixBlocks(p, wholeBlocks, w);
    p += wholeBlocks * SpookyHash::kBlockSize;
    EndWithTail(p, length - wholeBlocks * SpookyHash::kBlockSize, w);
    *hash1 = w.h0;
    *hash2 = w.h1;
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

    Words w = m_Length < kBufferSize ? SeedWords(m_State[0], m_State[1]) : LoadWords(m_State);
    m_Length += length;

    // Complete the buffered 192 bytes first.
    if (m_Remainder != 0)
    {
        const size_t prefix = kBufferSize - m_Remainder;
        std::memcpy(buffer + m_Remainder, p, prefix);
        MixBlocks(buffer, 2, w);
        p += prefix;
        length -= prefix;
    }

    const size_t wholeBlocks = length / kBlockSize;
    MixBlocks(p, wholeBlocks, w);
    p += wholeBlocks * kBlockSize;
    const size_t remainder = length - wholeBlocks * kBlockSize;
    m_Remainder = static_cast<std::uint8_t>(remainder);
    if (remainder != 0)
        std::memcpy(buffer, p, remainder);
    StoreWords(w, m_State);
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

    Words w = LoadWords(m_State);
    size_t remainder = m_Remainder;
    if (remainder >= kBlockSize)
    {
        MixBlocks(buffer, 1, w);
        buffer += kBlockSize;
        remainder -= kBlockSize;
    }
    EndWithTail(buffer, remainder, w);
    *hash1 = w.h0;
    *hash2 = w.h1;
}
