#include "Runtime/Mono/ScriptingObjectLayout.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Utilities/Word.h"

namespace
{
template <typename T>
T ReadAt(const void* object, std::size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const char*>(object) + offset, sizeof(value));
    return value;
}

bool Expect(bool holds, const char* what)
{
    if (!holds)
        ErrorString(
            FormatString("The scripting runtime lays out %s differently than the engine reads it; the "
                         "scripting host cannot run on it.",
                         what)
                .c_str());
    return holds;
}

bool VerifyString()
{
    MonoString* string = mono_string_new_wrapper("abc");
    if (string == nullptr)
        return Expect(false, "managed strings");
    const std::uint16_t expected[3] = {'a', 'b', 'c'};
    return Expect(ReadAt<std::int32_t>(string, kScriptingStringLengthOffset) == 3 &&
                      std::memcmp(reinterpret_cast<const char*>(string) + kScriptingStringCharsOffset,
                                  expected, sizeof(expected)) == 0,
                  "managed strings");
}

bool VerifyArray()
{
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_int32_class(), 3);
    if (array == nullptr)
        return Expect(false, "managed arrays");
    return Expect(ReadAt<std::uint64_t>(array, kScriptingArrayLengthOffset) == 3 &&
                      mono_array_addr_with_size(array, 4, 0) ==
                          reinterpret_cast<char*>(array) + kScriptingArrayElementsOffset,
                  "managed arrays");
}

bool VerifyBoxedValue()
{
    std::int32_t value = 42;
    MonoObject* boxed = mono_value_box(mono_domain_get(), mono_get_int32_class(), &value);
    if (boxed == nullptr)
        return Expect(false, "boxed values");
    return Expect(mono_object_unbox(boxed) == reinterpret_cast<char*>(boxed) + kScriptingBoxedValueOffset,
                  "boxed values");
}

bool VerifyTypeObject()
{
    MonoType* type = mono_class_get_type(mono_get_string_class());
    MonoReflectionType* typeObject = mono_type_get_object(mono_domain_get(), type);
    if (typeObject == nullptr)
        return Expect(false, "type objects");
    return Expect(ReadAt<MonoType*>(typeObject, kScriptingReflectionTypeHandleOffset) == type,
                  "type objects");
}

bool VerifyWrapperField(MonoClass* engineObjectClass)
{
    if (engineObjectClass == nullptr)
        return true;
    MonoClassField* field = mono_class_get_field_from_name(engineObjectClass, "m_CachedPtr");
    return Expect(field != nullptr && mono_field_get_offset(field) == kScriptingWrapperNativePointerOffset,
                  "the engine object's native pointer");
}
} // namespace

bool VerifyScriptingObjectLayout(MonoClass* engineObjectClass)
{
    // Every check runs, so that each mismatch is reported.
    bool holds = VerifyString();
    holds = VerifyArray() && holds;
    holds = VerifyBoxedValue() && holds;
    holds = VerifyTypeObject() && holds;
    holds = VerifyWrapperField(engineObjectClass) && holds;
    return holds;
}
