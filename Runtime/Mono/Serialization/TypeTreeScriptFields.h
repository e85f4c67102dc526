#pragma once
// The type tree of a script object's serialized fields: one node per field in command order with
// the type names, sizes, versions and alignment marks of the bytes the stream writer makes, built
// under the node the caller has open. Arrays of serializable classes describe one element from
// the class alone. A null serializable-class field gets a constructed instance, as with every
// visitor; no callbacks run.

#include "Runtime/Mono/Serialization/SerializationCommands.h"

class TypeTreeBuilder;
struct MonoScriptCache;

void TransferScriptFieldsTypeTree(TypeTreeBuilder& builder, ScriptingObjectPtr instance,
                                  ScriptingClassPtr klass, MonoScriptCache* scriptCache);
