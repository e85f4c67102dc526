#pragma once
// Conversions between managed strings and the engine's text. A managed string is read in place
// (ScriptingObjectLayout.h); new managed strings are made in the current domain through the
// runtime. Safe on any thread attached to the runtime; nothing here keeps state.

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Mono/MonoTypes.h"

#include <cstdint>

typedef MonoString* ScriptingStringPtr;

// The string's length in UTF-16 code units; 0 for null.
int GetScriptingStringLength(ScriptingStringPtr string);
// The first of the string's UTF-16 code units (not NUL-terminated; see GetScriptingStringLength).
const std::uint16_t* GetScriptingStringChars(ScriptingStringPtr string);

// The string's text as UTF-8 in out (label String); empty for null. Short ASCII strings are
// narrowed here without calling the runtime.
void ScriptingStringToEngineStringImpl(core::string& out, ScriptingStringPtr string);
inline void ScriptingStringToEngineString(core::string& out, ScriptingStringPtr string)
{
    ScriptingStringToEngineStringImpl(out, string);
}

// The object's text when it is a managed string; empty for null and for any other object.
void ScriptingObjectToEngineStringIfString(core::string& out, MonoObject* object);

// New managed strings in the current domain. All but the formatted one never give null: empty text
// gives the runtime's shared empty string, and a string the runtime refuses to make gives an
// empty one.
// From NUL-terminated UTF-8 (null counts as empty).
ScriptingStringPtr NewScriptingStringUtf8(const char* text);
inline ScriptingStringPtr EngineStringToScriptingString(const char* text)
{
    return NewScriptingStringUtf8(text);
}
// From byteCount bytes of UTF-8; a text whose first byte is 0 counts as empty whatever the count.
ScriptingStringPtr NewScriptingStringLen(const char* text, std::uint32_t byteCount);
inline ScriptingStringPtr EngineStringToScriptingStringLen(const char* text, std::uint32_t byteCount)
{
    return NewScriptingStringLen(text, byteCount);
}
// From NUL-terminated UTF-16.
ScriptingStringPtr NewScriptingStringUtf16(const std::uint16_t* text);
ScriptingStringPtr ScriptingStringFromEngineString(const core::string& text);
// printf-style text, cut to its first 5,119 bytes; the runtime's result as it is.
ScriptingStringPtr NewScriptingStringFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Stores a new empty managed string (not the shared one) in out.
void NewEmptyScriptingString(ScriptingStringPtr& out);
