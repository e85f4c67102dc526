#include "Runtime/Mono/Serialization/SafeReadScriptFields.h"

#include <cstdint>
#include <cstring>

#include "Runtime/BaseClasses/FileReference.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/Serialization/FieldTransferTable.h"
#include "Runtime/Mono/Serialization/ScriptArrayFields.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/Mono/Serialization/WrapperScriptFields.h"
#include "Runtime/Serialize/SafeReadTransfer.h"

namespace
{
SafeReadTransfer& ReaderOf(const ScriptTransferState& state)
{
    return *static_cast<SafeReadTransfer*>(state.visitor);
}

bool IsPresent(int result)
{
    return result != SafeReadTransfer::kFieldAbsent;
}

// One stored field into its destination: left when absent, converted when stored under another
// type (nothing without a converter), read by Form otherwise. Form::kCompared says whether the
// stored type name must be Form's.
template <class Form>
void ReadField(SafeReadTransfer& reader, const char* name, void* destination)
{
    ConversionFunction* converter = nullptr;
    const int result = reader.BeginField(name, Form::TypeName(), &converter, !Form::kCompared);
    if (!IsPresent(result))
        return;
    if (result == SafeReadTransfer::kFieldTypeDiffers)
    {
        if (converter != nullptr)
            converter(destination, reader);
    }
    else
        Form::Read(reader, destination);
    reader.EndField();
}

// The stored forms of the rows: type name, whether it is compared, the managed value's width, and
// how the current stored field is read into it.
template <typename T>
struct ScalarForm
{
    static constexpr bool kCompared = true;
    static constexpr bool kScalar = true;
    static constexpr int kWidth = sizeof(T);
    static const char* TypeName() { return SerializeTraits<T>::GetTypeString(); }
    static void Read(SafeReadTransfer& reader, void* destination)
    {
        T value;
        reader.ReadStoredValue(value);
        std::memcpy(destination, &value, sizeof(T));
    }
    static void Swap(void* element)
    {
        T value;
        std::memcpy(&value, element, sizeof(T));
        SwapEndianBytes(value);
        std::memcpy(element, &value, sizeof(T));
    }
};

struct FloatMemberForm : ScalarForm<float>
{
};

struct CompoundForm
{
    static constexpr bool kCompared = false;
    static constexpr bool kScalar = false;
};

// Members land as consecutive floats.
void ReadFloatMembers(SafeReadTransfer& reader, const char* const* names, int count, void* destination)
{
    for (int i = 0; i < count; ++i)
        ReadField<FloatMemberForm>(reader, names[i], static_cast<char*>(destination) + i * sizeof(float));
}

const char* const kXYZW[] = {"x", "y", "z", "w"};
const char* const kRGBA[] = {"r", "g", "b", "a"};
const char* const kRectMembers[] = {"x", "y", "width", "height"};

template <int kCount, const char* const* kNames>
struct FloatMembersForm : CompoundForm
{
    static constexpr int kWidth = kCount * sizeof(float);
    static void Read(SafeReadTransfer& reader, void* destination)
    {
        ReadFloatMembers(reader, kNames, kCount, destination);
    }
};

struct Vector3Form : FloatMembersForm<3, kXYZW>
{
    static const char* TypeName() { return "Vector3f"; }
};
struct Vector2Form : FloatMembersForm<2, kXYZW>
{
    static const char* TypeName() { return "Vector2f"; }
};
struct Vector4Form : FloatMembersForm<4, kXYZW>
{
    static const char* TypeName() { return "Vector4f"; }
};
struct QuaternionForm : FloatMembersForm<4, kXYZW>
{
    static const char* TypeName() { return "Quaternionf"; }
};
struct ColorForm : FloatMembersForm<4, kRGBA>
{
    static const char* TypeName() { return "ColorRGBA"; }
};

struct RectForm : CompoundForm
{
    static constexpr int kWidth = 16;
    static const char* TypeName() { return "Rectf"; }
    static void Read(SafeReadTransfer& reader, void* destination)
    {
        reader.SetVersion(2);
        ReadFloatMembers(reader, kRectMembers, 4, destination);
    }
};

// Centre then extent, each a vector of its own.
struct BoundsForm : CompoundForm
{
    static constexpr int kWidth = 24;
    static const char* TypeName() { return "AABB"; }
    static void Read(SafeReadTransfer& reader, void* destination)
    {
        ReadField<Vector3Form>(reader, "m_Center", destination);
        ReadField<Vector3Form>(reader, "m_Extent", static_cast<char*>(destination) + 3 * sizeof(float));
    }
};

// Member eij (row i, column j) lands at float 4j + i of the column-major managed matrix.
struct MatrixForm : CompoundForm
{
    static constexpr int kWidth = 64;
    static const char* TypeName() { return "Matrix4x4f"; }
    static void Read(SafeReadTransfer& reader, void* destination)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int k = 0; k < 16; ++k)
            ReadField<FloatMemberForm>(
                reader, kNames[k], static_cast<char*>(destination) + ((k % 4) * 4 + k / 4) * sizeof(float));
    }
};

