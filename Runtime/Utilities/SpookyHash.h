#pragma once
// SpookyHash V2, the 128-bit non-cryptographic hash behind every Hash128. SpookyHash128 hashes a
// whole message; the SpookyHash state object takes a message in pieces (Init, Update any number of
// times, Final) and gives the same two words as one SpookyHash128 call over the pieces joined.
// Pure functions; a state object belongs to one thread at a time.

#include <cstddef>
#include <cstdint>

// On entry *hash1 and *hash2 are the seeds; on return they hold the two halves of the hash.
// Hashing a record field by field (the same two words passed as seeds and output on every call)
// depends on the field boundaries: it is not the hash of the concatenated bytes.
void SpookyHash128(const void* message, size_t length, std::uint64_t* hash1, std::uint64_t* hash2);

class SpookyHash
{
public:
    static constexpr size_t kStateWords = 12;
    static constexpr size_t kBlockSize = kStateWords * 8; // 96 bytes
    static constexpr size_t kBufferSize = 2 * kBlockSize; // messages below this take the short path

    void Init(std::uint64_t seed1, std::uint64_t seed2);
    void Update(const void* message, size_t length);
    // Reads the state without changing it, so Final may be called again after more Updates.
    void Final(std::uint64_t* hash1, std::uint64_t* hash2) const;

private:
    std::uint64_t m_Data[2 * kStateWords]; // unconsumed input, up to kBufferSize bytes
    std::uint64_t m_State[kStateWords];
    size_t m_Length;          // total bytes seen
    std::uint8_t m_Remainder; // bytes buffered in m_Data
};
