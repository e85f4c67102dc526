#pragma once
// Lookup of the common names that every type tree shares. The names are the fixed block of the
// constant-string table (Runtime/Core/ConstantString.h); type trees store them as an offset into
// that block with bit 31 set, and files carry those offsets, so the block's layout is part of the
// file format.

#include <cstdint>

#include "Runtime/Core/ConstantString.h"

// Bit 31 of a stored name offset: the offset addresses the common block.
constexpr std::uint32_t kCommonStringOffsetBit = 0x80000000u;

// The copy of text inside the common block, or null when text is not a common name. Null and
// pointers already inside the block come back unchanged. Uses the process's constant-string pool
// when it exists and searches the block otherwise.
const char* FindCommonString(const char* text);
