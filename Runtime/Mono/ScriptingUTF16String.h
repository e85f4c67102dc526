#pragma once
// UTF-16 buffers over managed strings, and the CRC-32 that names a script-side property. A
// borrowing buffer reads the managed string's characters in place and must not outlive the
// string (keep it within one call). Use on a thread attached to the scripting runtime.

#include <cstdint>

#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Utilities/UTF16String.h"

// Frees what buffer owns, then points it at the string's characters with the string's length;
// the characters are never freed by the buffer. A null or empty string gives the empty buffer.
void BorrowFrom(UTF16String& buffer, ScriptingStringPtr string);

// A new managed string holding the buffer's units; null for an empty buffer.
ScriptingStringPtr ToScriptingString(const UTF16String& buffer);

// 0 for null; otherwise the CRC-32 of the string's UTF-8 form. ASCII strings, the common case for
// property names, are hashed from their characters without a conversion.
std::uint32_t ComputeCRC32OfScriptingString(ScriptingStringPtr string);
