#include "Runtime/Mono/Serialization/ScriptArrayFields.h"

#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingStrings.h"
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

void UseScriptingArrayOfLength(ScriptingArraySlot& slot, ScriptingClassPtr elementClass, std::uint32_t count)
{
    if (slot.array != nullptr && slot.length == count)
        return;
    slot.array = reinterpret_cast<ScriptingObjectPtr>(
        NewScriptingArray(elementClass, GetScriptingClassArrayElementSize(elementClass), count));
    slot.length = slot.array != nullptr ? count : 0xFFFFFFFFu;
}

void* ScriptingArraySlotElement(const ScriptingArraySlot& slot, std::uint32_t index, int size)
{
    return GetScriptingArrayElementAddress(reinterpret_cast<ScriptingArrayPtr>(slot.array),
                                           static_cast<int>(index), size);
}

void ReadArrayFieldCommand(const SerializationCommandArgs& args, ScriptTransferState& state, int remaining,
                           const SerializationCommand* next)
{
    const ArrayFieldAccess access = InitArrayFieldAccess(args, state.target);
    ScriptingArraySlot slot = GetFieldArray(access);
    RunArrayElementHandler(args, state, slot, remaining, next);
    if (slot.length != 0xFFFFFFFFu)
        StoreScriptingArraySlot(access, slot);
}

void StoreScriptingStringElements(ScriptingArraySlot& slot, ScriptingClassPtr elementClass,
                                  const dynamic_array<core::string>& texts)
{
    const std::uint32_t count = static_cast<std::uint32_t>(texts.size());
    UseScriptingArrayOfLength(slot, elementClass, count);
    if (slot.array == nullptr)
        return;
    for (std::uint32_t i = 0; i < count; ++i)
        SetScriptingArrayStringElement(reinterpret_cast<ScriptingArrayPtr>(slot.array), static_cast<int>(i),
                                       EngineStringToScriptingString(texts[i].c_str()));
}

void StoreScriptingReferenceElements(ScriptingArraySlot& slot, ScriptingClassPtr elementClass,
                                     const dynamic_array<std::int32_t>& ids, int transferFlags)
{
    const std::uint32_t count = static_cast<std::uint32_t>(ids.size());
    UseScriptingArrayOfLength(slot, elementClass, count);
    if (slot.array == nullptr)
        return;
    for (std::uint32_t i = 0; i < count; ++i)
        SetScriptingArrayObjectElement(reinterpret_cast<ScriptingArrayPtr>(slot.array), static_cast<int>(i),
                                       ScriptingWrapperOfClass(ids[i], elementClass, transferFlags));
}