// "rgba": the four component bytes in stored order, whatever the data's byte order.
struct PackedColorForm : ScalarForm<std::uint32_t>
{
    static void Read(SafeReadTransfer& reader, void* destination) { reader.ReadStoredBytes(destination, 4); }
};

struct Color32Form : CompoundForm
{
    static constexpr int kWidth = 4;
    static const char* TypeName() { return "ColorRGBA"; }
    static void Read(SafeReadTransfer& reader, void* destination)
    {
        reader.SetVersion(2);
        ReadField<PackedColorForm>(reader, "rgba", destination);
    }
};

// Masks stored before the upper layers existed set them all when bit 5 was set.
struct LayerMaskForm : CompoundForm
{
    static constexpr int kWidth = 4;
    static const char* TypeName() { return "BitField"; }
    static void Read(SafeReadTransfer& reader, void* destination)
    {
        reader.SetVersion(2);
        std::uint32_t bits;
        std::memcpy(&bits, destination, sizeof(bits));
        ReadField<ScalarForm<std::uint32_t>>(reader, "m_Bits", &bits);
        if (reader.IsVersion(1) && (bits & 0x20u) != 0)
            bits |= 0xFFFF0000u;
        std::memcpy(destination, &bits, sizeof(bits));
    }
};

struct PropertyNameForm : CompoundForm
{
    static constexpr int kWidth = 4;
    static const char* TypeName() { return "string"; }
    static void Read(SafeReadTransfer& reader, void* destination)
    {
        ReadField<ScalarForm<std::int32_t>>(reader, "id", destination);
    }
};

template <class Form>
void SafeReadValue(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                   const SerializationCommand*)
{
    ReadField<Form>(ReaderOf(state), args.name, state.target.FieldAddress(args.offset));
}

// The element loop over the stored "Array" of the current field: sizes nothing itself. prepare(i)
// runs before element i is looked up; read(i, result, converter) reads it (result kFieldTypeDiffers:
// convert with converter when there is one); block(count) may read all elements at once when they
// lie by position and answers whether it did.
template <class Prepare, class Read, class Block>
void ForEachStoredElement(SafeReadTransfer& reader, const char* typeName, bool compared, std::uint32_t count,
                          Prepare&& prepare, Read&& read, Block&& block)
{
    if (count == 0)
        return;
    prepare(0u);
    if (reader.BeginArrayElements(typeName, !compared) == SafeReadTransfer::kFieldFixed)
    {
        if (!block(count))
        {
            for (std::uint32_t i = 0; i < count; ++i)
            {
                prepare(i);
                reader.SeekElement(i);
                read(i, SafeReadTransfer::kFieldFixed, nullptr);
            }
        }
        reader.EndField();
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i)
    {
        prepare(i);
        ConversionFunction* converter = nullptr;
        const int result = reader.BeginField("data", typeName, &converter, !compared);
        if (!IsPresent(result))
            continue;
        read(i, result, converter);
        reader.EndField();
    }
}

// Opens the stored "Array" of the current field and gives its accepted count; false when there is
// none. The caller ends it with EndArrayTransfer.
bool BeginStoredArray(SafeReadTransfer& reader, std::uint32_t initialCount, std::uint32_t& count)
{
    std::int32_t size = static_cast<std::int32_t>(initialCount);
    if (!reader.BeginArrayTransfer("Array", "Array", &size))
        return false;
    count = static_cast<std::uint32_t>(reader.AcceptArraySize(size));
    return true;
}

