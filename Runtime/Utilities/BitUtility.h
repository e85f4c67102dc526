#pragma once
// Plain bit arrays (u32 words, no header; bit i is bit i % 32 of word i / 32, least significant
// first; the owner keeps the bit count), records appended to arrays of 32-bit words, a white-space
// test for single bytes, and the memory manager's allocated total. Pure helpers over caller
// memory: the owners synchronise.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/DynamicArray.h"

std::uint32_t BitArrayWordCount(std::uint32_t bitCount);
// BitArrayWordCount(bitCount) zeroed words (16-byte aligned, under label); null when refused.
std::uint32_t* BitArrayAllocate(std::uint32_t bitCount, MemLabelIdentifier label);
// Frees *bits under label and sets it to null.
void BitArrayFree(std::uint32_t** bits, MemLabelIdentifier label);

// Whole-word helpers: the unused high bits of the last word take part.
void BitArrayClearAll(std::uint32_t* bits, std::uint32_t bitCount);
void BitArrayCopy(const std::uint32_t* source, std::uint32_t bitCount, std::uint32_t* destination);
// Clears in bits every bit set in removed.
void BitArraySubtract(const std::uint32_t* removed, std::uint32_t bitCount, std::uint32_t* bits);

inline bool BitArrayTest(const std::uint32_t* bits, std::uint32_t index)
{
    return (bits[index >> 5] >> (index & 31)) & 1u;
}
inline void BitArraySet(std::uint32_t* bits, std::uint32_t index, bool value)
{
    const std::uint32_t mask = 1u << (index & 31);
    bits[index >> 5] = value ? (bits[index >> 5] | mask) : (bits[index >> 5] & ~mask);
}

// Sets or clears the bits first to first + count - 1.
void BitArraySetRange(std::uint32_t* bits, std::uint32_t first, std::uint32_t count, bool value);
// Copies count bits from sourceFirst on to destinationFirst on of another array; returns destination.
std::uint32_t* BitArrayCopyRange(const std::uint32_t* source, std::uint32_t sourceFirst, std::uint32_t count,
                                 std::uint32_t* destination, std::uint32_t destinationFirst);
// Moves count bits within one array from position from to position to; the ranges may overlap.
void BitArrayMoveRange(std::uint32_t* bits, std::uint32_t from, std::uint32_t count, std::uint32_t to);

// Appends the text's bytes, its terminating 0 and zero padding to a whole word: length / 4 + 1 words.
void AppendPackedString(dynamic_array<std::int32_t>& words, const char* text);
// Appends count values (nothing for count <= 0).
void AppendInts(dynamic_array<std::int32_t>& words, const std::int32_t* values, std::int32_t count);
// Copies count words from *cursor to out and advances *cursor past them (nothing for count <= 0).
void ReadInts(const std::int32_t** cursor, std::int32_t* out, std::int32_t count);

// False for the blank and for 0x09 to 0x0D; true for every other byte.
bool IsNotWhiteSpace(char c);

std::uint64_t GetTotalAllocatedMemorySize();
