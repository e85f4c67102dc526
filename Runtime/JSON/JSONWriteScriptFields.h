#pragma once
// Writing a script object's serialized fields into a JSON document: every field a member of the
// writer's current node, in command order, with the JSON form of its type (numbers, true and false,
// strings, objects for value structs, nested classes and references to engine objects, arrays for
// arrays, lists and fixed buffers). A null nested class field is filled with a new instance first.
// OnBeforeSerialize runs unless the object is cloned through memory.

#include "Runtime/Mono/Serialization/FieldTransferTable.h"

class JSONWriteTransfer;
struct MonoScriptCache;

void TransferScriptFieldsJSONWrite(JSONWriteTransfer& writer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                   MonoScriptCache* scriptCache);

// The writer's field handlers, from which its field transfer table is built.
const FieldTransferHandlers& GetJSONWriteFieldHandlers();
