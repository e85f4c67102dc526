#pragma once
// Reading a script object's fields from data stored under another layout of its class, guided by
// the stored type tree: every field is looked up by name (or a registered old name), read when it
// is stored under its type, converted by the reader's converters when it is stored under another
// scalar type, and left as it is when it is not stored. Vectors, colours, matrices and the other
// value structs match their members one by one; arrays and lists take the stored element count
// (an array of that length is reused), nested classes and structs read their own fields, and
// references become the wrappers of the objects they name, or null for an object of another class.
// A stored count the object's bytes cannot hold marks the data corrupt and leaves the field empty.
// The class's OnAfterDeserialize callbacks run after their fields unless the object is cloned.

#include "Runtime/Mono/Serialization/SerializationCommands.h"

class SafeReadTransfer;
struct MonoScriptCache;

// The reader's current field is the one whose children are the script's fields (the object's root
// after its engine-side data); the script class names the renames that apply to them.
void TransferScriptFieldsSafeRead(SafeReadTransfer& reader, ScriptingObjectPtr instance,
                                  ScriptingClassPtr klass, MonoScriptCache* scriptCache);
