#include "Runtime/Assets/Sha1Digest.h"

#include <cstdint>
#include <cstring>

namespace
{
std::uint32_t RotateLeft(std::uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

void ProcessBlock(std::uint32_t state[5], const std::uint8_t block[64])
{
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = (std::uint32_t(block[4 * i]) << 24) | (std::uint32_t(block[4 * i + 1]) << 16) |
               (std::uint32_t(block[4 * i + 2]) << 8) | std::uint32_t(block[4 * i + 3]);
    for (int i = 16; i < 80; ++i)
        w[i] = RotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; ++i)
    {
        std::uint32_t f, k;
        if (i < 20)
        {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        }
        else if (i < 40)
        {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        }
        else if (i < 60)
        {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        }
        else
        {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        const std::uint32_t next = RotateLeft(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}
} // namespace

core::string Sha1HexString(const void* data, size_t size)
{
    std::uint32_t state[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    const std::uint8_t* bytes = static_cast<const std::uint8_t*>(data);
    size_t offset = 0;
    for (; offset + 64 <= size; offset += 64)
        ProcessBlock(state, bytes + offset);

    // The tail, the 0x80 marker and the big-endian bit length fill one or two last blocks.
    std::uint8_t tail[128] = {};
    const size_t rest = size - offset;
    if (rest != 0)
        std::memcpy(tail, bytes + offset, rest);
    tail[rest] = 0x80;
    const size_t tailLength = rest + 1 + 8 <= 64 ? 64 : 128;
    const std::uint64_t bits = static_cast<std::uint64_t>(size) * 8;
    for (int i = 0; i < 8; ++i)
        tail[tailLength - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    for (size_t block = 0; block < tailLength; block += 64)
        ProcessBlock(state, tail + block);

    static const char kDigits[] = "0123456789abcdef";
    char text[41];
    for (int i = 0; i < 20; ++i)
    {
        const std::uint8_t byte = static_cast<std::uint8_t>(state[i / 4] >> (24 - 8 * (i % 4)));
        text[2 * i] = kDigits[byte >> 4];
        text[2 * i + 1] = kDigits[byte & 15];
    }
    text[40] = '\0';
    return core::string(text);
}
