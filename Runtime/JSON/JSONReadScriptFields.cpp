#include "Runtime/JSON/JSONReadScriptFields.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Runtime/BaseClasses/FileReference.h"
#include "Runtime/JSON/JSONNodeConversions.h"
#include "Runtime/JSON/JSONReadTransfer.h"
#include "Runtime/JSON/JSONScriptValueLayouts.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/Serialization/ScriptArrayFields.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/Mono/Serialization/WrapperScriptFields.h"
#include "Runtime/Serialize/TransferFlags.h"

namespace
{
JSONReadTransfer& Reader(const ScriptTransferState& state)
{
    return *static_cast<JSONReadTransfer*>(state.visitor);
}

// How the current node of the reader becomes one value of a row at an address (a field's, or an
// element's in a buffer).
typedef void NodeReader(JSONReadTransfer& reader, void* address);

template <typename T>
void ReadInteger(JSONReadTransfer& reader, void* address)
{
    *static_cast<T*>(address) =
        static_cast<T>(JSONNodeToInteger(*reader.GetCurrentNode(), std::is_unsigned_v<T>));
}

void ReadByte(JSONReadTransfer& reader, void* address)
{
    *static_cast<std::uint8_t*>(address) =
        JSONNodeToByte(*reader.GetCurrentNode(), (reader.GetAccumulatedMetaFlags() & kJSONBooleanMetaFlag) != 0);
}

template <typename T>
void Read64(JSONReadTransfer& reader, void* address)
{
    *static_cast<T*>(address) = static_cast<T>(
        JSONNodeTo64Bits(*reader.GetCurrentNode(), (reader.GetAccumulatedMetaFlags() & kJSONHex64MetaFlag) != 0));
}

template <typename T>
void ReadFloating(JSONReadTransfer& reader, void* address)
{
    *static_cast<T*>(address) = static_cast<T>(JSONNodeToDouble(*reader.GetCurrentNode()));
}

void ReadFloats(JSONReadTransfer& reader, float* floats, const JSONFloatMembers& members)
{
    for (int i = 0; i < members.count; ++i)
        reader.Transfer(floats[i], members.names[i], 0);
}

template <const JSONFloatMembers& kMembers>
void ReadFloatStruct(JSONReadTransfer& reader, void* address)
{
    ReadFloats(reader, static_cast<float*>(address), kMembers);
}

void ReadBounds(JSONReadTransfer& reader, void* address)
{
    float* floats = static_cast<float*>(address);
    reader.ReadMember("m_Center", 0, "Vector3f", [&](const JSONValue&) { ReadFloats(reader, floats, kJSONVector3Members); });
    reader.ReadMember("m_Extent", 0, "Vector3f",
                      [&](const JSONValue&) { ReadFloats(reader, floats + 3, kJSONVector3Members); });
}

void ReadMatrix(JSONReadTransfer& reader, void* address)
{
    float* floats = static_cast<float*>(address);
    for (int member = 0; member < 16; ++member)
        reader.Transfer(floats[JSONMatrixFloatIndex(member)], kJSONMatrixNames[member], 0);
}

void ReadColor32(JSONReadTransfer& reader, void* address)
{
    std::uint8_t* bytes = static_cast<std::uint8_t*>(address);
    for (int i = 0; i < 4; ++i)
        reader.Transfer(bytes[i], kJSONColorNames[i], 0);
}

// Masks of the first form, recognised by their data version, stored bit 5 for bits 16 to 31 too.
void ReadLayerMask(JSONReadTransfer& reader, void* address)
{
    std::uint32_t& mask = *static_cast<std::uint32_t*>(address);
    reader.Transfer(mask, "m_Bits", kJSONLayerMaskBitsMetaFlags);
    if (reader.GetDataVersion() == 1 && (mask & 0x20) != 0)
        mask |= 0xFFFF0000u;
}

void ReadPropertyName(JSONReadTransfer& reader, void* address)
{
    reader.Transfer(*static_cast<std::int32_t*>(address), "id", 0);
}

// The instance ID a reference member names: the file reference it holds when references are file
// references, else its "m_FileID" itself.
void ReadReferenceID(JSONReadTransfer& reader, void* address)
{
    FileReference reference = {0, 0};
    reader.Transfer(reference.m_FileID, "m_FileID", kJSONReferenceMemberMetaFlags);
    reader.Transfer(reference.m_PathID, "m_PathID", kJSONReferenceMemberMetaFlags);
    InstanceID id = reference.m_FileID;
    if (reader.GetFlags() & kTransferReadWriteFromSerializedFile)
    {
        id = 0;
        FileReferenceToInstanceID(reference, id);
    }
    *static_cast<std::int32_t*>(address) = id;
}

template <NodeReader* kRead, const char* kTypeName>
void ReadValue(const SerializationCommandArgs& args, ScriptTransferState& state, int, const SerializationCommand*)
{
    JSONReadTransfer& reader = Reader(state);
    void* address = state.target.FieldAddress(args.offset);
    reader.ReadMember(args.name, args.metaFlags, kTypeName, [&](const JSONValue&) { kRead(reader, address); });
}

// Whether an array member has elements to read: null has none, and a node of another kind none
// either, which is logged.
bool HoldsElements(const JSONValue& node)
{
    if (node.IsArray())
        return true;
    if (!node.IsNull())
        ErrorString("Unexpected node type.");
    return false;
}

// Reads the array member of the field into buffer, elements of size bytes starting as zero; null
// and other kinds of member give no elements (the latter logged). The reader's did-read flag tells
// whether the member was there.
std::uint32_t ReadElements(JSONReadTransfer& reader, const SerializationCommandArgs& args, NodeReader* read,
                           const char* elementTypeName, int size, dynamic_array<std::uint8_t>& buffer)
{
    std::uint32_t count = 0;
    reader.ReadMember(args.name, args.metaFlags, "vector", [&](const JSONValue& node) {
        if (!HoldsElements(node))
            return;
        count = node.Size();
        buffer.resize(static_cast<std::size_t>(count) * size, 0);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            reader.SetCurrentNode(&node[i]);
            reader.SetTypeName(elementTypeName);
            read(reader, buffer.data() + static_cast<std::size_t>(i) * size);
        }
    });
    return count;
}

