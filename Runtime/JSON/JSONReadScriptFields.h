#pragma once
// Filling a script object's serialized fields from a JSON document: each field from the member of
// its name in the reader's current node, converted leniently (numbers of another kind, numbers
// from strings, zero or the empty string for nodes of no use). A field without a member keeps its
// value; an array or list of the member's length is refilled in place, another length replaced; a
// null nested class field gets a new instance. OnAfterDeserialize runs after the object's fields
// unless the object is cloned through memory.

#include "Runtime/Mono/Serialization/FieldTransferTable.h"

class JSONReadTransfer;
struct MonoScriptCache;

void TransferScriptFieldsJSONRead(JSONReadTransfer& reader, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                  MonoScriptCache* scriptCache);

// The reader's field handlers, from which its field transfer table is built.
const FieldTransferHandlers& GetJSONReadFieldHandlers();
