#include "Runtime/Mono/Serialization/TypeTreeScriptFields.h"

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/Serialization/FieldTransferTable.h"
#include "Runtime/Mono/Serialization/ScriptArrayFields.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/Mono/Serialization/WrapperScriptFields.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
constexpr TransferMetaFlags kFloatVectorMetaFlag = 0x200000;
constexpr TransferMetaFlags kEngineMemberMetaFlag = 0x1;
constexpr TransferMetaFlags kBitsMetaFlags = 0x400001;

TypeTreeBuilder& BuilderOf(const ScriptTransferState& state)
{
    return *static_cast<TypeTreeBuilder*>(state.visitor);
}

// Where a member lies, for the node's offset; an element described from its class alone has no
// storage, and none of its members has.
const void* At(const void* base, std::size_t bytes)
{
    return base != nullptr ? static_cast<const char*>(base) + bytes : nullptr;
}

const void* FieldStorage(const ScriptTransferState& state, std::int32_t offset)
{
    return state.target.object != nullptr ? state.target.FieldAddress(offset) : nullptr;
}

// A leaf of the given byte size.
template <typename Size>
void Leaf(TypeTreeBuilder& builder, const char* name, const char* type, const void* address,
          TransferMetaFlags flags)
{
    builder.BeginTransfer(name, type, address, flags);
    Size size{};
    builder.TransferBasicData(size);
    builder.EndTransfer();
}

void FloatLeaves(TypeTreeBuilder& builder, const char* const* names, int count, const void* address,
                 TransferMetaFlags flags)
{
    for (int i = 0; i < count; ++i)
        Leaf<float>(builder, names[i], "float", At(address, i * sizeof(float)), flags);
}

// A struct of float members: its node, the members, the node closed.
void FloatStruct(TypeTreeBuilder& builder, const char* name, const char* type, const void* address,
                 TransferMetaFlags flags, const char* const* members, int count,
                 TransferMetaFlags memberFlags, int version)
{
    builder.BeginTransfer(name, type, address, flags);
    if (version != 1)
        builder.SetVersion(version);
    FloatLeaves(builder, members, count, address, memberFlags);
    builder.EndTransfer();
}

const char* const kXYZW[] = {"x", "y", "z", "w"};
const char* const kRGBA[] = {"r", "g", "b", "a"};
const char* const kRect[] = {"x", "y", "width", "height"};

void DescribeMatrix(TypeTreeBuilder& builder, const char* name, const void* address, TransferMetaFlags flags)
{
    static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                           "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
    builder.BeginTransfer(name, "Matrix4x4f", address, flags);
    for (int k = 0; k < 16; ++k)
        Leaf<float>(builder, kNames[k], "float", At(address, ((k % 4) * 4 + k / 4) * sizeof(float)), 0);
    builder.EndTransfer();
}

