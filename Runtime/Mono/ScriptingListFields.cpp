#include "Runtime/Mono/ScriptingListFields.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Utilities/Word.h"

bool IsCorlibList(ScriptingClassPtr klass)
{
    return klass != nullptr && std::strcmp(mono_class_get_name(klass), "List`1") == 0 &&
           mono_class_get_image(klass) == mono_get_corlib();
}

MonoClassField* GetCorlibListItemsField(ScriptingClassPtr klass)
{
    if (!IsCorlibList(klass))
        return nullptr;
    return mono_class_get_field_from_name(klass, "_items");
}

bool FindCorlibListFields(MonoObject* list, CorlibListFields& out)
{
    MonoClass* klass = mono_object_get_class(list);
    out.items = mono_class_get_field_from_name(klass, "_items");
    out.size = mono_class_get_field_from_name(klass, "_size");
    out.version = mono_class_get_field_from_name(klass, "_version");
    return out.items != nullptr && out.size != nullptr && out.version != nullptr;
}

void SetCorlibListCountAndBumpVersion(MonoObject* list, const CorlibListFields& fields, int count)
{
    std::int32_t version = 0;
    mono_field_get_value(list, fields.version, &version);
    ++version;
    mono_field_set_value(list, fields.size, &count);
    mono_field_set_value(list, fields.version, &version);
}

void FillCorlibList(MonoObject* list, ScriptingClassPtr elementClass, int elementSize, const void* data,
                    std::uint32_t count)
{
    if (list == nullptr)
        RaiseArgumentNullException("list");
    CorlibListFields fields;
    if (!FindCorlibListFields(list, fields))
        RaiseArgumentException("%s", "The values go into a List");
    MonoArray* items = nullptr;
    mono_field_get_value(list, fields.items, &items);
    if (items == nullptr || GetArrayLength(items) < count)
    {
        items = NewScriptingArray(elementClass, elementSize, count);
        if (items == nullptr)
            RaiseInvalidOperationException("The %s could not be made", "list's items");
        // Through the runtime: the store is seen by its garbage collector's write barrier.
        mono_field_set_value(list, fields.items, items);
    }
    if (count != 0)
        std::memcpy(GetScriptingArrayFirstElementAddress(items), data, static_cast<std::size_t>(count) * elementSize);
    SetCorlibListCountAndBumpVersion(list, fields, static_cast<int>(count));
}

void FormatUnsupportedEnumTypeMessage(core::string& out, MonoClassField* field)
{
    char* typeName =
        mono_type_get_name(mono_class_get_type(mono_class_from_mono_type(mono_field_get_type(field))));
    out = FormatString("Unsupported enum type '%s' used for field '%s' in class '%s'",
                       typeName != nullptr ? typeName : "", mono_field_get_name(field),
                       mono_class_get_name(mono_field_get_parent(field)));
    mono_moxel_g_free(typeName);
}
