#pragma once
// Conversion between UTF-8 and UTF-16 / UTF-32, over caller buffers, engine strings and
// dynamic arrays, and UTF-8 validity tests. Pure functions on any thread; nothing is logged.
//
// Reading UTF-8: an illegal sequence anywhere fails the whole conversion (false, length 0); a
// sequence cut off by the end of the input is dropped and the rest succeeds. UTF-16 gets one unit
// per character, U+FFFD for characters above U+FFFF (no surrogate pairs); UTF-32 keeps every code
// point. Every unit written consumes at least one input byte: an output of byteLength units always
// suffices.
// Writing UTF-8: four bytes per input unit always suffice and the wrappers always succeed; an
// unpaired surrogate or a value above U+10FFFF is written as U+FFFD, so that the output is always
// UTF-8 that the readers accept.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

enum UTFConversionResult : std::int32_t
{
    kUTFConversionOK = 0,
    kUTFSourceExhausted = 1, // the input ends inside a sequence
    kUTFTargetExhausted = 2, // the output is full
    kUTFSourceIllegal = 3,
};

enum UTFConversionFlags : std::int32_t
{
    kUTFStrictConversion = 0,
    kUTFLenientConversion = 1,
};

// True when the 1 to 4 bytes form one well-formed UTF-8 sequence (no overlong forms, surrogates or
// values above U+10FFFF).
bool IsLegalUTF8(const std::uint8_t* bytes, std::int32_t length);
// Structural test of a whole buffer: lead and continuation bytes and no overlong forms; surrogate
// values and four-byte values up to 0x1FFFFF pass. An empty buffer is valid.
bool IsValidUTF8(const std::uint8_t* data, size_t length);

bool ConvertUTF8toUTF16(const char* text, std::int32_t byteLength, std::uint16_t* out,
                        std::int32_t* outLength);
bool ConvertUTF8toUTF16(const char* text, std::int32_t byteLength, dynamic_array<std::uint16_t>& out);
bool ConvertUTF8toUTF16(const core::string& text, dynamic_array<std::uint16_t>& out);
bool ConvertUTF8toUTF32(const char* text, std::int32_t byteLength, std::uint32_t* out,
                        std::int32_t* outLength);
bool ConvertUTF8toUTF32(const core::string& text, dynamic_array<std::uint32_t>& out);

// out must hold 4 * count bytes.
bool ConvertUTF16toUTF8(const std::uint16_t* units, std::int32_t count, char* out, std::int32_t* outLength);
bool ConvertUTF16toUTF8(const std::uint16_t* units, std::int32_t count, core::string& out);
bool ConvertUTF16toUTF8(const dynamic_array<std::uint16_t>& units, core::string& out);
bool ConvertUTF32toUTF8(const std::uint32_t* codePoints, std::int32_t count, char* out,
                        std::int32_t* outLength);
bool ConvertUTF32toUTF8(const dynamic_array<std::uint32_t>& codePoints, core::string& out);

// The UTF-16 to UTF-8 loop behind the wrappers, for callers with a bounded output. Advances
// *source and *target past what was converted. A surrogate pair makes one code point. Lenient
// flags write an unpaired surrogate as U+FFFD; strict flags stop on it with kUTFSourceIllegal and
// *source on that unit. A character that does not fit before targetEnd stops the loop with
// kUTFTargetExhausted, nothing of it written.
UTFConversionResult ConvertUTF16toUTF8Range(const std::uint16_t** source, const std::uint16_t* sourceEnd,
                                            std::uint8_t** target, std::uint8_t* targetEnd,
                                            UTFConversionFlags flags);