// The node of one value of the row; 1- and 2-byte values align after themselves unless they are
// an array's element.
void DescribeValue(TypeTreeBuilder& builder, int row, const char* name, const void* address,
                   TransferMetaFlags flags, bool isElement)
{
    bool aligns = false;
    switch (row)
    {
    case kRowInt32:
        Leaf<std::int32_t>(builder, name, "int", address, flags);
        break;
    case kRowBoolean:
    case kRowByte:
        Leaf<std::uint8_t>(builder, name, "UInt8", address, flags);
        aligns = true;
        break;
    case kRowSingle:
        Leaf<float>(builder, name, "float", address, flags);
        break;
    case kRowString:
    {
        core::string text;
        builder.Transfer(text, name, flags);
        break;
    }
    case kRowVector3:
        FloatStruct(builder, name, "Vector3f", address, flags | kFloatVectorMetaFlag, kXYZW, 3, 0, 1);
        break;
    case kRowVector2:
        FloatStruct(builder, name, "Vector2f", address, flags | kFloatVectorMetaFlag, kXYZW, 2, 0, 1);
        break;
    case kRowQuaternion:
        FloatStruct(builder, name, "Quaternionf", address, flags | kFloatVectorMetaFlag, kXYZW, 4, 0, 1);
        break;
    case kRowColor:
        FloatStruct(builder, name, "ColorRGBA", address, flags | kFloatVectorMetaFlag, kRGBA, 4,
                    kEngineMemberMetaFlag, 1);
        break;
    case kRowBounds:
    {
        builder.BeginTransfer(name, "AABB", address, flags);
        FloatStruct(builder, "m_Center", "Vector3f", address, kFloatVectorMetaFlag, kXYZW, 3, 0, 1);
        FloatStruct(builder, "m_Extent", "Vector3f", At(address, 3 * sizeof(float)), kFloatVectorMetaFlag,
                    kXYZW, 3, 0, 1);
        builder.EndTransfer();
        break;
    }
    case kRowInt16:
        Leaf<std::int16_t>(builder, name, "SInt16", address, flags);
        aligns = true;
        break;
    case kRowInt64:
        Leaf<std::int64_t>(builder, name, "SInt64", address, flags);
        break;
    case kRowChar:
    case kRowUInt16:
        Leaf<std::uint16_t>(builder, name, "UInt16", address, flags);
        aligns = true;
        break;
    case kRowVector4:
        FloatStruct(builder, name, "Vector4f", address, flags | kFloatVectorMetaFlag, kXYZW, 4, 0, 1);
        break;
    case kRowRect:
        FloatStruct(builder, name, "Rectf", address, flags, kRect, 4, 0, 2);
        break;
    case kRowMatrix4x4:
        DescribeMatrix(builder, name, address, flags);
        break;
    case kRowColor32:
        builder.BeginTransfer(name, "ColorRGBA", address, flags);
        builder.SetVersion(2);
        Leaf<std::uint32_t>(builder, "rgba", "unsigned int", address, kEngineMemberMetaFlag);
        builder.EndTransfer();
        break;
    case kRowLayerMask:
        builder.BeginTransfer(name, "BitField", address, flags);
        builder.SetVersion(2);
        Leaf<std::uint32_t>(builder, "m_Bits", "unsigned int", address, kBitsMetaFlags);
        builder.EndTransfer();
        break;
    case kRowPropertyName:
        builder.BeginTransfer(name, "string", address, flags);
        Leaf<std::int32_t>(builder, "id", "int", address, 0);
        builder.Align();
        builder.EndTransfer();
        break;
    case kRowSByte:
        Leaf<std::int8_t>(builder, name, "SInt8", address, flags);
        aligns = true;
        break;
    case kRowUInt32:
        Leaf<std::uint32_t>(builder, name, "unsigned int", address, flags);
        break;
    case kRowUInt64:
        Leaf<std::uint64_t>(builder, name, "UInt64", address, flags);
        break;
    case kRowDouble:
        Leaf<double>(builder, name, "double", address, flags);
        break;
    default:
        break;
    }
    if (aligns && !isElement)
        builder.Align();
}

bool HasSmallElements(int row)
{
    return row == kRowBoolean || row == kRowByte || row == kRowSByte || row == kRowInt16 || row == kRowChar ||
           row == kRowUInt16;
}

// The elements of any stored value are as large as a 4x4 matrix at most.
struct ElementTemporary
{
    alignas(8) unsigned char bytes[64] = {};
};

template <int kRow>
void DescribeValueField(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                        const SerializationCommand*)
{
    DescribeValue(BuilderOf(state), kRow, args.name, FieldStorage(state, args.offset), args.metaFlags, false);
}

// Opens name : type holding "Array" holding "size"; the caller adds the one element and closes.
void BeginArrayField(TypeTreeBuilder& builder, const char* name, const char* type, TransferMetaFlags flags,
                     std::int32_t& size)
{
    builder.BeginTransfer(name, type, &size, flags);
    builder.BeginArrayTransfer("Array", "Array", &size, 0);
}

// "vector" holding "Array" holding "size" and one "data" element; arrays and fixed buffers alike.
template <int kRow>
void DescribeArrayField(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                        const SerializationCommand*)
{
    TypeTreeBuilder& builder = BuilderOf(state);
    std::int32_t size = 0;
    ElementTemporary element;
    BeginArrayField(builder, args.name, "vector", args.metaFlags, size);
    DescribeValue(builder, kRow, "data", element.bytes, 0, true);
    builder.EndArrayTransfer();
    builder.Align();
    builder.EndTransfer();
    if (HasSmallElements(kRow))
        builder.Align();
}

core::string ReferenceTypeName(ScriptingClassPtr klass)
{
    core::string type("PPtr<$");
    type += klass != nullptr ? mono_class_get_name(klass) : "";
    type += ">";
    return type;
}

