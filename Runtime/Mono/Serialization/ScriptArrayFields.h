#pragma once
// The managed array behind an array field or a List field of a script object, and storing a
// (possibly new) array back: into the field itself, or into a list's items with its count, the
// list entering its field when it was made for the transfer. The core library's List keeps its
// items array and its count in the fields "_items" and "_size", found by name.

#include <cstdint>

#include "Runtime/Mono/Serialization/SerializationCommands.h"

struct ArrayFieldAccess
{
    // The field whose value is the array, and where it lives.
    ScriptingFieldPtr arrayField = nullptr;
    ScriptFieldTarget arrayTarget;
    ScriptingClassPtr elementClass = nullptr;
    bool isList = false;
    // For a list: the list's count field, the owner's field holding the list, and the owner.
    ScriptingFieldPtr listSizeField = nullptr;
    ScriptingFieldPtr listField = nullptr;
    ScriptFieldTarget ownerTarget;
};

// For an array command of the target. A null list field gets a new list (constructor run) that is
// not stored until StoreScriptingArraySlot; without a target object the access holds no object.
ArrayFieldAccess InitArrayFieldAccess(const SerializationCommandArgs& args, const ScriptFieldTarget& target);

// The array with its length (for a list, its count); {null, 0xFFFFFFFF} when there is none.
ScriptingArraySlot GetFieldArray(const ArrayFieldAccess& access);

// Runs the command's element handler on the slot (the array-field commands of every visitor).
void RunArrayElementHandler(const SerializationCommandArgs& args, const ScriptTransferState& state,
                            ScriptingArraySlot& slot, int remaining, const SerializationCommand* next);

// Writes the slot into the field; a list gets the array as its items, the length as its count, and
// is stored into its field.
void StoreScriptingArraySlot(const ArrayFieldAccess& access, const ScriptingArraySlot& slot);
