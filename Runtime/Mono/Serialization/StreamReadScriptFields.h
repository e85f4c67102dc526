#pragma once
// Reading a script object's serialized fields back from the byte form the stream writer makes,
// after the engine-side data of the object, in native byte order or byte-swapped. Values land in
// place; strings, arrays and new nested instances are stored into the object (an array of the
// stored length is reused, another length gets a new one); references become the wrappers of the
// objects they name, or null when that object is not of the field's class. Counts that the rest
// of the data cannot hold mark the data corrupt and leave the field empty. The class's
// OnAfterDeserialize callbacks run after their fields unless the object is cloned through memory.
// The loading thread is attached to the scripting runtime while it reads.

#include "Runtime/Mono/Serialization/SerializationCommands.h"

class StreamReadTransfer;
class SwappedStreamReadTransfer;
struct MonoScriptCache;

void TransferScriptFieldsStreamRead(StreamReadTransfer& reader, ScriptingObjectPtr instance,
                                    ScriptingClassPtr klass, MonoScriptCache* scriptCache);
// Its list is built for each transfer: data of the other byte order is rare.
void TransferScriptFieldsSwappedRead(SwappedStreamReadTransfer& reader, ScriptingObjectPtr instance,
                                     ScriptingClassPtr klass, MonoScriptCache* scriptCache);