template <NodeReader* kRead, const char* kTypeName, int kSize>
void ReadArray(const SerializationCommandArgs& args, ScriptTransferState& state, int, const SerializationCommand*)
{
    JSONReadTransfer& reader = Reader(state);
    dynamic_array<std::uint8_t> buffer(reader.GetMemoryLabel());
    const std::uint32_t count = ReadElements(reader, args, kRead, kTypeName, kSize, buffer);
    if (!reader.DidReadLastProperty())
        return;
    ScriptingArraySlot& slot = *state.arraySlot;
    UseScriptingArrayOfLength(slot, args.elementClass, count);
    if (count != 0)
        std::memcpy(ScriptingArraySlotElement(slot, 0, kSize), buffer.data(), static_cast<std::size_t>(count) * kSize);
}

template <typename T, NodeReader* kRead, const char* kTypeName>
void ReadFixedBuffer(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                     const SerializationCommand*)
{
    JSONReadTransfer& reader = Reader(state);
    const int bufferBytes = mono_class_array_element_size(args.typeClass);
    const std::uint32_t capacity = bufferBytes > 0 ? static_cast<std::uint32_t>(bufferBytes) / sizeof(T) : 0;
    dynamic_array<std::uint8_t> buffer(reader.GetMemoryLabel());
    const std::uint32_t count = ReadElements(reader, args, kRead, kTypeName, sizeof(T), buffer);
    const std::uint32_t copied = std::min(count, capacity);
    if (copied != 0)
        std::memcpy(state.target.FieldAddress(args.offset), buffer.data(), copied * sizeof(T));
}

void ReadStringField(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                     const SerializationCommand*)
{
    JSONReadTransfer& reader = Reader(state);
    core::string text(kMemTempAlloc);
    reader.ReadMember(args.name, args.metaFlags, "string", [&](const JSONValue&) { reader.ReadStringValue(text); });
    if (reader.DidReadLastProperty())
        StoreScriptingReference(state.target.FieldAddress(args.offset),
                                reinterpret_cast<ScriptingObjectPtr>(EngineStringToScriptingString(text.c_str())));
}

void ReadStringArray(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                     const SerializationCommand*)
{
    JSONReadTransfer& reader = Reader(state);
    dynamic_array<core::string> texts(kMemTempAlloc);
    reader.ReadMember(args.name, args.metaFlags, "vector", [&](const JSONValue& node) {
        if (!HoldsElements(node))
            return;
        texts.resize(node.Size());
        for (rapidjson::SizeType i = 0; i < node.Size(); ++i)
            JSONNodeToText(node[i], texts[i]);
    });
    if (reader.DidReadLastProperty())
        StoreScriptingStringElements(*state.arraySlot, args.elementClass, texts);
}

