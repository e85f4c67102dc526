#include "Runtime/Mono/Serialization/StreamWriteScriptFields.h"

#include <cstring>

#include "Runtime/BaseClasses/FileReference.h"
#include "Runtime/BaseClasses/ScriptingObjectIdentity.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/Serialization/FieldTransferTable.h"
#include "Runtime/Mono/Serialization/ScriptArrayFields.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/Mono/Serialization/WrapperScriptFields.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"

namespace
{
StreamWriteTransfer& Writer(const ScriptTransferState& state)
{
    return *static_cast<StreamWriteTransfer*>(state.visitor);
}

void WriteBytes(StreamWriteTransfer& writer, const void* bytes, std::uint64_t size)
{
    if (size != 0)
        writer.GetCachedWriter().Write(bytes, size);
}

void WriteCount(StreamWriteTransfer& writer, std::uint32_t count)
{
    std::int32_t value = static_cast<std::int32_t>(count);
    writer.TransferBasicData(value);
}

// A value stored as its bytes; 1- and 2-byte values are padded to 4.
template <int kSize>
void WriteValue(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                const SerializationCommand*)
{
    StreamWriteTransfer& writer = Writer(state);
    WriteBytes(writer, state.target.FieldAddress(args.offset), kSize);
    if constexpr (kSize < 4)
        writer.Align();
}

// The element count, the elements' bytes, padding to 4.
template <int kSize>
void WriteArray(const SerializationCommandArgs&, ScriptTransferState& state, int, const SerializationCommand*)
{
    StreamWriteTransfer& writer = Writer(state);
    const ScriptingArraySlot& slot = *state.arraySlot;
    WriteCount(writer, slot.length);
    WriteBytes(writer,
               GetScriptingArrayElementAddress(reinterpret_cast<ScriptingArrayPtr>(slot.array), 0, kSize),
               static_cast<std::uint64_t>(slot.length) * kSize);
    writer.Align();
}

// As an array of as many elements as the buffer holds.
template <int kSize>
void WriteFixedBuffer(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                      const SerializationCommand*)
{
    StreamWriteTransfer& writer = Writer(state);
    const int bufferBytes = mono_class_array_element_size(args.typeClass);
    const std::uint32_t count = bufferBytes > 0 ? static_cast<std::uint32_t>(bufferBytes / kSize) : 0;
    WriteCount(writer, count);
    WriteBytes(writer, state.target.FieldAddress(args.offset), static_cast<std::uint64_t>(count) * kSize);
    writer.Align();
}

// Stored row by row (e00, e01, ...) from the column-major managed matrix.
void WriteMatrixElements(StreamWriteTransfer& writer, const float* matrix)
{
    float rows[16];
    for (int k = 0; k < 16; ++k)
        rows[k] = matrix[(k % 4) * 4 + k / 4];
    WriteBytes(writer, rows, sizeof(rows));
}

void WriteMatrix(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                 const SerializationCommand*)
{
    WriteMatrixElements(Writer(state), static_cast<const float*>(state.target.FieldAddress(args.offset)));
}

void WriteMatrixArray(const SerializationCommandArgs&, ScriptTransferState& state, int,
                      const SerializationCommand*)
{
    StreamWriteTransfer& writer = Writer(state);
    const ScriptingArraySlot& slot = *state.arraySlot;
    WriteCount(writer, slot.length);
    for (std::uint32_t i = 0; i < slot.length; ++i)
        WriteMatrixElements(writer,
                            static_cast<const float*>(GetScriptingArrayElementAddress(
                                reinterpret_cast<ScriptingArrayPtr>(slot.array), static_cast<int>(i), 64)));
    writer.Align();
}

// Byte length, UTF-8 text up to its first zero byte, padding to 4.
void WriteString(StreamWriteTransfer& writer, MonoString* string)
{
    core::string text;
    ScriptingStringToEngineString(text, string);
    const std::uint32_t length = static_cast<std::uint32_t>(std::strlen(text.c_str()));
    WriteCount(writer, length);
    WriteBytes(writer, text.c_str(), length);
    writer.Align();
}

void WriteStringValue(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                      const SerializationCommand*)
{
    WriteString(Writer(state), *static_cast<MonoString**>(state.target.FieldAddress(args.offset)));
}

void WriteStringArray(const SerializationCommandArgs&, ScriptTransferState& state, int,
                      const SerializationCommand*)
{
    StreamWriteTransfer& writer = Writer(state);
    const ScriptingArraySlot& slot = *state.arraySlot;
    WriteCount(writer, slot.length);
    for (std::uint32_t i = 0; i < slot.length; ++i)
        WriteString(writer, GetScriptingArrayStringElement(reinterpret_cast<ScriptingArrayPtr>(slot.array),
                                                           static_cast<int>(i)));
    writer.Align();
}

void WriteReference(StreamWriteTransfer& writer, ScriptingObjectPtr object)
{
    const InstanceID id = ScriptingObjectToInstanceID(object);
    FileReference reference = {id, 0};
    if (writer.NeedsFlag(kTransferReadWriteFromSerializedFile))
        InstanceIDToFileReference(id, reference);
    writer.TransferBasicData(reference.m_FileID);
    writer.TransferBasicData(reference.m_PathID);
}

void WriteObjectReference(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                          const SerializationCommand*)
{
    WriteReference(Writer(state), *static_cast<ScriptingObjectPtr*>(state.target.FieldAddress(args.offset)));
}

void WriteObjectReferenceArray(const SerializationCommandArgs&, ScriptTransferState& state, int,
                               const SerializationCommand*)
{
    StreamWriteTransfer& writer = Writer(state);
    const ScriptingArraySlot& slot = *state.arraySlot;
    WriteCount(writer, slot.length);
    for (std::uint32_t i = 0; i < slot.length; ++i)
        WriteReference(writer, GetScriptingArrayObjectElement(reinterpret_cast<ScriptingArrayPtr>(slot.array),
                                                              static_cast<int>(i)));
    writer.Align();
}

void WriteNestedClassArray(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                           const SerializationCommand*)
{
    const ScriptingArraySlot& slot = *state.arraySlot;
    WriteCount(Writer(state), slot.length);
    RunOwnedCommandsPerElement(args, state, slot, slot.length);
}

// A missing array is written as an empty one; nothing is stored into the field.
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
    if (args.isBeforeSerialize && !Writer(state).NeedsFlag(kTransferSkipSerializationCallbacks))
        InvokeSerializationCallbackMethod(args, state);
}

