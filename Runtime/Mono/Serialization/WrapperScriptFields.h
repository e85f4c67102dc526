#pragma once
// Script fields whose managed class wraps an engine value: AnimationCurve, Gradient, RectOffset
// and, while the GUI module runs, GUIStyle. The managed object holds the address of its native
// value in its first field, made by its constructor and freed by its finalizer; the handlers here
// never make, replace or free that value. They copy it into a working value of their own, which the
// visitor moves with the value type's own Transfer routine, and copy the result back.
//
// Null fields and elements: the writers transfer a throwaway new object's value and store nothing;
// the readers (the safe and JSON readers only when the data holds the field) and the remapper
// store a new object. An object whose native address is not set (its constructor failed) gives
// the working value's defaults and is never written through. Every read starts from a default
// working value, so members the data lacks take their defaults, not the object's former values.
// A style read into a field or an array is then told so (GUIStyleScriptFields.h), once the field
// or the whole array holds it.
//
// The handlers are templates over the visitor, so that each visitor's handler table takes its
// rows from here: the stream visitors in this folder, the JSON visitors in theirs.

#include <type_traits>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Math/AnimationCurveTransfer.h"
#include "Runtime/Math/GradientTransfer.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingMethods.h"
#include "Runtime/Mono/Serialization/FieldTransferTable.h"
#include "Runtime/Mono/Serialization/GUIStyleScriptFields.h"
#include "Runtime/Mono/Serialization/ScriptArrayFields.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

// The working list of an array field: stored as a "vector" of the values, aligned to 4 after it.
template <typename Native>
struct WrapperValueList
{
    static const char* GetTypeString() { return "vector"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferArray(items);
        transfer.Align();
    }

    dynamic_array<Native> items{kMemTempAlloc};
};

// The native value of a wrapper object; null for a null object or an unset address.
template <typename Native>
Native* WrapperNativeValue(ScriptingObjectPtr object)
{
    return static_cast<Native*>(GetScriptingWrapperNativePointer(object));
}

template <typename Native>
void CopyFromWrapper(ScriptingObjectPtr object, Native& working)
{
    if (const Native* native = WrapperNativeValue<Native>(object))
        working = *native;
}

template <typename Native>
void CopyIntoWrapper(ScriptingObjectPtr object, const Native& working)
{
    if (Native* native = WrapperNativeValue<Native>(object))
        *native = working;
}

// The field's object, or a new one of the field's class (not stored).
inline ScriptingObjectPtr FetchWrapperObject(const SerializationCommandArgs& args,
                                             const ScriptTransferState& state)
{
    ScriptingObjectPtr object = *static_cast<ScriptingObjectPtr*>(state.target.FieldAddress(args.offset));
    return object != nullptr ? object : NewConstructedScriptingObject(args.elementClass);
}

inline void StoreWrapperObject(const SerializationCommandArgs& args, const ScriptTransferState& state,
                               ScriptingObjectPtr object)
{
    StoreScriptingReference(state.target.FieldAddress(args.offset), object);
}

// The list of the slot's elements' values; null elements give default values.
template <typename Native>
void WrapperArrayToNative(dynamic_array<Native>& list, const ScriptingArraySlot& slot)
{
    const std::uint32_t count = slot.array != nullptr ? slot.length : 0;
    list.clear();
    if (!list.resize(count))
        return;
    for (std::uint32_t i = 0; i < count; ++i)
        CopyFromWrapper(GetScriptingArrayObjectElement(reinterpret_cast<ScriptingArrayPtr>(slot.array),
                                                       static_cast<int>(i)),
                        list[i]);
}

// The slot's array takes the list's values: an array of another length is replaced, null elements
// get new objects, existing element objects are overwritten in place.
template <typename Native>
void WrapperArrayFromNative(const dynamic_array<Native>& list, ScriptingArraySlot& slot,
                            ScriptingClassPtr elementClass)
{
    const std::uint32_t count = static_cast<std::uint32_t>(list.size());
    UseScriptingArrayOfLength(slot, elementClass, count);
    if (slot.array == nullptr)
        return;
    ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(slot.array);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        ScriptingObjectPtr element = GetScriptingArrayObjectElement(array, static_cast<int>(i));
        if (element == nullptr)
        {
            element = NewConstructedScriptingObject(elementClass);
            SetScriptingArrayObjectElement(array, static_cast<int>(i), element);
        }
        CopyIntoWrapper(element, list[i]);
    }
}

