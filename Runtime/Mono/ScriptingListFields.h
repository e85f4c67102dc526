#pragma once
// What script serialization asks about the core library's generic List and about enum fields.
// Any thread attached to the runtime.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Mono/MonoTypes.h"

typedef MonoClass* ScriptingClassPtr;

// True for a class of the core library's generic List with one type parameter (List`1), any
// element type.
bool IsCorlibList(ScriptingClassPtr klass);
// The list's item array field ("_items"), whose array type names the element class; null for any
// class that is not such a list. Found by name, not by position: the runtime's field order is its
// own.
MonoClassField* GetCorlibListItemsField(ScriptingClassPtr klass);

// The three fields of the core library's List<T> that natives filling a caller's list write: the
// item array, the count and the version. Found by name on the list object's class; false when any
// is missing (the object is no such list).
struct CorlibListFields
{
    MonoClassField* items;
    MonoClassField* size;
    MonoClassField* version;
};
bool FindCorlibListFields(MonoObject* list, CorlibListFields& out);
// Sets the list's count and adds 1 to its version, as the list's own changes do.
void SetCorlibListCountAndBumpVersion(MonoObject* list, const CorlibListFields& fields, int count);
// Fills the caller's list with count elements of elementSize bytes copied from data: its item
// array is replaced by a new one of exactly count elements (of elementClass) when shorter; a longer
// one keeps the elements past count. A null list raises ArgumentNullException, an object that is
// no List ArgumentException.
void FillCorlibList(MonoObject* list, ScriptingClassPtr elementClass, int elementSize, const void* data,
                    std::uint32_t count);

// "Unsupported enum type '<type>' used for field '<field>' in class '<declaring class>'".
void FormatUnsupportedEnumTypeMessage(core::string& out, MonoClassField* field);
