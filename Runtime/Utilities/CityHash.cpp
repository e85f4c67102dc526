#include "Runtime/Utilities/CityHash.h"

#include <cstring>
#include <utility>

namespace
{
constexpr std::uint64_t k0 = 0xc3a5c85c97cb3127ull;
constexpr std::uint64_t k1 = 0xb492b66fbe98f273ull;
constexpr std::uint64_t k2 = 0x9ae16a3b2f90404full;
constexpr std::uint64_t kMul = 0x9ddfea08eb382d69ull;
constexpr std::uint32_t c1 = 0xcc9e2d51u;
constexpr std::uint32_t c2 = 0x1b873593u;

inline std::uint64_t Fetch64(const char* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline std::uint32_t Fetch32(const char* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline std::uint64_t Rotate(std::uint64_t v, int shift)
{
    return shift == 0 ? v : ((v >> shift) | (v << (64 - shift)));
}
inline std::uint32_t Rotate32(std::uint32_t v, int shift)
{
    return shift == 0 ? v : ((v >> shift) | (v << (32 - shift)));
}
inline std::uint64_t ShiftMix(std::uint64_t v)
{
    return v ^ (v >> 47);
}

inline std::uint64_t HashLen16(std::uint64_t u, std::uint64_t v, std::uint64_t mul)
{
    std::uint64_t a = (u ^ v) * mul;
    a ^= a >> 47;
    std::uint64_t b = (v ^ a) * mul;
    b ^= b >> 47;
    return b * mul;
}
inline std::uint64_t HashLen16(std::uint64_t u, std::uint64_t v)
{
    return HashLen16(u, v, kMul);
}

// Murmur3's 32-bit finaliser.
inline std::uint32_t FMix(std::uint32_t h)
{
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

inline std::uint32_t Mur(std::uint32_t a, std::uint32_t h)
{
    a *= c1;
    a = Rotate32(a, 17);
    a *= c2;
    h ^= a;
    h = Rotate32(h, 19);
    return h * 5 + 0xe6546b64u;
}

std::uint32_t Hash32Len0to4(const char* s, size_t len)
{
    std::uint32_t b = 0;
    std::uint32_t c = 9;
    for (size_t i = 0; i < len; ++i)
    {
        const signed char v = static_cast<signed char>(s[i]);
        b = b * c1 + static_cast<std::uint32_t>(v);
        c ^= b;
    }
    return FMix(Mur(b, Mur(static_cast<std::uint32_t>(len), c)));
}

std::uint32_t Hash32Len5to12(const char* s, size_t len)
{
    std::uint32_t a = static_cast<std::uint32_t>(len);
    std::uint32_t b = a * 5;
    std::uint32_t c = 9;
    const std::uint32_t d = b;
    a += Fetch32(s);
    b += Fetch32(s + len - 4);
    c += Fetch32(s + ((len >> 1) & 4));
    return FMix(Mur(c, Mur(b, Mur(a, d))));
}

std::uint32_t Hash32Len13to24(const char* s, size_t len)
{
    const std::uint32_t a = Fetch32(s - 4 + (len >> 1));
    const std::uint32_t b = Fetch32(s + 4);
    const std::uint32_t c = Fetch32(s + len - 8);
    const std::uint32_t d = Fetch32(s + (len >> 1));
    const std::uint32_t e = Fetch32(s);
    const std::uint32_t f = Fetch32(s + len - 4);
    const std::uint32_t h = static_cast<std::uint32_t>(len);
    return FMix(Mur(f, Mur(e, Mur(d, Mur(c, Mur(b, Mur(a, h)))))));
}

inline std::uint32_t Scramble32(std::uint32_t v)
{
    return Rotate32(v * c1, 17) * c2;
}
inline std::uint32_t Step32(std::uint32_t h, int shift)
{
    return Rotate32(h, shift) * 5 + 0xe6546b64u;
}

std::uint64_t HashLen0to16(const char* s, size_t len)
{
    if (len >= 8)
    {
        const std::uint64_t mul = k2 + len * 2;
        const std::uint64_t a = Fetch64(s) + k2;
        const std::uint64_t b = Fetch64(s + len - 8);
        const std::uint64_t c = Rotate(b, 37) * mul + a;
        const std::uint64_t d = (Rotate(a, 25) + b) * mul;
        return HashLen16(c, d, mul);
    }
    if (len >= 4)
    {
        const std::uint64_t mul = k2 + len * 2;
        const std::uint64_t a = Fetch32(s);
        return HashLen16(len + (a << 3), Fetch32(s + len - 4), mul);
    }
    if (len > 0)
    {
        const std::uint8_t a = static_cast<std::uint8_t>(s[0]);
        const std::uint8_t b = static_cast<std::uint8_t>(s[len >> 1]);
        const std::uint8_t c = static_cast<std::uint8_t>(s[len - 1]);
        const std::uint32_t y = static_cast<std::uint32_t>(a) + (static_cast<std::uint32_t>(b) << 8);
        const std::uint32_t z = static_cast<std::uint32_t>(len) + (static_cast<std::uint32_t>(c) << 2);
        return ShiftMix(y * k2 ^ z * k0) * k2;
    }
    return k2;
}

std::uint64_t HashLen17to32(const char* s, size_t len)
{
    const std::uint64_t mul = k2 + len * 2;
    const std::uint64_t a = Fetch64(s) * k1;
    const std::uint64_t b = Fetch64(s + 8);
    const std::uint64_t c = Fetch64(s + len - 8) * mul;
    const std::uint64_t d = Fetch64(s + len - 16) * k2;
    return HashLen16(Rotate(a + b, 43) + Rotate(c, 30) + d, a + Rotate(b + k2, 18) + c, mul);
}

std::uint64_t HashLen33to64(const char* s, size_t len)
{
    const std::uint64_t mul = k2 + len * 2;
    std::uint64_t a = Fetch64(s) * k2;
    std::uint64_t b = Fetch64(s + 8);
    const std::uint64_t c = Fetch64(s + len - 24);
    const std::uint64_t d = Fetch64(s + len - 32);
    const std::uint64_t e = Fetch64(s + 16) * k2;
    const std::uint64_t f = Fetch64(s + 24) * 9;
    const std::uint64_t g = Fetch64(s + len - 8);
    const std::uint64_t h = Fetch64(s + len - 16) * mul;
    const std::uint64_t u = Rotate(a + g, 43) + (Rotate(b, 30) + c) * 9;
    const std::uint64_t v = ((a + g) ^ d) + f + 1;
    const std::uint64_t w = __builtin_bswap64((u + v) * mul) + h;
    const std::uint64_t x = Rotate(e + f, 42) + c;
    const std::uint64_t y = (__builtin_bswap64((v + w) * mul) + g) * mul;
    const std::uint64_t z = e + f + c;
    a = __builtin_bswap64((x + z) * mul + y) + b;
    b = ShiftMix((z + a) * mul + d + h) * mul;
    return b + x;
}

struct Pair64
{
    std::uint64_t first;
    std::uint64_t second;
};

inline Pair64 WeakHashLen32WithSeeds(std::uint64_t w, std::uint64_t x, std::uint64_t y, std::uint64_t z,
                                     std::uint64_t a, std::uint64_t b)
{
    a += w;
    b = Rotate(b + a + z, 21);
    const std::uint64_t c = a;
    a += x;
    a += y;
    b += Rotate(a, 44);
    return {a + z, b + c};
}
inline Pair64 WeakHashLen32WithSeeds(const char* s, std::uint64_t a, std::uint64_t b)
{
    return WeakHashLen32WithSeeds(Fetch64(s), Fetch64(s + 8), Fetch64(s + 16), Fetch64(s + 24), a, b);
}

// One 64-byte round shared by the long paths of CityHash64 and CityHash128.
inline void Round64(const char* s, std::uint64_t& x, std::uint64_t& y, std::uint64_t& z, Pair64& v, Pair64& w)
{
    x = Rotate(x + y + v.first + Fetch64(s + 8), 37) * k1;
    y = Rotate(y + v.second + Fetch64(s + 48), 42) * k1;
    x ^= w.second;
    y += v.first + Fetch64(s + 40);
    z = Rotate(z + w.first, 33) * k1;
    v = WeakHashLen32WithSeeds(s, v.second * k1, x + w.first);
    w = WeakHashLen32WithSeeds(s + 32, z + w.second, y + Fetch64(s + 16));
    std::swap(z, x);
}

// CityHash128 of inputs below 128 bytes.
CityHashUInt128 CityMurmur(const char* s, size_t len, CityHashUInt128 seed)
{
    std::uint64_t a = seed.low;
    std::uint64_t b = seed.high;
    std::uint64_t c = 0;
    std::uint64_t d = 0;
    if (len <= 16)
    {
        a = ShiftMix(a * k1) * k1;
        c = b * k1 + HashLen0to16(s, len);
        d = ShiftMix(a + (len >= 8 ? Fetch64(s) : c));
    }
    else
    {
        c = HashLen16(Fetch64(s + len - 8) + k1, a);
        d = HashLen16(b + len, c + Fetch64(s + len - 16));
        a += d;
        // Sixteen bytes per step while more than 16 remain, as in the signed count of the original.
        size_t remaining = len - 16;
        for (;;)
        {
            a ^= ShiftMix(Fetch64(s) * k1) * k1;
            a *= k1;
            b ^= a;
            c ^= ShiftMix(Fetch64(s + 8) * k1) * k1;
            c *= k1;
            d ^= c;
            s += 16;
            if (remaining <= 16)
                break;
            remaining -= 16;
        }
    }
    a = HashLen16(a, c);
    b = HashLen16(d, b);
    return {a ^ b, HashLen16(b, a)};
}
} // namespace

std::uint32_t CityHash32(const char* s, size_t len)
{
    if (len <= 24)
    {
        if (len <= 12)
            return len <= 4 ? Hash32Len0to4(s, len) : Hash32Len5to12(s, len);
        return Hash32Len13to24(s, len);
    }

    std::uint32_t h = static_cast<std::uint32_t>(len);
    std::uint32_t g = c1 * h;
    std::uint32_t f = g;
    const std::uint32_t a0 = Scramble32(Fetch32(s + len - 4));
    const std::uint32_t a1 = Scramble32(Fetch32(s + len - 8));
    const std::uint32_t a2 = Scramble32(Fetch32(s + len - 16));
    const std::uint32_t a3 = Scramble32(Fetch32(s + len - 12));
    const std::uint32_t a4 = Scramble32(Fetch32(s + len - 20));
    h = Step32(h ^ a0, 19);
    h = Step32(h ^ a2, 19);
    g = Step32(g ^ a1, 19);
    g = Step32(g ^ a3, 19);
    f = Step32(f + a4, 19);

    size_t iterations = (len - 1) / 20;
    do
    {
        const std::uint32_t b0 = Scramble32(Fetch32(s));
        const std::uint32_t b1 = Fetch32(s + 4);
        const std::uint32_t b2 = Scramble32(Fetch32(s + 8));
        const std::uint32_t b3 = Scramble32(Fetch32(s + 12));
        const std::uint32_t b4 = Fetch32(s + 16);
        h = Step32(h ^ b0, 18);
        f = Rotate32(f + b1, 19) * c1;
        g = Step32(g + b2, 18);
        h = Step32(h ^ (b3 + b1), 19);
        g ^= b4;
        g = __builtin_bswap32(g) * 5;
        h += b4 * 5;
        h = __builtin_bswap32(h);
        f += b0;
        // Rotate the roles of the three accumulators: f takes g, h takes f, g takes h.
        const std::uint32_t oldF = f;
        f = g;
        g = h;
        h = oldF;
        s += 20;
    } while (--iterations != 0);

    g = Rotate32(g, 11) * c1;
    g = Rotate32(g, 17) * c1;
    f = Rotate32(f, 11) * c1;
    f = Rotate32(f, 17) * c1;
    h = Step32(h + g, 19);
    h = Rotate32(h, 17) * c1;
    h = Step32(h + f, 19);
    h = Rotate32(h, 17) * c1;
    return h;
}

std::uint64_t CityHash64(const char* s, size_t len)
{
    if (len <= 32)
        return len <= 16 ? HashLen0to16(s, len) : HashLen17to32(s, len);
    if (len <= 64)
        return HashLen33to64(s, len);

    // Over 64 bytes: the last 64 seed the state, then 64-byte chunks from the start.
    std::uint64_t x = Fetch64(s + len - 40);
    std::uint64_t y = Fetch64(s + len - 16) + Fetch64(s + len - 56);
    std::uint64_t z = HashLen16(Fetch64(s + len - 48) + len, Fetch64(s + len - 24));
    Pair64 v = WeakHashLen32WithSeeds(s + len - 64, len, z);
    Pair64 w = WeakHashLen32WithSeeds(s + len - 32, y + k1, x);
    x = x * k1 + Fetch64(s);

    size_t remaining = (len - 1) & ~static_cast<size_t>(63);
    do
    {
        Round64(s, x, y, z, v, w);
        s += 64;
        remaining -= 64;
    } while (remaining != 0);
    return HashLen16(HashLen16(v.first, w.first) + ShiftMix(y) * k1 + z, HashLen16(v.second, w.second) + x);
}

std::uint64_t CityHash64WithSeed(const char* data, size_t length, std::uint64_t seed)
{
    return CityHash64WithSeeds(data, length, k2, seed);
}

std::uint64_t CityHash64WithSeeds(const char* data, size_t length, std::uint64_t seed0, std::uint64_t seed1)
{
    return HashLen16(CityHash64(data, length) - seed0, seed1);
}

CityHashUInt128 CityHash128WithSeed(const char* s, size_t len, CityHashUInt128 seed)
{
    if (len < 128)
        return CityMurmur(s, len, seed);

    std::uint64_t x = seed.low;
    std::uint64_t y = seed.high;
    std::uint64_t z = len * k1;
    Pair64 v;
    Pair64 w;
    v.first = Rotate(y ^ k1, 49) * k1 + Fetch64(s);
    v.second = Rotate(v.first, 42) * k1 + Fetch64(s + 8);
    w.first = Rotate(y + z, 35) * k1 + x;
    w.second = Rotate(x + Fetch64(s + 88), 53) * k1;

    do
    {
        Round64(s, x, y, z, v, w);
        s += 64;
        Round64(s, x, y, z, v, w);
        s += 64;
        len -= 128;
    } while (len >= 128);

    x += Rotate(v.first + z, 49) * k0;
    y = y * k0 + Rotate(w.second, 37);
    z = z * k0 + Rotate(w.first, 27);
    w.first *= 9;
    v.first *= k0;
    // Up to 127 bytes are left; take them 32 at a time from the end backwards.
    for (size_t tailDone = 0; tailDone < len;)
    {
        tailDone += 32;
        y = Rotate(x + y, 42) * k0 + v.second;
        w.first += Fetch64(s + len - tailDone + 16);
        x = x * k0 + w.first;
        z += w.second + Fetch64(s + len - tailDone);
        w.second += v.first;
        v = WeakHashLen32WithSeeds(s + len - tailDone, v.first + z, v.second);
        v.first *= k0;
    }
    x = HashLen16(x, v.first);
    y = HashLen16(y + z, w.first);
    return {HashLen16(x + v.second, w.second) + y, HashLen16(x + w.second, y + v.second)};
}

CityHashUInt128 CityHash128(const char* s, size_t len)
{
    if (len >= 16)
        return CityHash128WithSeed(s + 16, len - 16, {Fetch64(s), Fetch64(s + 8) + k0});
    return CityHash128WithSeed(s, len, {k0, k1});
}
