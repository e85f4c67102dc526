#pragma once
// The flat command lists that script serialization runs over the fields of a managed object. A
// list is made once per class and kind of transfer (SerializedFieldRules.h) and kept in the class's
// serialization cache (ScriptSerializationCache.h); a transfer only walks the list and calls each
// command's function. A command that stands for nested data (a serializable class or an array of
// them) owns the childCount commands after it and runs them itself, on the nested target.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Mono/ScriptingMethods.h"

typedef MonoClass* ScriptingClassPtr;
typedef MonoObject* ScriptingObjectPtr;
typedef MonoClassField* ScriptingFieldPtr;

// Which visitor a list is made for; the value also numbers the visitor's field transfer table.
enum ScriptTransferVisitorKind : std::uint8_t
{
    kStreamReadVisitorKind = 1,
    kSwappedStreamReadVisitorKind = 2,
    kStreamWriteVisitorKind = 3,
    kSafeReadVisitorKind = 5,
    kTypeTreeVisitorKind = 6,
    kRemapVisitorKind = 7,
    kJSONWriteVisitorKind = 8,
    kJSONReadVisitorKind = 9,
};

struct TransferKindKey
{
    std::uint8_t visitorKind = 0;
    // 1: only the commands that can meet a reference to an engine object (the remapper's lists).
    std::uint8_t referencesOnly = 0;

    bool operator==(const TransferKindKey& other) const
    {
        return visitorKind == other.visitorKind && referencesOnly == other.referencesOnly;
    }
};

// Runtime type codes of the field types the rules tell apart.
enum ScriptingTypeCode : std::int32_t
{
    kScriptingTypeInt64 = 10,
    kScriptingTypeUInt64 = 11,
    kScriptingTypeValueType = 17,
    kScriptingTypeClass = 18,
    kScriptingTypeGenericInstance = 21,
    kScriptingTypeSingleDimensionArray = 29,
};

// Meta flags that the command builder adds.
constexpr std::uint32_t kFixedBufferMetaFlag = 0x8000000;
constexpr std::uint32_t kBooleanMetaFlag = 0x100;
constexpr std::uint32_t kCharMetaFlag = 0x2000000;

struct ScriptTransferState;
struct SerializationCommand;
struct SerializationCommandArgs;

// Every command's function: its own arguments, the state of the running range, how many commands
// follow it in that range and the one right after it.
typedef void SerializationCommandFunction(const SerializationCommandArgs& args, ScriptTransferState& state,
                                          int remaining, const SerializationCommand* next);

struct SerializationCommandArgs
{
    // The serialized field (for a fixed buffer, the buffer field).
    ScriptingFieldPtr field = nullptr;
    const char* name = nullptr;
    // The name of the class of the field's type.
    const char* typeName = nullptr;
    ScriptingClassPtr typeClass = nullptr;
    std::int32_t typeCode = 0;
    // The field's offset in its object, the object header included.
    std::int32_t offset = 0;
    std::uint32_t metaFlags = 0;
    // For arrays and lists the element class; otherwise the field's class again.
    ScriptingClassPtr elementClass = nullptr;
    std::int32_t elementTypeCode = 0;
    // For arrays and lists of serializable classes, the element class's name.
    const char* elementTypeName = nullptr;
    // For arrays and lists: what transfers the elements (called by the table's array-field handler).
    SerializationCommandFunction* elementHandler = nullptr;
    // For a generic List field, the list's backing items array; null for plain arrays.
    ScriptingFieldPtr listItemsField = nullptr;
    // Commands after this one that belong to it (nested classes and arrays of them).
    std::int32_t childCount = 0;
    std::uint8_t isValueType = 0;
    ScriptingMethodHandle callbackMethod;
    std::uint8_t isBeforeSerialize = 0;
    std::uint8_t isAfterDeserialize = 0;
};

struct SerializationCommand
{
    SerializationCommandFunction* function = nullptr;
    SerializationCommandArgs args;
};

typedef dynamic_array<SerializationCommand> SerializationCommandList;

// Where the fields being transferred live: a managed object, or a value embedded in one (a struct
// field, an element of an array of structs) at baseOffset.
struct ScriptFieldTarget
{
    std::uint8_t isObject = 1;
    ScriptingObjectPtr object = nullptr;
    ScriptingClassPtr objectClass = nullptr;
    std::int32_t baseOffset = -1;

    // The field offsets of a value type count the object header that an embedded value lacks.
    void* FieldAddress(std::int32_t offset) const
    {
        char* base = reinterpret_cast<char*>(object);
        return isObject ? base + offset : base + baseOffset + offset - 16;
    }
};

struct CommandCursor
{
    const SerializationCommand* begin = nullptr;
    const SerializationCommand* current = nullptr;
    const SerializationCommand* end = nullptr;
    std::int32_t remaining = 0;
    std::int32_t total = 0;
};

// A managed array with its length; an array field's handler receives its array through one.
struct ScriptingArraySlot
{
    ScriptingObjectPtr array = nullptr;
    // 0xFFFFFFFF: there is no array.
    std::uint32_t length = 0xFFFFFFFFu;
};

struct ScriptTransferState
{
    ScriptFieldTarget target;
    CommandCursor* cursor = nullptr;
    void* visitor = nullptr;
    // Set only while an array field's element handler runs.
    ScriptingArraySlot* arraySlot = nullptr;
};
