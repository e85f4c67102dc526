#include "Runtime/Mono/Serialization/StreamReadScriptFields.h"

#include <cstring>

#include "Runtime/BaseClasses/FileReference.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/FieldTransferTable.h"
#include "Runtime/Mono/Serialization/ScriptArrayFields.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/Mono/Serialization/WrapperScriptFields.h"
#include "Runtime/Serialize/StreamReadTransfer.h"

namespace
{
template <class Reader>
Reader& ReaderOf(const ScriptTransferState& state)
{
    return *static_cast<Reader*>(state.visitor);
}

// Element readers: one stored element into its managed storage.
template <class Reader, typename T>
void ReadScalar(Reader& reader, void* destination)
{
    T value;
    reader.TransferBasicData(value);
    std::memcpy(destination, &value, sizeof(T));
}

template <class Reader, int kFloats>
void ReadFloats(Reader& reader, void* destination)
{
    float* out = static_cast<float*>(destination);
    for (int i = 0; i < kFloats; ++i)
    {
        float value;
        reader.TransferBasicData(value);
        std::memcpy(out + i, &value, sizeof(float));
    }
}

// Four bytes in member order, never swapped.
template <class Reader>
void ReadColor32(Reader& reader, void* destination)
{
    reader.ReadDirect(destination, 4);
}

// Stored row by row into the column-major managed matrix.
template <class Reader>
void ReadMatrix(Reader& reader, void* destination)
{
    float matrix[16];
    for (int k = 0; k < 16; ++k)
        reader.TransferBasicData(matrix[(k % 4) * 4 + k / 4]);
    std::memcpy(destination, matrix, sizeof(matrix));
}

template <class Reader>
using ElementReader = void (*)(Reader&, void*);

template <class Reader, ElementReader<Reader> kRead, int kSize>
void ReadValue(const SerializationCommandArgs& args, ScriptTransferState& state, int,
               const SerializationCommand*)
{
    Reader& reader = ReaderOf<Reader>(state);
    kRead(reader, state.target.FieldAddress(args.offset));
    if constexpr (kSize < 4)
        reader.Align();
}

// A stored count; one the rest of the data cannot hold (each element taking at least
// minimalElementSize bytes) marks the data corrupt and reads as 0.
template <class Reader>
std::uint32_t ReadCount(Reader& reader, std::uint64_t minimalElementSize)
{
    std::int32_t count = 0;
    reader.TransferBasicData(count);
    return reader.AcceptCount(count, minimalElementSize) ? static_cast<std::uint32_t>(count) : 0u;
}

// count packed elements into a buffer sized once to them (native plain data in one block), then
// the padding after them.
template <class Reader, ElementReader<Reader> kRead, int kSize, bool kBulk>
void ReadElements(Reader& reader, std::uint32_t count, dynamic_array<std::uint8_t>& elements)
{
    elements.resize(static_cast<size_t>(count) * kSize);
    if constexpr (kBulk)
    {
        if (count != 0)
            reader.ReadDirect(elements.data(), elements.size());
    }
    else
    {
        for (std::uint32_t i = 0; i < count; ++i)
            kRead(reader, elements.data() + static_cast<size_t>(i) * kSize);
    }
    reader.Align();
}

// Packed elements: the count, the elements, padding.
template <class Reader, ElementReader<Reader> kRead, int kSize, bool kBulk>
void ReadArray(const SerializationCommandArgs& args, ScriptTransferState& state, int,
               const SerializationCommand*)
{
    Reader& reader = ReaderOf<Reader>(state);
    ScriptingArraySlot& slot = *state.arraySlot;
    const std::uint32_t count = ReadCount(reader, kSize);
    dynamic_array<std::uint8_t> elements(reader.GetMemoryLabel());
    ReadElements<Reader, kRead, kSize, kBulk>(reader, count, elements);
    UseScriptingArrayOfLength(slot, args.elementClass, count);
    if (slot.array != nullptr && count != 0)
        std::memcpy(ScriptingArraySlotElement(slot, 0, kSize), elements.data(), elements.size());
}

// The elements the buffer holds are replaced; stored ones beyond it are consumed and dropped.
template <class Reader, ElementReader<Reader> kRead, int kSize, bool kBulk>
void ReadFixedBuffer(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                     const SerializationCommand*)
{
    Reader& reader = ReaderOf<Reader>(state);
    const int bufferBytes = mono_class_array_element_size(args.typeClass);
    const std::uint32_t capacity = bufferBytes > 0 ? static_cast<std::uint32_t>(bufferBytes / kSize) : 0;
    const std::uint32_t count = ReadCount(reader, kSize);
    dynamic_array<std::uint8_t> elements(reader.GetMemoryLabel());
    ReadElements<Reader, kRead, kSize, kBulk>(reader, count, elements);
    const std::uint32_t kept = count < capacity ? count : capacity;
    if (kept != 0)
        std::memcpy(state.target.FieldAddress(args.offset), elements.data(),
                    static_cast<size_t>(kept) * kSize);
}

// Byte length, UTF-8 text, padding; a length the data cannot hold reads as empty.
template <class Reader>
void ReadEngineString(Reader& reader, core::string& text)
{
    const std::uint32_t length = ReadCount(reader, 1);
    text.resize(length);
    if (length != 0)
        reader.ReadDirect(text.data(), length);
    reader.Align();
}

template <class Reader>
void ReadStringValue(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                     const SerializationCommand*)
{
    core::string text;
    ReadEngineString(ReaderOf<Reader>(state), text);
    StoreScriptingReference(
        state.target.FieldAddress(args.offset),
        reinterpret_cast<ScriptingObjectPtr>(EngineStringToScriptingString(text.c_str())));
}

template <class Reader>
void ReadStringArray(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                     const SerializationCommand*)
{
    Reader& reader = ReaderOf<Reader>(state);
    ScriptingArraySlot& slot = *state.arraySlot;
    // Every stored string takes at least its 4-byte length.
    const std::uint32_t count = ReadCount(reader, 4);
    dynamic_array<core::string> texts(kMemTempAlloc);
    texts.resize(count);
    for (core::string& text : texts)
        ReadEngineString(reader, text);
    reader.Align();
    StoreScriptingStringElements(slot, args.elementClass, texts);
}

template <class Reader>
InstanceID ReadInstanceID(Reader& reader)
{
    FileReference reference = {0, 0};
    reader.TransferBasicData(reference.m_FileID);
    reader.TransferBasicData(reference.m_PathID);
    if (!reader.NeedsFlag(kTransferReadWriteFromSerializedFile))
        return reference.m_FileID;
    InstanceID id = 0;
    FileReferenceToInstanceID(reference, id);
    return id;
}

template <class Reader>
void ReadObjectReference(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                         const SerializationCommand*)
{
    Reader& reader = ReaderOf<Reader>(state);
    const InstanceID id = ReadInstanceID(reader);
    StoreScriptingReference(
        state.target.FieldAddress(args.offset),
        ScriptingWrapperOfClass(id, args.elementClass, static_cast<int>(reader.GetFlags())));
}

constexpr std::uint64_t kStoredReferenceSize = 12;

template <class Reader>
void ReadObjectReferenceArray(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                              const SerializationCommand*)
{
    Reader& reader = ReaderOf<Reader>(state);
    ScriptingArraySlot& slot = *state.arraySlot;
    const std::uint32_t count = ReadCount(reader, kStoredReferenceSize);
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    ids.resize(count);
    for (InstanceID& id : ids)
        id = ReadInstanceID(reader);
    reader.Align();
    StoreScriptingReferenceElements(slot, args.elementClass, ids, static_cast<int>(reader.GetFlags()));
}

template <class Reader>
void ReadNestedClassArray(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                          const SerializationCommand* next)
{
    Reader& reader = ReaderOf<Reader>(state);
    ScriptingArraySlot& slot = *state.arraySlot;
    // Elements whose fields store anything take at least a byte each; elements of classes
    // without stored fields take none, so their count is bounded on its own.
    bool elementsStoreBytes = false;
    for (std::int32_t i = 0; i < args.childCount && !elementsStoreBytes; ++i)
        elementsStoreBytes =
            next[i].function != &TransferNestedClassCommand && next[i].args.callbackMethod.IsNull();
    std::uint32_t count = ReadCount(reader, elementsStoreBytes ? 1 : 0);
    constexpr std::uint32_t kMaxElementsWithoutBytes = 1u << 16;
    if (!elementsStoreBytes && count > kMaxElementsWithoutBytes)
    {
        reader.AcceptCount(-1, 0);
        count = 0;
    }
    UseScriptingArrayOfLength(slot, args.elementClass, count);
    RunOwnedCommandsPerElement(args, state, slot, slot.array != nullptr ? count : 0);
}

template <class Reader>
void ReadCallback(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                  const SerializationCommand*)
{
    InvokeReadCallbackCommand(args, state,
                              ReaderOf<Reader>(state).NeedsFlag(kTransferSkipSerializationCallbacks));
}

template <class Reader>
FieldTransferHandlers MakeStreamReadHandlers()
{
    // The native reader copies plain elements in one block; the swapped one swaps each scalar.
    constexpr bool kBulk = !Reader::kSwapsBytes;
    FieldTransferHandlers handlers;
    auto row = [&handlers](int index, SerializationCommandFunction* value,
                           SerializationCommandFunction* array, SerializationCommandFunction* fixedBuffer) {
        handlers.rows[index] = {value, array, fixedBuffer};
    };
#define MOXEL_SCALAR_ROW(index, type, fixed)                                                                 \
    row(index, &ReadValue<Reader, &ReadScalar<Reader, type>, sizeof(type)>,                                  \
        &ReadArray<Reader, &ReadScalar<Reader, type>, sizeof(type), kBulk>,                                  \
        fixed ? &ReadFixedBuffer<Reader, &ReadScalar<Reader, type>, sizeof(type), kBulk> : nullptr)
#define MOXEL_FLOATS_ROW(index, floats)                                                                      \
    row(index, &ReadValue<Reader, &ReadFloats<Reader, floats>, floats * 4>,                                  \
        &ReadArray<Reader, &ReadFloats<Reader, floats>, floats * 4, kBulk>, nullptr)
    MOXEL_SCALAR_ROW(kRowInt32, std::int32_t, true);
    MOXEL_SCALAR_ROW(kRowBoolean, std::uint8_t, true);
    MOXEL_SCALAR_ROW(kRowSingle, float, true);
    row(kRowString, &ReadStringValue<Reader>, &ReadStringArray<Reader>, nullptr);
    MOXEL_FLOATS_ROW(kRowVector3, 3);
    MOXEL_FLOATS_ROW(kRowVector2, 2);
    MOXEL_FLOATS_ROW(kRowQuaternion, 4);
    MOXEL_FLOATS_ROW(kRowColor, 4);
    MOXEL_FLOATS_ROW(kRowBounds, 6);
    MOXEL_SCALAR_ROW(kRowInt16, std::int16_t, true);
    MOXEL_SCALAR_ROW(kRowInt64, std::int64_t, true);
    MOXEL_SCALAR_ROW(kRowChar, std::uint16_t, true);
    MOXEL_FLOATS_ROW(kRowVector4, 4);
    MOXEL_FLOATS_ROW(kRowRect, 4);
    row(kRowMatrix4x4, &ReadValue<Reader, &ReadMatrix<Reader>, 64>,
        &ReadArray<Reader, &ReadMatrix<Reader>, 64, false>, nullptr);
    row(kRowColor32, &ReadValue<Reader, &ReadColor32<Reader>, 4>,
        &ReadArray<Reader, &ReadColor32<Reader>, 4, kBulk>, nullptr);
    MOXEL_SCALAR_ROW(kRowLayerMask, std::uint32_t, false);
    MOXEL_SCALAR_ROW(kRowPropertyName, std::int32_t, false);
    MOXEL_SCALAR_ROW(kRowSByte, std::int8_t, true);
    MOXEL_SCALAR_ROW(kRowUInt32, std::uint32_t, true);
    MOXEL_SCALAR_ROW(kRowUInt64, std::uint64_t, true);
    MOXEL_SCALAR_ROW(kRowDouble, double, true);
#undef MOXEL_SCALAR_ROW
#undef MOXEL_FLOATS_ROW
    SetWrapperRows<Reader>(handlers);
    handlers.SetNonRowHandlers(&ReadCallback<Reader>, &ReadArrayFieldCommand, &TransferNestedClassCommand,
                               &ReadNestedClassArray<Reader>, &ReadObjectReference<Reader>,
                               &ReadObjectReferenceArray<Reader>);
    return handlers;
}

const FieldTransferHandlers s_StreamReadHandlers = MakeStreamReadHandlers<StreamReadTransfer>();
const FieldTransferHandlers s_SwappedReadHandlers = MakeStreamReadHandlers<SwappedStreamReadTransfer>();
StreamFieldTransferHandlersRegistration s_StreamReadRegistration(kStreamReadVisitorKind,
                                                                 s_StreamReadHandlers);
StreamFieldTransferHandlersRegistration s_SwappedReadRegistration(kSwappedStreamReadVisitorKind,
                                                                  s_SwappedReadHandlers);
} // namespace

void TransferScriptFieldsStreamRead(StreamReadTransfer& reader, ScriptingObjectPtr instance,
                                    ScriptingClassPtr klass, MonoScriptCache* scriptCache)
{
    RunScriptFieldTransfer(&reader, {kStreamReadVisitorKind, 0}, instance, klass, scriptCache);
}

void TransferScriptFieldsSwappedRead(SwappedStreamReadTransfer& reader, ScriptingObjectPtr instance,
                                     ScriptingClassPtr klass, MonoScriptCache* scriptCache)
{
    RunScriptFieldTransfer(&reader, {kSwappedStreamReadVisitorKind, 0}, instance, klass, scriptCache);
}
