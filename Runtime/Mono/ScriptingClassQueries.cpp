#include "Runtime/Mono/ScriptingClassQueries.h"

#include <cstring>

#include "Kits/MonoEmbedding/MonoElementTypes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectLayout.h"
#include "Runtime/Mono/ScriptingRuntimeVersion.h"

namespace
{
constexpr std::uint32_t kFieldAccessMask = 15;
constexpr std::uint32_t kFieldAccessPrivate = 1;
constexpr std::uint32_t kFieldAccessFamily = 4;
constexpr std::uint32_t kFieldAccessPublic = 6;

bool AttributesInclude(MonoCustomAttrInfo* attributes, ScriptingClassPtr attributeClass)
{
    if (attributes == nullptr)
        return false;
    const bool has = mono_custom_attrs_has_attr(attributes, attributeClass) != 0;
    mono_custom_attrs_free(attributes);
    return has;
}
} // namespace

ScriptingClassPtr FindScriptingClassInAssembly(const char* assemblyName, const char* nameSpace,
                                               const char* name)
{
    const MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr || assemblyName == nullptr || nameSpace == nullptr || name == nullptr)
        return nullptr;
    return manager->FindClassInAssembly(core::string(name), core::string(nameSpace),
                                        core::string(assemblyName));
}

bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass)
{
    return AttributesInclude(mono_custom_attrs_from_class(klass), attributeClass);
}

bool ScriptingFieldHasAttribute(ScriptingClassPtr klass, ScriptingFieldPtr field,
                                ScriptingClassPtr attributeClass)
{
    return AttributesInclude(mono_custom_attrs_from_field(klass, field), attributeClass);
}

void ScriptingClassGetNestedTypes(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out)
{
    void* iterator = nullptr;
    while (MonoClass* nested = mono_class_get_nested_types(klass, &iterator))
        out.push_back(nested);
}

void ScriptingClassGetInterfaces(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out)
{
    void* iterator = nullptr;
    while (MonoClass* implemented = mono_class_get_interfaces(klass, &iterator))
        out.push_back(implemented);
}

void ScriptingClassGetFields(ScriptingClassPtr klass, dynamic_array<ScriptingFieldPtr>& out)
{
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
        out.push_back(field);
}

ScriptingObjectPtr ScriptingClassToSystemType(ScriptingClassPtr klass)
{
    MonoType* type = klass != nullptr ? mono_class_get_type(klass) : nullptr;
    if (type == nullptr)
        return nullptr;
    return reinterpret_cast<ScriptingObjectPtr>(mono_type_get_object(mono_domain_get(), type));
}

ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr type)
{
    if (type == nullptr)
        return nullptr;
    MonoType* handle = nullptr;
    std::memcpy(&handle, reinterpret_cast<const char*>(type) + kScriptingReflectionTypeHandleOffset,
                sizeof(handle));
    return handle != nullptr ? mono_class_from_mono_type(handle) : nullptr;
}

core::string ScriptingClassFullName(ScriptingClassPtr klass)
{
    const char* nameSpace = mono_class_get_namespace(klass);
    core::string full;
    if (nameSpace != nullptr && nameSpace[0] != '\0')
    {
        full.append(nameSpace);
        full.append(".");
    }
    full.append(mono_class_get_name(klass));
    return full;
}

int ScriptingTypeValueSize(ScriptingObjectPtr type)
{
    ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    if (klass == nullptr)
        return 0;
    return mono_class_instance_size(klass) - static_cast<int>(kScriptingObjectHeaderSize);
}

void* ScriptingTypeGetUserData(ScriptingObjectPtr type)
{
    ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    return klass != nullptr ? mono_class_get_userdata(klass) : nullptr;
}

ScriptingClassPtr GetClassFromScriptingType(MonoType* type)
{
    if (!IsLatestScriptingRuntime())
        return mono_type_get_class(type);
    MonoClass* klass = mono_class_from_mono_type(type);
    if (klass != nullptr && mono_class_get_rank(klass) >= 1)
        return mono_class_get_element_class(klass);
    return klass;
}

void ScriptingFieldSetValue(ScriptingObjectPtr object, ScriptingFieldPtr field, void* valueAddress)
{
    MonoType* type = mono_field_get_type(field);
    const int code = mono_type_get_type(type);
    bool isReference = code == kMonoElementString || code == kMonoElementClass || code == kMonoElementArray ||
                       code == kMonoElementObject || code == kMonoElementSingleDimensionArray;
    if (code == kMonoElementGenericInstance)
        isReference = !mono_class_is_valuetype(mono_class_from_mono_type(type));
    if (!isReference)
    {
        mono_field_set_value(object, field, valueAddress);
        return;
    }
    ScriptingObjectPtr reference;
    std::memcpy(&reference, valueAddress, sizeof(reference));
    mono_field_set_value(object, field, reference);
}

bool ScriptingFieldAccessIsPrivate(std::uint32_t flags)
{
    return (flags & kFieldAccessMask) == kFieldAccessPrivate;
}

bool ScriptingFieldAccessIsFamily(std::uint32_t flags)
{
    return (flags & kFieldAccessMask) == kFieldAccessFamily;
}

bool ScriptingFieldAccessIsPublic(std::uint32_t flags)
{
    return (flags & kFieldAccessMask) == kFieldAccessPublic;
}