FieldTransferHandlers MakeStreamWriteHandlers()
{
    FieldTransferHandlers handlers;
    auto row = [&handlers](int index, SerializationCommandFunction* value,
                           SerializationCommandFunction* array, SerializationCommandFunction* fixedBuffer) {
        handlers.rows[index] = {value, array, fixedBuffer};
    };
    row(kRowInt32, &WriteValue<4>, &WriteArray<4>, &WriteFixedBuffer<4>);
    row(kRowBoolean, &WriteValue<1>, &WriteArray<1>, &WriteFixedBuffer<1>);
    row(kRowSingle, &WriteValue<4>, &WriteArray<4>, &WriteFixedBuffer<4>);
    row(kRowString, &WriteStringValue, &WriteStringArray, nullptr);
    row(kRowVector3, &WriteValue<12>, &WriteArray<12>, nullptr);
    row(kRowVector2, &WriteValue<8>, &WriteArray<8>, nullptr);
    row(kRowQuaternion, &WriteValue<16>, &WriteArray<16>, nullptr);
    row(kRowColor, &WriteValue<16>, &WriteArray<16>, nullptr);
    row(kRowBounds, &WriteValue<24>, &WriteArray<24>, nullptr);
    row(kRowInt16, &WriteValue<2>, &WriteArray<2>, &WriteFixedBuffer<2>);
    row(kRowInt64, &WriteValue<8>, &WriteArray<8>, &WriteFixedBuffer<8>);
    row(kRowChar, &WriteValue<2>, &WriteArray<2>, &WriteFixedBuffer<2>);
    row(kRowVector4, &WriteValue<16>, &WriteArray<16>, nullptr);
    row(kRowRect, &WriteValue<16>, &WriteArray<16>, nullptr);
    row(kRowMatrix4x4, &WriteMatrix, &WriteMatrixArray, nullptr);
    row(kRowColor32, &WriteValue<4>, &WriteArray<4>, nullptr);
    row(kRowLayerMask, &WriteValue<4>, &WriteArray<4>, nullptr);
    row(kRowPropertyName, &WriteValue<4>, &WriteArray<4>, nullptr);
    row(kRowSByte, &WriteValue<1>, &WriteArray<1>, &WriteFixedBuffer<1>);
    row(kRowUInt32, &WriteValue<4>, &WriteArray<4>, &WriteFixedBuffer<4>);
    row(kRowUInt64, &WriteValue<8>, &WriteArray<8>, &WriteFixedBuffer<8>);
    row(kRowDouble, &WriteValue<8>, &WriteArray<8>, &WriteFixedBuffer<8>);
    SetWrapperRows<StreamWriteTransfer>(handlers);
    handlers.SetNonRowHandlers(&WriteCallback, &WriteArrayField, &TransferNestedClassCommand,
                               &WriteNestedClassArray, &WriteObjectReference, &WriteObjectReferenceArray);
    return handlers;
}

const FieldTransferHandlers s_StreamWriteHandlers = MakeStreamWriteHandlers();
StreamFieldTransferHandlersRegistration s_StreamWriteRegistration(kStreamWriteVisitorKind,
                                                                  s_StreamWriteHandlers);
} // namespace

void TransferScriptFieldsStreamWrite(StreamWriteTransfer& writer, ScriptingObjectPtr instance,
                                     ScriptingClassPtr klass, MonoScriptCache* scriptCache)
{
    RunScriptFieldTransfer(&writer, {kStreamWriteVisitorKind, 0}, instance, klass, scriptCache);
}