void ReadObjectReference(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                         const SerializationCommand*)
{
    JSONReadTransfer& reader = Reader(state);
    std::int32_t id = 0;
    reader.ReadMember(args.name, args.metaFlags, "PPtr<$>", [&](const JSONValue&) { ReadReferenceID(reader, &id); });
    if (reader.DidReadLastProperty())
        StoreScriptingReference(state.target.FieldAddress(args.offset),
                                ScriptingWrapperOfClass(id, args.typeClass, reader.GetFlags()));
}

constexpr char kPPtrTypeName[] = "PPtr<$>";

void ReadObjectReferenceArray(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                              const SerializationCommand*)
{
    JSONReadTransfer& reader = Reader(state);
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    const std::uint32_t count = ReadElements(reader, args, &ReadReferenceID, kPPtrTypeName, 4, buffer);
    if (!reader.DidReadLastProperty())
        return;
    dynamic_array<std::int32_t> ids(count, kMemTempAlloc);
    if (count != 0)
        std::memcpy(ids.data(), buffer.data(), count * sizeof(std::int32_t));
    StoreScriptingReferenceElements(*state.arraySlot, args.elementClass, ids, reader.GetFlags());
}

const char* ClassNameOrGeneric(ScriptingClassPtr klass)
{
    return klass != nullptr ? mono_class_get_name(klass) : "Generic Mono";
}

void ReadNestedClass(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                     const SerializationCommand*)
{
    const ScriptFieldTarget nested = PrepareNestedTarget(args, state);
    CommandCursor owned = TakeOwnedCommands(state, args.childCount);
    JSONReadTransfer& reader = Reader(state);
    reader.ReadMember(args.name, args.metaFlags, ClassNameOrGeneric(nested.objectClass),
                      [&](const JSONValue&) { RunOwnedCommands(owned, nested, state); });
}

void ReadNestedClassArray(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                          const SerializationCommand*)
{
    CommandCursor owned = TakeOwnedCommands(state, args.childCount);
    JSONReadTransfer& reader = Reader(state);
    ScriptingArraySlot& slot = *state.arraySlot;
    reader.ReadMember(args.name, args.metaFlags, "Array", [&](const JSONValue& node) {
        if (node.IsNull())
        {
            if (slot.length != 0)
                UseScriptingArrayOfLength(slot, args.elementClass, 0);
            return;
        }
        if (!node.IsArray())
        {
            ErrorString("Unexpected node type.");
            return;
        }
        const std::uint32_t count = node.Size();
        UseScriptingArrayOfLength(slot, args.elementClass, count);
        if (slot.array == nullptr)
            return;
        const int elementSize = GetScriptingArrayElementSize(mono_object_get_class(slot.array));
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const ScriptFieldTarget element = NestedElementTarget(slot.array, args.elementClass, i, elementSize);
            reader.SetCurrentNode(&node[i]);
            reader.SetTypeName(ClassNameOrGeneric(args.elementClass));
            RunOwnedCommands(owned, element, state);
        }
    });
}

void ReadCallback(const SerializationCommandArgs& args, ScriptTransferState& state, int, const SerializationCommand*)
{
    InvokeReadCallbackCommand(args, state, (Reader(state).GetFlags() & kTransferSkipSerializationCallbacks) != 0);
}

constexpr char kIntName[] = "int";
constexpr char kUInt8Name[] = "UInt8";
constexpr char kFloatName[] = "float";
constexpr char kVector3Name[] = "Vector3f";
constexpr char kVector2Name[] = "Vector2f";
constexpr char kQuaternionName[] = "Quaternionf";
constexpr char kColorName[] = "ColorRGBA";
constexpr char kBoundsName[] = "AABB";
constexpr char kSInt16Name[] = "SInt16";
constexpr char kSInt64Name[] = "SInt64";
constexpr char kUInt16Name[] = "UInt16";
constexpr char kVector4Name[] = "Vector4f";
constexpr char kRectName[] = "Rectf";
constexpr char kMatrixName[] = "Matrix4x4f";
constexpr char kBitFieldName[] = "BitField";
constexpr char kStringName[] = "string";
constexpr char kSInt8Name[] = "SInt8";
constexpr char kUInt32Name[] = "unsigned int";
constexpr char kUInt64Name[] = "UInt64";
constexpr char kDoubleName[] = "double";