// After a read has stored the object's new value.
template <typename Native>
void NotifyWrapperRead(ScriptingObjectPtr object)
{
    if constexpr (std::is_same_v<Native, GUIStyle>)
        CallInternalOnAfterDeserialize(object);
    else
        (void)object;
}

// Moves data through a reading visitor under name; true when the data held the field.
template <class Visitor, typename T>
bool ReadWrapperData(Visitor& transfer, T& data, const char* name, std::uint32_t metaFlags)
{
    if constexpr (std::is_same_v<Visitor, SafeReadTransfer>)
        return transfer.TransferAcceptingOtherTypeNames(data, name);
    else if constexpr (requires { transfer.DidReadLastProperty(); })
    {
        transfer.Transfer(data, name, metaFlags);
        return transfer.DidReadLastProperty();
    }
    else
    {
        transfer.Transfer(data, name, metaFlags);
        return true;
    }
}

template <class Visitor, typename Native>
void TransferWrapperValue(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                          const SerializationCommand*)
{
    Visitor& transfer = *static_cast<Visitor*>(state.visitor);
    Native working;
    if constexpr (std::is_same_v<Visitor, TypeTreeBuilder>)
        transfer.Transfer(working, args.name, args.metaFlags);
    else if constexpr (Visitor::IsWriting())
    {
        CopyFromWrapper(FetchWrapperObject(args, state), working);
        transfer.Transfer(working, args.name, args.metaFlags);
    }
    else if constexpr (std::is_same_v<Visitor, PPtrRemapTransfer>)
    {
        ScriptingObjectPtr object = FetchWrapperObject(args, state);
        CopyFromWrapper(object, working);
        transfer.Transfer(working, args.name, args.metaFlags);
        CopyIntoWrapper(object, working);
        StoreWrapperObject(args, state, object);
    }
    else if (ReadWrapperData(transfer, working, args.name, args.metaFlags))
    {
        ScriptingObjectPtr object = FetchWrapperObject(args, state);
        CopyIntoWrapper(object, working);
        StoreWrapperObject(args, state, object);
        NotifyWrapperRead<Native>(object);
    }
}

template <class Visitor, typename Native>
void TransferWrapperArray(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                          const SerializationCommand*)
{
    Visitor& transfer = *static_cast<Visitor*>(state.visitor);
    ScriptingArraySlot& slot = *state.arraySlot;
    WrapperValueList<Native> list;
    if constexpr (std::is_same_v<Visitor, TypeTreeBuilder>)
        transfer.Transfer(list, args.name, args.metaFlags);
    else if constexpr (Visitor::IsWriting())
    {
        WrapperArrayToNative(list.items, slot);
        transfer.Transfer(list, args.name, args.metaFlags);
    }
    else if constexpr (std::is_same_v<Visitor, PPtrRemapTransfer>)
    {
        WrapperArrayToNative(list.items, slot);
        transfer.Transfer(list, args.name, args.metaFlags);
        WrapperArrayFromNative(list.items, slot, args.elementClass);
    }
    else if (ReadWrapperData(transfer, list, args.name, args.metaFlags))
    {
        WrapperArrayFromNative(list.items, slot, args.elementClass);
        if (slot.array == nullptr)
            return;
        for (std::uint32_t i = 0; i < slot.length; ++i)
            NotifyWrapperRead<Native>(GetScriptingArrayObjectElement(
                reinterpret_cast<ScriptingArrayPtr>(slot.array), static_cast<int>(i)));
    }
}

template <class Visitor, typename Native>
void SetWrapperRow(FieldTransferHandlers& handlers, int row)
{
    handlers.rows[row] = {&TransferWrapperValue<Visitor, Native>, &TransferWrapperArray<Visitor, Native>,
                          nullptr};
}

// The rows of the engine value types for a visitor's handler table. The remapper takes only the
// style's row: the other values hold no references, and only the style's row stays in the
// references-only lists it runs.
template <class Visitor>
void SetWrapperRows(FieldTransferHandlers& handlers)
{
    if constexpr (!std::is_same_v<Visitor, PPtrRemapTransfer>)
    {
        SetWrapperRow<Visitor, AnimationCurve>(handlers, kRowAnimationCurve);
        SetWrapperRow<Visitor, Gradient>(handlers, kRowGradient);
        SetWrapperRow<Visitor, RectOffset>(handlers, kRowRectOffset);
    }
    SetWrapperRow<Visitor, GUIStyle>(handlers, kRowGUIStyle);
}