auto NothingToPrepare = [](std::uint32_t) {};

// The elements of the field named name (a "vector" of any stored type name) into a buffer sized to
// the stored count; false when the field is not stored.
template <class Form>
bool ReadElementBuffer(SafeReadTransfer& reader, const char* name, dynamic_array<std::uint8_t>& elements)
{
    if (!IsPresent(reader.BeginField(name, "vector", nullptr, true)))
        return false;
    std::uint32_t count = 0;
    if (BeginStoredArray(reader, 0, count))
    {
        if (!elements.resize(static_cast<size_t>(count) * Form::kWidth))
        {
            count = 0;
            elements.clear();
        }
        auto read = [&](std::uint32_t i, int result, ConversionFunction* converter)
        {
            void* slot = elements.data() + static_cast<size_t>(i) * Form::kWidth;
            if (result == SafeReadTransfer::kFieldTypeDiffers)
            {
                if (converter != nullptr)
                    converter(slot, reader);
            }
            else
                Form::Read(reader, slot);
        };
        auto block = [&](std::uint32_t n)
        {
            if constexpr (Form::kScalar)
            {
                if (reader.GetElementByteSize() != static_cast<std::uint64_t>(Form::kWidth))
                    return false;
                reader.ReadElementBlock(elements.data(), n, Form::kWidth);
                if (reader.NeedsFlag(kTransferSwapEndianess) && Form::kWidth > 1)
                {
                    for (std::uint32_t i = 0; i < n; ++i)
                        Form::Swap(elements.data() + static_cast<size_t>(i) * Form::kWidth);
                }
                return true;
            }
            else
            {
                (void)n;
                return false;
            }
        };
        ForEachStoredElement(reader, Form::TypeName(), Form::kCompared, count, NothingToPrepare, read, block);
        reader.EndArrayTransfer();
    }
    reader.EndField();
    return true;
}

template <class Form>
void SafeReadArray(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                   const SerializationCommand*)
{
    SafeReadTransfer& reader = ReaderOf(state);
    ScriptingArraySlot& slot = *state.arraySlot;
    dynamic_array<std::uint8_t> elements(reader.GetMemoryLabel());
    if (!ReadElementBuffer<Form>(reader, args.name, elements))
        return;
    const std::uint32_t count = static_cast<std::uint32_t>(elements.size() / Form::kWidth);
    UseScriptingArrayOfLength(slot, args.elementClass, count);
    if (slot.array != nullptr && count != 0)
        std::memcpy(ScriptingArraySlotElement(slot, 0, Form::kWidth), elements.data(), elements.size());
}

// The buffer's first stored elements are replaced; elements beyond the stored count keep their
// values and stored ones beyond the buffer are dropped.
template <class Form>
void SafeReadFixedBuffer(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                         const SerializationCommand*)
{
    SafeReadTransfer& reader = ReaderOf(state);
    dynamic_array<std::uint8_t> elements(reader.GetMemoryLabel());
    if (!ReadElementBuffer<Form>(reader, args.name, elements))
        return;
    const int bufferBytes = mono_class_array_element_size(args.typeClass);
    const size_t capacity = bufferBytes > 0 ? static_cast<size_t>(bufferBytes / Form::kWidth) : 0;
    const size_t count = elements.size() / Form::kWidth;
    const size_t kept = count < capacity ? count : capacity;
    if (kept != 0)
        std::memcpy(state.target.FieldAddress(args.offset), elements.data(), kept * Form::kWidth);
}

// A string stored under another type is still stored, as the empty string.
void SafeReadString(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                    const SerializationCommand*)
{
    SafeReadTransfer& reader = ReaderOf(state);
    core::string text;
    reader.Transfer(text, args.name);
    if (reader.DidReadLastField())
        StoreScriptingReference(
            state.target.FieldAddress(args.offset),
            reinterpret_cast<ScriptingObjectPtr>(EngineStringToScriptingString(text.c_str())));
}

