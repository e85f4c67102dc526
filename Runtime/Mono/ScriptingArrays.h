#pragma once
// Managed arrays read and written in place (ScriptingObjectLayout.h) and made through the runtime.
// The element accessors are plain address arithmetic with no bounds or null test: the caller
// guarantees the index. Stores of managed references go through the collector's write barrier,
// because the collector moves young objects and must learn of every reference an older object
// takes. Safe on any thread attached to the runtime.

#include <cstdint>

#include "Runtime/Mono/MonoTypes.h"

typedef MonoArray* ScriptingArrayPtr;
typedef MonoObject* ScriptingObjectPtr;
typedef MonoClass* ScriptingClassPtr;

// The element count; 0 for null. The 64-bit form does not test for null.
std::uint32_t GetArrayLength(ScriptingArrayPtr array);
std::uint64_t GetArrayLength64(ScriptingArrayPtr array);

// The address of element index of an array of elements elementSize bytes wide.
inline void* GetScriptingArrayElementAddress(ScriptingArrayPtr array, int index, int elementSize)
{
    return reinterpret_cast<char*>(array) + 32 + static_cast<std::intptr_t>(index) * elementSize;
}
// For arrays of references (objects and strings).
inline void* GetScriptingArrayElementAddress8(ScriptingArrayPtr array, int index)
{
    return GetScriptingArrayElementAddress(array, index, 8);
}
inline void* GetScriptingArrayFirstElementAddress(ScriptingArrayPtr array)
{
    return GetScriptingArrayElementAddress(array, 0, 8);
}
ScriptingObjectPtr GetScriptingArrayObjectElement(ScriptingArrayPtr array, int index);
MonoString* GetScriptingArrayStringElement(ScriptingArrayPtr array, int index);
// Stores the reference through the write barrier.
void SetScriptingArrayObjectElement(ScriptingArrayPtr array, int index, ScriptingObjectPtr object);
void SetScriptingArrayStringElement(ScriptingArrayPtr array, int index, MonoString* string);

// A new array of count elements of the class in the current domain; elementSize is not used (the
// class knows it). Null for a null class.
ScriptingArrayPtr NewScriptingArray(ScriptingClassPtr elementClass, int elementSize, std::uint32_t count);
// Rectangular arrays of two and three dimensions.
ScriptingArrayPtr NewScriptingArray2D(ScriptingClassPtr elementClass, int elementSize, int length0,
                                      int length1);
ScriptingArrayPtr NewScriptingArray3D(ScriptingClassPtr elementClass, int elementSize, int length0,
                                      int length1, int length2);

ScriptingClassPtr GetScriptingArrayClass(ScriptingClassPtr elementClass, int rank);
// The element size of an array class, and the size a value of the class takes in an array.
int GetScriptingArrayElementSize(ScriptingClassPtr arrayClass);
int GetScriptingClassArrayElementSize(ScriptingClassPtr klass);