void DescribeReference(TypeTreeBuilder& builder, const char* name, const core::string& type,
                       const void* address, TransferMetaFlags flags)
{
    builder.BeginTransfer(name, type.c_str(), address, flags);
    Leaf<std::int32_t>(builder, "m_FileID", "int", address, kEngineMemberMetaFlag);
    Leaf<std::int64_t>(builder, "m_PathID", "SInt64", At(address, 4), kEngineMemberMetaFlag);
    builder.EndTransfer();
}

void DescribeObjectReference(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                             const SerializationCommand*)
{
    DescribeReference(BuilderOf(state), args.name, ReferenceTypeName(args.elementClass),
                      FieldStorage(state, args.offset), args.metaFlags);
}

void DescribeObjectReferenceArray(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                                  const SerializationCommand*)
{
    TypeTreeBuilder& builder = BuilderOf(state);
    std::int32_t size = 0;
    ElementTemporary element;
    BeginArrayField(builder, args.name, "vector", args.metaFlags, size);
    DescribeReference(builder, "data", ReferenceTypeName(args.elementClass), element.bytes, 0);
    builder.EndArrayTransfer();
    builder.EndTransfer();
}

void DescribeNestedClass(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                         const SerializationCommand*)
{
    TypeTreeBuilder& builder = BuilderOf(state);
    CommandCursor owned = TakeOwnedCommands(state, args.childCount);
    const ScriptFieldTarget target = PrepareNestedTarget(args, state);
    std::int32_t temporary = 0;
    builder.BeginTransfer(args.name, args.typeName, &temporary, args.metaFlags);
    RunOwnedCommands(owned, target, state);
    builder.EndTransfer();
}

// One element, described from its class alone.
void DescribeNestedClassArray(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                              const SerializationCommand*)
{
    TypeTreeBuilder& builder = BuilderOf(state);
    CommandCursor owned = TakeOwnedCommands(state, args.childCount);
    std::int32_t size = 0;
    BeginArrayField(builder, args.name, args.elementTypeName, args.metaFlags, size);
    builder.BeginTransfer(
        "data", args.elementClass != nullptr ? mono_class_get_name(args.elementClass) : "Generic Mono", &size,
        0);
    RunOwnedCommands(owned, {0, nullptr, args.elementClass, -1}, state);
    builder.EndTransfer();
    builder.EndArrayTransfer();
    builder.EndTransfer();
}

void DescribeArrayField(const SerializationCommandArgs& args, ScriptTransferState& state, int remaining,
                        const SerializationCommand* next)
{
    const ArrayFieldAccess access = InitArrayFieldAccess(args, state.target);
    ScriptingArraySlot slot = GetFieldArray(access);
    RunArrayElementHandler(args, state, slot, remaining, next);
}

void DescribeNoCallback(const SerializationCommandArgs&, ScriptTransferState&, int,
                        const SerializationCommand*)
{
}

template <int... kRows>
void AddRows(FieldTransferHandlers& handlers, std::integer_sequence<int, kRows...>)
{
    ((handlers.rows[kRows] = {&DescribeValueField<kRows>, &DescribeArrayField<kRows>,
                              &DescribeArrayField<kRows>}),
     ...);
}

FieldTransferHandlers MakeTypeTreeHandlers()
{
    FieldTransferHandlers handlers;
    AddRows(handlers, std::make_integer_sequence<int, kRowAnimationCurve>());
    AddRows(handlers,
            std::integer_sequence<int, kRowSByte, kRowUInt16, kRowUInt32, kRowUInt64, kRowDouble>());
    SetWrapperRows<TypeTreeBuilder>(handlers);
    handlers.SetNonRowHandlers(&DescribeNoCallback, &DescribeArrayField, &DescribeNestedClass,
                               &DescribeNestedClassArray, &DescribeObjectReference,
                               &DescribeObjectReferenceArray);
    return handlers;
}

const FieldTransferHandlers s_TypeTreeHandlers = MakeTypeTreeHandlers();
StreamFieldTransferHandlersRegistration s_TypeTreeRegistration(kTypeTreeVisitorKind, s_TypeTreeHandlers);
} // namespace

void TransferScriptFieldsTypeTree(TypeTreeBuilder& builder, ScriptingObjectPtr instance,
                                  ScriptingClassPtr klass, MonoScriptCache* scriptCache)
{
    RunScriptFieldTransfer(&builder, {kTypeTreeVisitorKind, 0}, instance, klass, scriptCache);
}
