#pragma once
// Writing a script object's serialized fields with StreamWriteTransfer, after the engine-side
// data of the object: every field in command order in its byte form (native order, no names;
// 1- and 2-byte values, strings and arrays of them padded to 4; references as file ID and path ID).
// The class's OnBeforeSerialize callbacks run first unless the object is cloned through memory.

#include "Runtime/Mono/Serialization/SerializationCommands.h"

class StreamWriteTransfer;
struct MonoScriptCache;

void TransferScriptFieldsStreamWrite(StreamWriteTransfer& writer, ScriptingObjectPtr instance,
                                     ScriptingClassPtr klass, MonoScriptCache* scriptCache);
