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

// A managed string made from NUL-terminated UTF-16 text; never null. Empty text gives the
// runtime's shared empty string.
ScriptingStringPtr NewScriptingStringUtf16(const std::uint16_t* text);
