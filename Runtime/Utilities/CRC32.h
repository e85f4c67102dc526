#pragma once
// Standard reflected CRC-32 (IEEE 802.3, the value zlib's crc32 gives): CRC32Begin, any number of
// CRC32Feed calls over consecutive pieces, then CRC32Finish. Pure functions, safe on any thread.

#include <cstddef>
#include <cstdint>

inline std::uint32_t CRC32Begin()
{
    return 0xFFFFFFFFu;
}
// Table-driven update without inversion; a length of 0 returns crc unchanged.
std::uint32_t CRC32Feed(std::uint32_t crc, const void* data, size_t length);
inline std::uint32_t CRC32Finish(std::uint32_t crc)
{
    return ~crc;
}

// The CRC-32 of the bytes before the terminator; 0 for a null pointer (and for the empty text).
std::uint32_t ComputeCRC32OfString(const char* text);
