#pragma once
// The engine side of the script API JsonUtility: an object's serialized fields as JSON text, and
// JSON text into a new object of a class or over an existing object. Runs on the calling managed
// thread; off the main thread references resolve through the loading thread's locked lookup.

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Mono/Serialization/SerializationCommands.h"

// The object's fields as the members of one JSON object, compact or indented; out is left alone
// for a null object.
void JsonToJsonCore(ScriptingObjectPtr object, core::string& out, bool pretty, int transferFlags);

// A new object of the class (its parameterless constructor run) filled from the text, which is
// decoded in place; null with the error text set when the text does not parse or is not an object.
ScriptingObjectPtr JsonFromJsonNewInstance(char* text, ScriptingClassPtr klass, core::string& error,
                                           int transferFlags);
// The object filled from the text; false with the error text set as above.
bool JsonFromJsonOverwrite(char* text, ScriptingObjectPtr object, core::string& error, int transferFlags);

// The English text of a parse error code.
const char* GetJSONParseErrorText(int code);

// Registers the internal calls of MoxelEngine.JsonUtility.
void RegisterJsonUtilityBindings();
