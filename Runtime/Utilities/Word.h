#pragma once
// Small stateless text utilities used throughout the engine: byte-wise and ASCII case-insensitive
// comparison, prefix and suffix tests, decimal parsing, number text, printf-style formatting into
// engine strings, the "{N}" placeholder formatter, hex text and byte sizes, concatenation.
// Inputs are NUL-terminated unless a length is given; results carry the String label unless noted.
// Case folding touches only 'A' to 'Z'. Every function may be called from any thread.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/String.h"

// Comparison: 0 when equal, else the difference of the first differing bytes as unsigned values.
int StrCmp(const char* a, const char* b);
int StrICmp(const char* a, const char* b);
// StrICmp over at most n characters.
int StrNICmp(const char* a, const char* b, size_t n);

bool BeginsWith(const char* s, const char* prefix);
bool BeginsWithCaseInsensitive(const char* s, const char* prefix);
// False when length < suffixLength; else whether the last suffixLength characters of s are suffix.
bool EndsWith(const char* s, size_t length, const char* suffix, size_t suffixLength);
bool EndsWithCaseInsensitive(const char* s, size_t length, const char* suffix, size_t suffixLength);

// Base-10 parsing. Text that is not a number gives 0; out-of-range text saturates at the limits
// of the result type.
int StringToInt(const char* s);
std::uint32_t StringToUInt32(const char* s);
std::int64_t StringToInt64(const char* s);
std::uint64_t StringToUInt64(const char* s);
// Optional sign, digits, optional '.' and fraction digits; no exponent, no leading spaces.
// Stores the number of characters read in *outLength when it is not null.
float SimpleStringToFloat(const char* s, int* outLength = nullptr);
// An optional leading sign, at most one '.' or ',' in total, digits, and at least one digit.
bool IsStringNumber(const char* s);
bool IsStringNumber(const core::string& s);

core::string IntToString(int value);
core::string UnsignedIntToString(std::uint32_t value);
core::string Int64ToString(std::int64_t value);
core::string UInt64ToString(std::uint64_t value);
core::string DoubleToString(double value);
// "NaN", "-Infinity", "Infinity" outside the finite float range, else format applied to the value.
core::string FloatToString(float value, const char* format);

// printf-style formatting into a new string, cut at 10,239 characters. Never pass outside text as
// the format: use FormatString("%s", text).
core::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
core::string VFormatString(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
// The same with the TempAlloc label, for short-lived text on the calling thread.
core::string FormatTempString(const char* format, ...) __attribute__((format(printf, 1, 2)));
core::string VFormatTempString(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
// What vsnprintf returns for the buffer and size.
int FormatBuffer(char* buffer, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int VFormatBuffer(char* buffer, int size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
// Characters the formatted result needs, without the terminator; -1 when formatting fails.
int GetFormattedLength(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Replaces "{N}" in message by the N-th of up to ten arguments, which end at a null pointer.
// "{{" and "}}" stand for single braces. Without arguments the message is returned unchanged.
core::string FormatWithPlaceholders(const char* message, ...) __attribute__((sentinel));

// Two lower-case hex digits per byte, high nibble first; BytesToHexChars writes no terminator.
void BytesToHexChars(const void* data, size_t length, char* out);
// The value of one hex digit of either case, or -1 for any other character.
int HexDigitValue(char c);
core::string BytesToHexString(const void* data, size_t length);
// Reads 2 * byteCount hex digits (either case) from hex, which holds hexLength characters, into
// out. False when the text is shorter, ends at a NUL, or holds a non-hex character; the bytes
// before that point are written, the rest of out is left alone.
bool HexStringToBytes(const char* hex, size_t hexLength, size_t byteCount, std::uint8_t* out);
core::string Digest16ToString(const std::uint8_t* digest);
core::string Digest20ToString(const std::uint8_t* digest);
// "Unknown" for a negative size, else "B", "KB", "MB" or "GB" text (TempAlloc label).
core::string FormatBytes(std::int64_t size);

core::string ConcatStrings(const char* a, const char* b);
core::string ConcatStrings(const char* a, const core::string& b);
// a, then separator when a and b are both non-empty, then b; under a's label.
core::string JoinWithSeparator(const core::string& a, const core::string& separator, const core::string& b);

// A copy that owns its text, under s's label, with 'A' to 'Z' lowered.
core::string ToLower(const core::string& s);
