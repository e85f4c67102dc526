#pragma once
// Free functions over the engine string: trimming, splitting, whitespace removal, escaping of
// line breaks and backslashes, URL scheme test, quoted-token splitting, substring replacement, and
// the ASCII fast paths for UTF-16 text. Whitespace is the bytes 9 to 13 and 32. New strings carry
// the String label, pieces cut from a source carry the source's label and strings rewritten in
// place keep theirs. Stateless; any thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

bool IsTextWhitespace(char c);

core::string ConcatStrings(const core::string& a, const char* b);
// s without the leading and trailing characters that belong to the set; an empty set returns s.
core::string Trim(const core::string& s, const core::string& characters);
// Appends the non-empty pieces of s to out. maxPieces 0 or below means no limit; when the budget
// runs out the rest of s is the last piece, as it stands.
void Split(const core::string& s, char separator, dynamic_array<core::string>* out, int maxPieces = 0);
void SplitByAnyOf(const core::string& s, const char* separators, dynamic_array<core::string>* out,
                  int maxPieces = 0);
core::string RemoveAllWhitespace(const core::string& s);
// Carriage return to "\r", line feed to "\n", backslash to "\\"; UnescapeString is the inverse and
// drops the backslash before any other character. Both leave s untouched when there is nothing to do.
void EscapeString(core::string& s);
void UnescapeString(core::string& s);
// s begins with one or more ASCII letters followed by "://".
bool HasUrlScheme(const core::string& s);
// Appends the whitespace-separated tokens of s; double quotes group whitespace and are removed.
void SplitQuotedTokens(const core::string& s, dynamic_array<core::string>* out);
// Replaces every occurrence of what at or after startPos, left to right without overlaps; inserted
// text is never searched again. The work copy uses String or, in the second form, TempAlloc.
void ReplaceAll(core::string& s, const core::string& what, const core::string& with, size_t startPos = 0);
void ReplaceAllTemp(core::string& s, const core::string& what, const core::string& with, size_t startPos = 0);

bool IsUtf16Ascii(const std::uint16_t* text, int count);
// Copies units while they are below 128; false at the first that is not (earlier bytes written).
bool ConvertUtf16ToAscii(char* out, const std::uint16_t* text, int count);
// The low byte of every unit, unchecked.
void NarrowUtf16(char* out, const std::uint16_t* text, int count);

// "UNKNOWN:<value>", the text for an enumeration value that has no name.
core::string FormatUnknownValue(const int& value);
