#pragma once
// The text conversions the script API's natives share: a managed string argument as an engine
// string (null gives the empty string) and an engine string as a new managed string made from its
// stored length, so that a text holding a zero byte comes back whole.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Mono/ScriptingStrings.h"

inline core::string EngineTextOf(ScriptingStringPtr text)
{
    core::string out;
    ScriptingStringToEngineString(out, text);
    return out;
}

inline ScriptingStringPtr ScriptingTextOf(const core::string& text)
{
    return EngineStringToScriptingStringLen(text.c_str(), static_cast<std::uint32_t>(text.size()));
}
