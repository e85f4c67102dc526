#include "Runtime/Mono/ScriptingBoxing.h"

#include <cstring>

#include "Kits/MonoEmbedding/MonoElementTypes.h"
#include "Runtime/Mono/CorlibScriptingClasses.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingObjectLayout.h"

namespace
{
int ElementTypeOf(ScriptingObjectPtr object)
{
    return mono_type_get_type(mono_class_get_type(mono_object_get_class(object)));
}
} // namespace

ScriptingObjectPtr BoxScriptingValue(ScriptingClassPtr klass, const void* value)
{
    if (klass == nullptr)
        return nullptr;
    return mono_value_box(mono_domain_get(), klass, const_cast<void*>(value));
}

ScriptingObjectPtr BoxScriptingBool(bool value)
{
    const std::uint8_t byte = value ? 1 : 0;
    return BoxScriptingValue(GetCorlibScriptingClasses().boolean, &byte);
}

ScriptingObjectPtr BoxScriptingInt(std::int32_t value)
{
    return BoxScriptingValue(GetCorlibScriptingClasses().int32, &value);
}

ScriptingObjectPtr BoxScriptingUInt(std::uint32_t value)
{
    return BoxScriptingValue(GetCorlibScriptingClasses().uInt32, &value);
}

void* UnboxScriptingObject(ScriptingObjectPtr object)
{
    return mono_object_unbox(object);
}

bool UnboxScriptingBool(ScriptingObjectPtr object)
{
    if (object == nullptr || ElementTypeOf(object) != kMonoElementBoolean)
        return false;
    return reinterpret_cast<const std::uint8_t*>(object)[kScriptingBoxedValueOffset] != 0;
}

std::int32_t UnboxScriptingInt(ScriptingObjectPtr object)
{
    if (object == nullptr || ElementTypeOf(object) != kMonoElementInt32)
        return -1;
    std::int32_t value;
    std::memcpy(&value, reinterpret_cast<const char*>(object) + kScriptingBoxedValueOffset, sizeof(value));
    return value;
}
