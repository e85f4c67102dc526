#pragma once
// CityHash version 1.1: fast non-cryptographic 32-, 64- and 128-bit string hashes (64-bit keys of
// the particle collision cache, crash reports and pipeline caches). Pure functions on any thread;
// inputs are read with unaligned little-endian loads and never copied.

#include <cstddef>
#include <cstdint>

// A 128-bit seed or result: low word first.
struct CityHashUInt128
{
    std::uint64_t low;
    std::uint64_t high;
};

std::uint32_t CityHash32(const char* data, size_t length);
std::uint64_t CityHash64(const char* data, size_t length);
// Both fold the seeds into CityHash64 of the data.
std::uint64_t CityHash64WithSeed(const char* data, size_t length, std::uint64_t seed);
std::uint64_t CityHash64WithSeeds(const char* data, size_t length, std::uint64_t seed0, std::uint64_t seed1);
CityHashUInt128 CityHash128(const char* data, size_t length);
CityHashUInt128 CityHash128WithSeed(const char* data, size_t length, CityHashUInt128 seed);
