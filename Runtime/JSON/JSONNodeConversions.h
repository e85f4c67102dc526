#pragma once
// The lenient conversions of a JSON node into a scalar, shared by the JSON member reads and the
// element readers of script fields: numbers of another kind are converted, strings parsed as
// decimal text, and every other kind of node gives zero.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/JSON/JSONDocument.h"

// An integer: an exact 32-bit one as it is (signed or unsigned by the field), another number
// truncated toward zero (0 outside the 64-bit range and for NaN), a string as decimal text.
std::int64_t JSONNodeToInteger(const JSONValue& node, bool unsignedField);
// A byte or a boolean: true and false count only when booleanField, else as integers.
std::uint8_t JSONNodeToByte(const JSONValue& node, bool booleanField);
// A 64-bit integer: with hex, a string of exactly 16 hex digits holding the bytes in memory order
// (anything else gives 0); else an integer number as its bits, other nodes as JSONNodeToInteger.
std::uint64_t JSONNodeTo64Bits(const JSONValue& node, bool hex);
// A number as a double; a string by the engine's simple decimal parse, to float precision.
double JSONNodeToDouble(const JSONValue& node);
// A boolean member: true and false as they are, a string when it is "true" in any letter case, a
// number when it is not 0; every other node is false.
bool JSONNodeToBool(const JSONValue& node);
void JSONNodeToText(const JSONValue& node, core::string& out);
