#pragma once
// The managed array behind an array field or a List field of a script object, and storing a
// (possibly new) array back: into the field itself, or into a list's items with its count, the
// list entering its field when it was made for the transfer. The core library's List keeps its
// items array and its count in the fields "_items" and "_size", found by name.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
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

// The slot's array when it has count elements, else a new array of count elements of the class
// (the readers' rule: an array of the stored length is reused, another length replaced).
void UseScriptingArrayOfLength(ScriptingArraySlot& slot, ScriptingClassPtr elementClass, std::uint32_t count);

// Address of element index of the slot's array, elements of size bytes.
void* ScriptingArraySlotElement(const ScriptingArraySlot& slot, std::uint32_t index, int size);

// The readers' array-field command: the field's array (or a list's items) through the element
// handler, stored back whenever the handler leaves an array in the slot.
void ReadArrayFieldCommand(const SerializationCommandArgs& args, ScriptTransferState& state, int remaining,
                           const SerializationCommand* next);

// The readers' store of string elements: the slot gets an array of the texts' count (the one it has
// when of that length) and element i a new managed string of text i.
void StoreScriptingStringElements(ScriptingArraySlot& slot, ScriptingClassPtr elementClass,
                                  const dynamic_array<core::string>& texts);

// The readers' store of reference elements: the slot gets an array of the IDs' count (the one it
// has when of that length) and element i the wrapper of object i when it is of the element class,
// else null.
void StoreScriptingReferenceElements(ScriptingArraySlot& slot, ScriptingClassPtr elementClass,
                                     const dynamic_array<std::int32_t>& ids, int transferFlags);
