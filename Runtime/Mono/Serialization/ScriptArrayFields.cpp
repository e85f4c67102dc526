#include "Runtime/Mono/Serialization/ScriptArrayFields.h"

#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"

ArrayFieldAccess InitArrayFieldAccess(const SerializationCommandArgs& args, const ScriptFieldTarget& target)
{
    ArrayFieldAccess access;
    access.elementClass = args.elementClass;
    if (args.listItemsField == nullptr)
    {
        access.arrayField = args.field;
        access.arrayTarget = target;
        return access;
    }
    access.isList = true;
    access.arrayField = args.listItemsField;
    access.listSizeField = mono_class_get_field_from_name(args.typeClass, "_size");
    access.listField = args.field;
    access.ownerTarget = target;
    ScriptingObjectPtr list = nullptr;
    if (target.object != nullptr)
    {
        list = *static_cast<ScriptingObjectPtr*>(target.FieldAddress(args.offset));
        if (list == nullptr)
            list = NewConstructedScriptingObject(args.typeClass);
    }
    access.arrayTarget = {1, list, args.typeClass, -1};
    return access;
}

ScriptingArraySlot GetFieldArray(const ArrayFieldAccess& access)
{
    ScriptingArraySlot slot;
    if (access.arrayTarget.object == nullptr || access.arrayField == nullptr)
        return slot;
    ScriptingObjectPtr array = *static_cast<ScriptingObjectPtr*>(
        access.arrayTarget.FieldAddress(static_cast<std::int32_t>(mono_field_get_offset(access.arrayField))));
    if (array == nullptr)
        return slot;
    slot.array = array;
    if (access.isList)
    {
        const std::int32_t count =
            access.listSizeField != nullptr
                ? *static_cast<std::int32_t*>(access.arrayTarget.FieldAddress(
                      static_cast<std::int32_t>(mono_field_get_offset(access.listSizeField))))
                : 0;
        const std::uint32_t capacity = GetArrayLength(reinterpret_cast<ScriptingArrayPtr>(array));
        // A count the items cannot hold is not the list's (a list is never larger than its items).
        slot.length = count >= 0 && static_cast<std::uint32_t>(count) <= capacity
                          ? static_cast<std::uint32_t>(count)
                          : 0;
    }
    else
    {
        slot.length = GetArrayLength(reinterpret_cast<ScriptingArrayPtr>(array));
    }
    return slot;
}

void RunArrayElementHandler(const SerializationCommandArgs& args, const ScriptTransferState& state,
                            ScriptingArraySlot& slot, int remaining, const SerializationCommand* next)
{
    ScriptTransferState elements = state;
    elements.arraySlot = &slot;
    args.elementHandler(args, elements, remaining, next);
}

void StoreScriptingArraySlot(const ArrayFieldAccess& access, const ScriptingArraySlot& slot)
{
    if (access.arrayTarget.object == nullptr || access.arrayField == nullptr)
        return;
    StoreScriptingReference(
        access.arrayTarget.FieldAddress(static_cast<std::int32_t>(mono_field_get_offset(access.arrayField))),
        slot.array);
    if (!access.isList)
        return;
    if (access.listSizeField != nullptr)
        *static_cast<std::int32_t*>(access.arrayTarget.FieldAddress(
            static_cast<std::int32_t>(mono_field_get_offset(access.listSizeField)))) =
            static_cast<std::int32_t>(slot.array != nullptr ? slot.length : 0);
    if (access.ownerTarget.object != nullptr)
        StoreScriptingReference(access.ownerTarget.FieldAddress(
                                    static_cast<std::int32_t>(mono_field_get_offset(access.listField))),
                                access.arrayTarget.object);
}