void SafeReadStringArray(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                         const SerializationCommand*)
{
    SafeReadTransfer& reader = ReaderOf(state);
    ScriptingArraySlot& slot = *state.arraySlot;
    if (!IsPresent(reader.BeginField(args.name, "vector", nullptr, true)))
        return;
    dynamic_array<core::string> texts(kMemTempAlloc);
    reader.TransferArray(texts);
    reader.EndField();
    StoreScriptingStringElements(slot, args.elementClass, texts);
}

// A reference's members in the current field: a file reference of a serialized file, else the
// instance ID itself in "m_FileID". One without "m_FileID" names nothing.
InstanceID ReadStoredReference(SafeReadTransfer& reader)
{
    FileReference reference = {0, 0};
    reader.Transfer(reference.m_FileID, "m_FileID");
    if (!reader.NeedsFlag(kTransferReadWriteFromSerializedFile))
    {
        std::int64_t unused = 0;
        reader.Transfer(unused, "m_PathID");
        return reference.m_FileID;
    }
    reader.Transfer(reference.m_PathID, "m_PathID");
    InstanceID id = 0;
    FileReferenceToInstanceID(reference, id);
    return id;
}

// Reference node types name the class they refer to; they are not compared.
constexpr const char* kReferenceTypeName = "PPtr<$>";

void SafeReadObjectReference(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                             const SerializationCommand*)
{
    SafeReadTransfer& reader = ReaderOf(state);
    if (!IsPresent(reader.BeginField(args.name, kReferenceTypeName, nullptr, true)))
        return;
    const InstanceID id = ReadStoredReference(reader);
    reader.EndField();
    StoreScriptingReference(
        state.target.FieldAddress(args.offset),
        ScriptingWrapperOfClass(id, args.elementClass, static_cast<int>(reader.GetFlags())));
}

void SafeReadObjectReferenceArray(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                                  const SerializationCommand*)
{
    SafeReadTransfer& reader = ReaderOf(state);
    ScriptingArraySlot& slot = *state.arraySlot;
    if (!IsPresent(reader.BeginField(args.name, "vector", nullptr, true)))
        return;
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    std::uint32_t count = 0;
    if (BeginStoredArray(reader, 0, count))
    {
        if (!ids.resize(count))
        {
            count = 0;
            ids.clear();
        }
        auto read = [&](std::uint32_t i, int, ConversionFunction*) { ids[i] = ReadStoredReference(reader); };
        auto block = [](std::uint32_t) { return false; };
        ForEachStoredElement(reader, kReferenceTypeName, false, count, NothingToPrepare, read, block);
        reader.EndArrayTransfer();
    }
    reader.EndField();
    StoreScriptingReferenceElements(slot, args.elementClass, ids, static_cast<int>(reader.GetFlags()));
}

// The owned commands leave the outer range first, so they never run there, stored or not; a null
// class field has its new instance before the lookup, and keeps it when nothing is stored.
void SafeReadNestedClass(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                         const SerializationCommand*)
{
    SafeReadTransfer& reader = ReaderOf(state);
    CommandCursor owned = TakeOwnedCommands(state, args.childCount);
    const ScriptFieldTarget target = PrepareNestedTarget(args, state);
    if (!IsPresent(reader.BeginField(args.name, args.typeName, nullptr, true)))
        return;
    RunOwnedCommands(owned, target, state);
    reader.EndField();
}

void SafeReadNestedClassArray(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                              const SerializationCommand*)
{
    SafeReadTransfer& reader = ReaderOf(state);
    ScriptingArraySlot& slot = *state.arraySlot;
    CommandCursor owned = TakeOwnedCommands(state, args.childCount);
    if (!IsPresent(reader.BeginField(args.name, args.elementTypeName, nullptr, true)))
        return;
    std::uint32_t count = 0;
    if (BeginStoredArray(reader, slot.array != nullptr ? slot.length : 0, count))
    {
        UseScriptingArrayOfLength(slot, args.elementClass, count);
        if (slot.array == nullptr)
            count = 0;
        const int elementSize =
            slot.array != nullptr ? GetScriptingArrayElementSize(mono_object_get_class(slot.array)) : 0;
        const char* elementType =
            args.elementClass != nullptr ? mono_class_get_name(args.elementClass) : "Generic Mono";
        ScriptFieldTarget element;
        auto prepare = [&](std::uint32_t i)
        { element = NestedElementTarget(slot.array, args.elementClass, i, elementSize); };
        auto read = [&](std::uint32_t, int, ConversionFunction*) { RunOwnedCommands(owned, element, state); };
        auto block = [](std::uint32_t) { return false; };
        ForEachStoredElement(reader, elementType, false, count, prepare, read, block);
        reader.EndArrayTransfer();
    }
    reader.EndField();
}