template <NodeReader* kRead, const char* kTypeName, int kSize>
void SetRow(FieldTransferHandlers& handlers, int index)
{
    handlers.rows[index] = {&ReadValue<kRead, kTypeName>, &ReadArray<kRead, kTypeName, kSize>, nullptr};
}

template <typename T, NodeReader* kRead, const char* kTypeName>
void SetPrimitiveRow(FieldTransferHandlers& handlers, int index)
{
    handlers.rows[index] = {&ReadValue<kRead, kTypeName>, &ReadArray<kRead, kTypeName, sizeof(T)>,
                            &ReadFixedBuffer<T, kRead, kTypeName>};
}

FieldTransferHandlers MakeJSONReadHandlers()
{
    FieldTransferHandlers handlers;
    SetPrimitiveRow<std::int32_t, &ReadInteger<std::int32_t>, kIntName>(handlers, kRowInt32);
    SetPrimitiveRow<std::uint8_t, &ReadByte, kUInt8Name>(handlers, kRowBoolean);
    SetPrimitiveRow<float, &ReadFloating<float>, kFloatName>(handlers, kRowSingle);
    handlers.rows[kRowString] = {&ReadStringField, &ReadStringArray, nullptr};
    SetRow<&ReadFloatStruct<kJSONVector3Members>, kVector3Name, 12>(handlers, kRowVector3);
    SetRow<&ReadFloatStruct<kJSONVector2Members>, kVector2Name, 8>(handlers, kRowVector2);
    SetRow<&ReadFloatStruct<kJSONVector4Members>, kQuaternionName, 16>(handlers, kRowQuaternion);
    SetRow<&ReadFloatStruct<kJSONColorMembers>, kColorName, 16>(handlers, kRowColor);
    SetRow<&ReadBounds, kBoundsName, 24>(handlers, kRowBounds);
    SetPrimitiveRow<std::uint8_t, &ReadByte, kUInt8Name>(handlers, kRowByte);
    SetPrimitiveRow<std::int16_t, &ReadInteger<std::int16_t>, kSInt16Name>(handlers, kRowInt16);
    SetPrimitiveRow<std::int64_t, &Read64<std::int64_t>, kSInt64Name>(handlers, kRowInt64);
    SetPrimitiveRow<std::uint16_t, &ReadInteger<std::uint16_t>, kUInt16Name>(handlers, kRowChar);
    SetRow<&ReadFloatStruct<kJSONVector4Members>, kVector4Name, 16>(handlers, kRowVector4);
    SetRow<&ReadFloatStruct<kJSONRectMembers>, kRectName, 16>(handlers, kRowRect);
    SetRow<&ReadMatrix, kMatrixName, 64>(handlers, kRowMatrix4x4);
    SetRow<&ReadColor32, kColorName, 4>(handlers, kRowColor32);
    SetRow<&ReadLayerMask, kBitFieldName, 4>(handlers, kRowLayerMask);
    SetRow<&ReadPropertyName, kStringName, 4>(handlers, kRowPropertyName);
    SetPrimitiveRow<std::int8_t, &ReadInteger<std::int8_t>, kSInt8Name>(handlers, kRowSByte);
    SetPrimitiveRow<std::uint16_t, &ReadInteger<std::uint16_t>, kUInt16Name>(handlers, kRowUInt16);
    SetPrimitiveRow<std::uint32_t, &ReadInteger<std::uint32_t>, kUInt32Name>(handlers, kRowUInt32);
    SetPrimitiveRow<std::uint64_t, &Read64<std::uint64_t>, kUInt64Name>(handlers, kRowUInt64);
    SetPrimitiveRow<double, &ReadFloating<double>, kDoubleName>(handlers, kRowDouble);
    SetWrapperRows<JSONReadTransfer>(handlers);
    handlers.SetNonRowHandlers(&ReadCallback, &ReadArrayFieldCommand, &ReadNestedClass, &ReadNestedClassArray,
                               &ReadObjectReference, &ReadObjectReferenceArray);
    return handlers;
}

const FieldTransferHandlers s_JSONReadHandlers = MakeJSONReadHandlers();
} // namespace

const FieldTransferHandlers& GetJSONReadFieldHandlers()
{
    return s_JSONReadHandlers;
}

void TransferScriptFieldsJSONRead(JSONReadTransfer& reader, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                  MonoScriptCache* scriptCache)
{
    RunScriptFieldTransfer(&reader, {kJSONReadVisitorKind, 0}, instance, klass, scriptCache);
}
