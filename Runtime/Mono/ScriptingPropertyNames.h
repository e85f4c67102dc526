#pragma once
// Shader property names that scripts pass as managed strings, as the ids of the property-name table
// (Runtime/Shaders/FastPropertyName.h). Short ASCII names are narrowed on the stack without the
// runtime; any other name is converted by it. Threads attached to the runtime, once the table
// exists.

#include "Runtime/Mono/ScriptingStrings.h"

// A script string as a shader property id; -1 for a null string.
int ScriptingStringToPropertyName(ScriptingStringPtr name);
