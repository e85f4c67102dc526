#include "Runtime/JSON/JSONWriteScriptFields.h"

#include "Runtime/BaseClasses/FileReference.h"
#include "Runtime/BaseClasses/ScriptingObjectIdentity.h"
#include "Runtime/JSON/JSONScriptValueLayouts.h"
#include "Runtime/JSON/JSONTransferFlags.h"
#include "Runtime/JSON/JSONWriteTransfer.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/Serialization/ScriptArrayFields.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/Mono/Serialization/WrapperScriptFields.h"
#include "Runtime/Serialize/TransferFlags.h"

namespace
{
JSONWriteTransfer& Writer(const ScriptTransferState& state)
{
    return *static_cast<JSONWriteTransfer*>(state.visitor);
}

// How one value of a row is written from its address: the field's own, or an element's.
typedef void ValueWriter(JSONWriteTransfer& writer, const void* address, const char* name, std::uint32_t metaFlags);

template <typename T>
void WriteNumber(JSONWriteTransfer& writer, const void* address, const char* name, std::uint32_t metaFlags)
{
    writer.Transfer(*static_cast<const T*>(address), name, metaFlags);
}

void WriteFloats(JSONWriteTransfer& writer, const float* floats, const JSONFloatMembers& members, const char* name,
                 std::uint32_t metaFlags)
{
    writer.TransferComposite(name, metaFlags, [&] {
        for (int i = 0; i < members.count; ++i)
            writer.Transfer(floats[i], members.names[i], 0);
    });
}

template <const JSONFloatMembers& kMembers>
void WriteFloatStruct(JSONWriteTransfer& writer, const void* address, const char* name, std::uint32_t metaFlags)
{
    WriteFloats(writer, static_cast<const float*>(address), kMembers, name, metaFlags);
}

void WriteBounds(JSONWriteTransfer& writer, const void* address, const char* name, std::uint32_t metaFlags)
{
    const float* floats = static_cast<const float*>(address);
    writer.TransferComposite(name, metaFlags, [&] {
        WriteFloats(writer, floats, kJSONVector3Members, "m_Center", 0);
        WriteFloats(writer, floats + 3, kJSONVector3Members, "m_Extent", 0);
    });
}

void WriteMatrix(JSONWriteTransfer& writer, const void* address, const char* name, std::uint32_t metaFlags)
{
    const float* floats = static_cast<const float*>(address);
    writer.TransferComposite(name, metaFlags, [&] {
        for (int member = 0; member < 16; ++member)
            writer.Transfer(floats[JSONMatrixFloatIndex(member)], kJSONMatrixNames[member], 0);
    });
}

void WriteColor32(JSONWriteTransfer& writer, const void* address, const char* name, std::uint32_t metaFlags)
{
    const std::uint8_t* bytes = static_cast<const std::uint8_t*>(address);
    writer.TransferComposite(name, metaFlags, [&] {
        for (int i = 0; i < 4; ++i)
            writer.Transfer(bytes[i], kJSONColorNames[i], 0);
    });
}

// The version goes with the mask: without it a reader takes the mask for the old form, in which
// bit 5 stood for bits 16 to 31 as well.
void WriteLayerMask(JSONWriteTransfer& writer, const void* address, const char* name, std::uint32_t metaFlags)
{
    writer.TransferComposite(name, metaFlags, [&] {
        writer.SetVersion(2);
        writer.Transfer(*static_cast<const std::uint32_t*>(address), "m_Bits", kJSONLayerMaskBitsMetaFlags);
    });
}

void WritePropertyName(JSONWriteTransfer& writer, const void* address, const char* name, std::uint32_t metaFlags)
{
    writer.TransferComposite(name, metaFlags,
                             [&] { writer.Transfer(*static_cast<const std::int32_t*>(address), "id", 0); });
}

// A null string is written as the empty string.
void WriteString(JSONWriteTransfer& writer, const void* address, const char* name, std::uint32_t metaFlags)
{
    core::string text(kMemTempAlloc);
    ScriptingStringToEngineString(text, *static_cast<MonoString* const*>(address));
    writer.TransferString(text.c_str(), text.size(), name, metaFlags);
}

void WriteReference(JSONWriteTransfer& writer, const void* address, const char* name, std::uint32_t metaFlags)
{
    const InstanceID id = ScriptingObjectToInstanceID(*static_cast<const ScriptingObjectPtr*>(address));
    FileReference reference = {id, 0};
    if (writer.GetFlags() & kTransferReadWriteFromSerializedFile)
        InstanceIDToFileReference(id, reference);
    writer.TransferComposite(name, metaFlags, [&] {
        writer.Transfer(static_cast<std::int32_t>(reference.m_FileID), "m_FileID", kJSONReferenceMemberMetaFlags);
        writer.Transfer(static_cast<std::int64_t>(reference.m_PathID), "m_PathID", kJSONReferenceMemberMetaFlags);
    });
}

template <ValueWriter* kWrite>
void WriteValue(const SerializationCommandArgs& args, ScriptTransferState& state, int, const SerializationCommand*)
{
    JSONWriteTransfer& writer = Writer(state);
    if (!SkipsJSONField(writer.GetFlags(), args.metaFlags))
        kWrite(writer, state.target.FieldAddress(args.offset), args.name, args.metaFlags);
}

void WriteElements(JSONWriteTransfer& writer, ValueWriter* write, const char* base, std::uint32_t count, int size,
                   const char* name, std::uint32_t metaFlags)
{
    writer.TransferComposite(name, metaFlags, [&] {
        writer.SetCurrentArray(count);
        for (std::uint32_t i = 0; i < count; ++i)
            write(writer, base + static_cast<std::size_t>(i) * size, nullptr, 0);
    });
}

template <ValueWriter* kWrite, int kSize>
void WriteArray(const SerializationCommandArgs& args, ScriptTransferState& state, int, const SerializationCommand*)
{
    JSONWriteTransfer& writer = Writer(state);
    if (SkipsJSONField(writer.GetFlags(), args.metaFlags))
        return;
    const ScriptingArraySlot& slot = *state.arraySlot;
    const char* base = static_cast<const char*>(ScriptingArraySlotElement(slot, 0, kSize));
    WriteElements(writer, kWrite, base, slot.length, kSize, args.name, args.metaFlags);
}

template <typename T>
void WriteFixedBuffer(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                      const SerializationCommand*)
{
    JSONWriteTransfer& writer = Writer(state);
    if (SkipsJSONField(writer.GetFlags(), args.metaFlags))
        return;
    const int bufferBytes = mono_class_array_element_size(args.typeClass);
    const std::uint32_t count = bufferBytes > 0 ? static_cast<std::uint32_t>(bufferBytes) / sizeof(T) : 0;
    WriteElements(writer, &WriteNumber<T>, static_cast<const char*>(state.target.FieldAddress(args.offset)), count,
                  sizeof(T), args.name, args.metaFlags);
}

void WriteNestedClass(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                      const SerializationCommand*)
{
    const ScriptFieldTarget nested = PrepareNestedTarget(args, state);
    CommandCursor owned = TakeOwnedCommands(state, args.childCount);
    JSONWriteTransfer& writer = Writer(state);
    if (SkipsJSONField(writer.GetFlags(), args.metaFlags))
        return;
    writer.TransferComposite(args.name, args.metaFlags, [&] { RunOwnedCommands(owned, nested, state); });
}

void WriteNestedClassArray(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                           const SerializationCommand*)
{
    CommandCursor owned = TakeOwnedCommands(state, args.childCount);
    JSONWriteTransfer& writer = Writer(state);
    if (SkipsJSONField(writer.GetFlags(), args.metaFlags))
        return;
    const ScriptingArraySlot& slot = *state.arraySlot;
    writer.TransferComposite(args.name, args.metaFlags, [&] {
        writer.SetCurrentArray(slot.length);
        if (slot.array == nullptr)
            return;
        const int elementSize = GetScriptingArrayElementSize(mono_object_get_class(slot.array));
        for (std::uint32_t i = 0; i < slot.length; ++i)
        {
            const ScriptFieldTarget element = NestedElementTarget(slot.array, args.elementClass, i, elementSize);
            writer.TransferComposite(nullptr, 0, [&] { RunOwnedCommands(owned, element, state); });
        }
    });
}

// A missing array or list is written as an empty array; nothing is stored into the field.
void WriteArrayField(const SerializationCommandArgs& args, ScriptTransferState& state, int remaining,
                     const SerializationCommand* next)
{
    const ArrayFieldAccess access = InitArrayFieldAccess(args, state.target);
    ScriptingArraySlot slot = GetFieldArray(access);
    if (slot.array == nullptr)
    {
        slot.array = reinterpret_cast<ScriptingObjectPtr>(
            NewScriptingArray(args.elementClass, GetScriptingClassArrayElementSize(args.elementClass), 0));
        slot.length = 0;
    }
    RunArrayElementHandler(args, state, slot, remaining, next);
}

void WriteCallback(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                   const SerializationCommand*)
{
    if (args.isBeforeSerialize && !(Writer(state).GetFlags() & kTransferSkipSerializationCallbacks))
        InvokeSerializationCallbackMethod(args, state);
}

FieldTransferHandlers MakeJSONWriteHandlers()
{
    FieldTransferHandlers handlers;
    auto row = [&handlers](int index, SerializationCommandFunction* value, SerializationCommandFunction* array,
                           SerializationCommandFunction* fixedBuffer) {
        handlers.rows[index] = {value, array, fixedBuffer};
    };
    row(kRowInt32, &WriteValue<&WriteNumber<std::int32_t>>, &WriteArray<&WriteNumber<std::int32_t>, 4>,
        &WriteFixedBuffer<std::int32_t>);
    row(kRowBoolean, &WriteValue<&WriteNumber<std::uint8_t>>, &WriteArray<&WriteNumber<std::uint8_t>, 1>,
        &WriteFixedBuffer<std::uint8_t>);
    row(kRowSingle, &WriteValue<&WriteNumber<float>>, &WriteArray<&WriteNumber<float>, 4>,
        &WriteFixedBuffer<float>);
    row(kRowString, &WriteValue<&WriteString>, &WriteArray<&WriteString, 8>, nullptr);
    row(kRowVector3, &WriteValue<&WriteFloatStruct<kJSONVector3Members>>,
        &WriteArray<&WriteFloatStruct<kJSONVector3Members>, 12>, nullptr);
    row(kRowVector2, &WriteValue<&WriteFloatStruct<kJSONVector2Members>>,
        &WriteArray<&WriteFloatStruct<kJSONVector2Members>, 8>, nullptr);
    row(kRowQuaternion, &WriteValue<&WriteFloatStruct<kJSONVector4Members>>,
        &WriteArray<&WriteFloatStruct<kJSONVector4Members>, 16>, nullptr);
    row(kRowColor, &WriteValue<&WriteFloatStruct<kJSONColorMembers>>,
        &WriteArray<&WriteFloatStruct<kJSONColorMembers>, 16>, nullptr);
    row(kRowBounds, &WriteValue<&WriteBounds>, &WriteArray<&WriteBounds, 24>, nullptr);
    row(kRowByte, &WriteValue<&WriteNumber<std::uint8_t>>, &WriteArray<&WriteNumber<std::uint8_t>, 1>,
        &WriteFixedBuffer<std::uint8_t>);
    row(kRowInt16, &WriteValue<&WriteNumber<std::int16_t>>, &WriteArray<&WriteNumber<std::int16_t>, 2>,
        &WriteFixedBuffer<std::int16_t>);
    row(kRowInt64, &WriteValue<&WriteNumber<std::int64_t>>, &WriteArray<&WriteNumber<std::int64_t>, 8>,
        &WriteFixedBuffer<std::int64_t>);
    row(kRowChar, &WriteValue<&WriteNumber<std::uint16_t>>, &WriteArray<&WriteNumber<std::uint16_t>, 2>,
        &WriteFixedBuffer<std::uint16_t>);
    row(kRowVector4, &WriteValue<&WriteFloatStruct<kJSONVector4Members>>,
        &WriteArray<&WriteFloatStruct<kJSONVector4Members>, 16>, nullptr);
    row(kRowRect, &WriteValue<&WriteFloatStruct<kJSONRectMembers>>,
        &WriteArray<&WriteFloatStruct<kJSONRectMembers>, 16>, nullptr);
    row(kRowMatrix4x4, &WriteValue<&WriteMatrix>, &WriteArray<&WriteMatrix, 64>, nullptr);
    row(kRowColor32, &WriteValue<&WriteColor32>, &WriteArray<&WriteColor32, 4>, nullptr);
    row(kRowLayerMask, &WriteValue<&WriteLayerMask>, &WriteArray<&WriteLayerMask, 4>, nullptr);
    row(kRowPropertyName, &WriteValue<&WritePropertyName>, &WriteArray<&WritePropertyName, 4>, nullptr);
    row(kRowSByte, &WriteValue<&WriteNumber<std::int8_t>>, &WriteArray<&WriteNumber<std::int8_t>, 1>,
        &WriteFixedBuffer<std::int8_t>);
    row(kRowUInt16, &WriteValue<&WriteNumber<std::uint16_t>>, &WriteArray<&WriteNumber<std::uint16_t>, 2>,
        &WriteFixedBuffer<std::uint16_t>);
    row(kRowUInt32, &WriteValue<&WriteNumber<std::uint32_t>>, &WriteArray<&WriteNumber<std::uint32_t>, 4>,
        &WriteFixedBuffer<std::uint32_t>);
    row(kRowUInt64, &WriteValue<&WriteNumber<std::uint64_t>>, &WriteArray<&WriteNumber<std::uint64_t>, 8>,
        &WriteFixedBuffer<std::uint64_t>);
    row(kRowDouble, &WriteValue<&WriteNumber<double>>, &WriteArray<&WriteNumber<double>, 8>,
        &WriteFixedBuffer<double>);
    SetWrapperRows<JSONWriteTransfer>(handlers);
    handlers.SetNonRowHandlers(&WriteCallback, &WriteArrayField, &WriteNestedClass, &WriteNestedClassArray,
                               &WriteValue<&WriteReference>, &WriteArray<&WriteReference, 8>);
    return handlers;
}

const FieldTransferHandlers s_JSONWriteHandlers = MakeJSONWriteHandlers();
} // namespace

const FieldTransferHandlers& GetJSONWriteFieldHandlers()
{
    return s_JSONWriteHandlers;
}

void TransferScriptFieldsJSONWrite(JSONWriteTransfer& writer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                   MonoScriptCache* scriptCache)
{
    RunScriptFieldTransfer(&writer, {kJSONWriteVisitorKind, 0}, instance, klass, scriptCache);
}