void SafeReadCallback(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                      const SerializationCommand*)
{
    InvokeReadCallbackCommand(args, state, ReaderOf(state).NeedsFlag(kTransferSkipSerializationCallbacks));
}

template <int kRow, class Form, bool kFixedBuffer>
void AddRow(FieldTransferHandlers& handlers)
{
    handlers.rows[kRow] = {&SafeReadValue<Form>, &SafeReadArray<Form>,
                           kFixedBuffer ? &SafeReadFixedBuffer<Form> : nullptr};
}

FieldTransferHandlers MakeSafeReadHandlers()
{
    FieldTransferHandlers handlers;
    AddRow<kRowInt32, ScalarForm<std::int32_t>, true>(handlers);
    AddRow<kRowBoolean, ScalarForm<std::uint8_t>, true>(handlers);
    AddRow<kRowSingle, ScalarForm<float>, true>(handlers);
    handlers.rows[kRowString] = {&SafeReadString, &SafeReadStringArray, nullptr};
    AddRow<kRowVector3, Vector3Form, false>(handlers);
    AddRow<kRowVector2, Vector2Form, false>(handlers);
    AddRow<kRowQuaternion, QuaternionForm, false>(handlers);
    AddRow<kRowColor, ColorForm, false>(handlers);
    AddRow<kRowBounds, BoundsForm, false>(handlers);
    AddRow<kRowByte, ScalarForm<std::uint8_t>, true>(handlers);
    AddRow<kRowInt16, ScalarForm<std::int16_t>, true>(handlers);
    AddRow<kRowInt64, ScalarForm<std::int64_t>, true>(handlers);
    AddRow<kRowChar, ScalarForm<std::uint16_t>, true>(handlers);
    AddRow<kRowVector4, Vector4Form, false>(handlers);
    AddRow<kRowRect, RectForm, false>(handlers);
    AddRow<kRowMatrix4x4, MatrixForm, false>(handlers);
    AddRow<kRowColor32, Color32Form, false>(handlers);
    AddRow<kRowLayerMask, LayerMaskForm, false>(handlers);
    AddRow<kRowPropertyName, PropertyNameForm, false>(handlers);
    AddRow<kRowSByte, ScalarForm<std::int8_t>, true>(handlers);
    AddRow<kRowUInt16, ScalarForm<std::uint16_t>, true>(handlers);
    AddRow<kRowUInt32, ScalarForm<std::uint32_t>, true>(handlers);
    AddRow<kRowUInt64, ScalarForm<std::uint64_t>, true>(handlers);
    AddRow<kRowDouble, ScalarForm<double>, true>(handlers);
    SetWrapperRows<SafeReadTransfer>(handlers);
    handlers.SetNonRowHandlers(&SafeReadCallback, &ReadArrayFieldCommand, &SafeReadNestedClass,
                               &SafeReadNestedClassArray, &SafeReadObjectReference,
                               &SafeReadObjectReferenceArray);
    return handlers;
}

const FieldTransferHandlers s_SafeReadHandlers = MakeSafeReadHandlers();
StreamFieldTransferHandlersRegistration s_SafeReadRegistration(kSafeReadVisitorKind, s_SafeReadHandlers);
} // namespace

void TransferScriptFieldsSafeRead(SafeReadTransfer& reader, ScriptingObjectPtr instance,
                                  ScriptingClassPtr klass, MonoScriptCache* scriptCache)
{
    if (instance == nullptr || klass == nullptr)
        return;
    reader.SetCurrentTypeName(mono_class_get_name(klass));
    RunScriptFieldTransfer(&reader, {kSafeReadVisitorKind, 0}, instance, klass, scriptCache);
}
