#pragma once
// Hash128: a 128-bit hash value (computed by SpookyHash128), with its 32-digit text form, the
// parser of that text and the 32-bit fold used to pick hash-map buckets. The 16 bytes are in
// memory order: byte 0 is the lowest byte of the first 64-bit half and of the first 32-bit word.
// Value type; the functions are pure and safe on any thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/String.h"

struct Hash128
{
    // Two 64-bit halves, the first and second words SpookyHash128 writes.
    std::uint64_t u64[2];

    Hash128() : u64{0, 0} {}
    // Copies the first min(size, 16) bytes and zeroes the rest.
    Hash128(const void* bytes, size_t size);

    std::uint8_t GetByte(int i) const { return static_cast<std::uint8_t>(u64[i >> 3] >> (8 * (i & 7))); }
    std::uint32_t GetWord(int i) const { return static_cast<std::uint32_t>(u64[i >> 1] >> (32 * (i & 1))); }

    bool operator==(const Hash128& other) const { return u64[0] == other.u64[0] && u64[1] == other.u64[1]; }
    bool operator!=(const Hash128& other) const { return !(*this == other); }
};

// 32 lower-case hex digits, two per byte from byte 0 to 15, high nibble first (label String).
core::string Hash128ToString(const Hash128& hash);
// The text of the hash whose four 32-bit words are w0 to w3.
core::string Hash128WordsToString(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::uint32_t w3);
// Reads min(length, 32) / 2 bytes; a length below 2 gives the zero hash, an odd last character is
// ignored and any character that is not a hex digit gives the nibble 0. Never fails.
Hash128 StringToHash128(const char* text, size_t length);
Hash128 StringToHash128(const core::string& text);
// The XOR of the four 32-bit words.
std::uint32_t FoldHash128To32(const Hash128& hash);
