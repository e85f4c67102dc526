#pragma once
// The engine-object references held in a script object's fields, through the remapper: each one
// (in nested classes and arrays too) reaches the remapper's mapping with the meta flags of the
// fields around it; with write-back the field then holds the object of the answer, without it the
// object it had (a reference to a destroyed object becomes null either way). Null serializable
// class fields and elements get constructed instances; OnBeforeSerialize runs unless the object
// is cloned through memory, OnAfterDeserialize only with write-back.

#include "Runtime/Mono/Serialization/SerializationCommands.h"

class PPtrRemapTransfer;
struct MonoScriptCache;

void TransferScriptFieldsRemap(PPtrRemapTransfer& remapper, ScriptingObjectPtr instance,
                               ScriptingClassPtr klass, MonoScriptCache* scriptCache);
