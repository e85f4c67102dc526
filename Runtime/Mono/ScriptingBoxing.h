#pragma once
// Values boxed into managed objects in the current domain and read back out of them. The boxing of
// bool, int and unsigned int takes its classes from the core-library table of the current domain.
// Any thread attached to the runtime.

#include <cstdint>

#include "Runtime/Mono/MonoTypes.h"

typedef MonoObject* ScriptingObjectPtr;
typedef MonoClass* ScriptingClassPtr;

// A box of the class holding a copy of the value's bytes.
ScriptingObjectPtr BoxScriptingValue(ScriptingClassPtr klass, const void* value);
ScriptingObjectPtr BoxScriptingBool(bool value);
ScriptingObjectPtr BoxScriptingInt(std::int32_t value);
ScriptingObjectPtr BoxScriptingUInt(std::uint32_t value);

// The address of the value inside a box.
void* UnboxScriptingObject(ScriptingObjectPtr object);
// The value of a boxed System.Boolean; false for null and for a box of any other type.
bool UnboxScriptingBool(ScriptingObjectPtr object);
// The value of a boxed System.Int32; -1 for null and for a box of any other type.
std::int32_t UnboxScriptingInt(ScriptingObjectPtr object);
