#include "Runtime/Mono/ScriptingArrays.h"

#include <cstring>

#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingObjectLayout.h"

static_assert(kScriptingArrayElementsOffset == 32, "the inline element address matches the layout");

std::uint32_t GetArrayLength(ScriptingArrayPtr array)
{
    return array != nullptr ? static_cast<std::uint32_t>(GetArrayLength64(array)) : 0;
}

std::uint64_t GetArrayLength64(ScriptingArrayPtr array)
{
    std::uint64_t length;
    std::memcpy(&length, reinterpret_cast<const char*>(array) + kScriptingArrayLengthOffset, sizeof(length));
    return length;
}

ScriptingObjectPtr GetScriptingArrayObjectElement(ScriptingArrayPtr array, int index)
{
    ScriptingObjectPtr element;
    std::memcpy(&element, GetScriptingArrayElementAddress8(array, index), sizeof(element));
    return element;
}

MonoString* GetScriptingArrayStringElement(ScriptingArrayPtr array, int index)
{
    return reinterpret_cast<MonoString*>(GetScriptingArrayObjectElement(array, index));
}

void SetScriptingArrayObjectElement(ScriptingArrayPtr array, int index, ScriptingObjectPtr object)
{
    mono_gc_wbarrier_generic_store(GetScriptingArrayElementAddress8(array, index), object);
}

void SetScriptingArrayStringElement(ScriptingArrayPtr array, int index, MonoString* string)
{
    SetScriptingArrayObjectElement(array, index, reinterpret_cast<ScriptingObjectPtr>(string));
}

ScriptingArrayPtr NewScriptingArray(ScriptingClassPtr elementClass, int, std::uint32_t count)
{
    if (elementClass == nullptr)
        return nullptr;
    return mono_array_new(mono_domain_get(), elementClass, count);
}

ScriptingArrayPtr NewScriptingArray2D(ScriptingClassPtr elementClass, int, int length0, int length1)
{
    if (elementClass == nullptr)
        return nullptr;
    return mono_moxel_array_new_2d(mono_domain_get(), elementClass, length0, length1);
}

ScriptingArrayPtr NewScriptingArray3D(ScriptingClassPtr elementClass, int, int length0, int length1,
                                      int length2)
{
    if (elementClass == nullptr)
        return nullptr;
    return mono_moxel_array_new_3d(mono_domain_get(), elementClass, length0, length1, length2);
}

ScriptingClassPtr GetScriptingArrayClass(ScriptingClassPtr elementClass, int rank)
{
    return mono_array_class_get(elementClass, static_cast<std::uint32_t>(rank));
}

int GetScriptingArrayElementSize(ScriptingClassPtr arrayClass)
{
    return mono_array_element_size(arrayClass);
}

int GetScriptingClassArrayElementSize(ScriptingClassPtr klass)
{
    return mono_class_array_element_size(klass);
}
