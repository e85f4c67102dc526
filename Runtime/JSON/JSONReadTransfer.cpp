#include "Runtime/JSON/JSONReadTransfer.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "Runtime/JSON/JSONNodeConversions.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/GradientTransfer.h"
#include "Runtime/Serialize/RenamedFields.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr size_t kReservedLevels = 64;
const char kSerializedVersionName[] = "serializedVersion";

std::int32_t VersionOfValue(const JSONValue& value)
{
    if (value.IsInt())
        return value.GetInt();
    if (value.IsNumber())
    {
        const double number = value.GetDouble();
        // Out of range (and NaN) converts to nothing rather than to an undefined value.
        if (!(number > -2147483649.0 && number < 2147483648.0))
            return 0;
        return static_cast<std::int32_t>(number);
    }
    if (value.IsString())
        return StringToInt(value.GetString());
    return 0;
}

const JSONValue* FindVersionMember(const JSONValue* node)
{
    if (node == nullptr || !node->IsObject())
        return nullptr;
    const JSONValue::ConstMemberIterator found = node->FindMember(kSerializedVersionName);
    return found != node->MemberEnd() ? &found->value : nullptr;
}
} // namespace

JSONReadTransfer::JSONReadTransfer(char* text, int transferFlags, MemLabelIdentifier memoryLabel, bool inSitu)
    : m_ArrayIndexStack(kMemTempAlloc)
{
    Init(transferFlags | kJSONTransferFlag, memoryLabel);
    m_ParseResult = ParseJSONDocument(m_Document, text, inSitu);
    if (!m_ParseResult.IsError())
        m_CurrentNode = &m_Document;
}

void JSONReadTransfer::Init(int transferFlags, MemLabelIdentifier memoryLabel)
{
    m_Flags = transferFlags;
    m_MemoryLabel = memoryLabel;
    m_TypeName = nullptr;
    m_NodeStack.clear();
    m_VersionStack.clear();
    m_ArrayIndexStack.clear();
    m_NodeStack.set_memory_label(kMemTempAlloc);
    m_VersionStack.set_memory_label(kMemTempAlloc);
    m_ArrayIndexStack.set_memory_label(kMemTempAlloc);
    m_NodeStack.reserve(kReservedLevels);
    m_VersionStack.reserve(kReservedLevels);
    m_VersionStack.push_back(VersionEntry{-1, 0});
    m_ArrayIndexStack.push_back(0);
}

const JSONValue* JSONReadTransfer::LookUp(const JSONValue* node, const char* name, size_t nameLength)
{
    if (node == nullptr)
        return nullptr;
    if (node->IsObject())
    {
        if (name == nullptr)
            return nullptr;
        for (JSONValue::ConstMemberIterator member = node->MemberBegin(); member != node->MemberEnd(); ++member)
        {
            if (member->name.GetStringLength() == nameLength &&
                std::memcmp(member->name.GetString(), name, nameLength) == 0)
                return &member->value;
        }
        return nullptr;
    }
    if (node->IsArray())
    {
        std::uint32_t& index = m_ArrayIndexStack.back();
        if (index >= node->Size())
            return nullptr;
        return &(*node)[index++];
    }
    return nullptr;
}

const JSONValue* JSONReadTransfer::FindChild(const JSONValue* node, const char* name)
{
    return LookUp(node, name, name != nullptr ? std::strlen(name) : 0);
}

const JSONValue* JSONReadTransfer::GetValueForKey(const JSONValue* node, const char* name)
{
    const JSONValue* found = FindChild(node, name);
    if (found != nullptr || m_TypeName == nullptr || name == nullptr || node == nullptr || !node->IsObject())
        return found;
    const RenamedFieldSet* oldNames = FindRenamedFieldSet(GetRenamedFieldMap(), m_TypeName, name);
    if (oldNames == nullptr)
        return nullptr;
    for (const char* oldName : *oldNames)
    {
        found = FindChild(node, oldName);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

void JSONReadTransfer::PushNode(const char* name)
{
    m_NodeStack.push_back(m_CurrentNode);
    m_CurrentNode = FindChild(name);
    m_ArrayIndexStack.push_back(0);
}

void JSONReadTransfer::PopNode()
{
    m_CurrentNode = m_NodeStack.back();
    m_NodeStack.pop_back();
    m_ArrayIndexStack.pop_back();
}

std::uint32_t JSONReadTransfer::GetCurrentArray(const JSONValue*& array) const
{
    array = m_CurrentNode;
    return m_CurrentNode != nullptr && m_CurrentNode->IsArray() ? m_CurrentNode->Size() : 0;
}

std::int32_t JSONReadTransfer::GetDataVersion()
{
    VersionEntry& top = m_VersionStack.back();
    if (top.version != -1)
        return top.version;
    const JSONValue* found = FindVersionMember(m_CurrentNode);
    for (size_t level = m_NodeStack.size(); found == nullptr && level > 0; --level)
        found = FindVersionMember(m_NodeStack[level - 1]);
    top.version = found != nullptr ? VersionOfValue(*found) : 1;
    return top.version;
}

void JSONReadTransfer::PushMetaFlag(std::uint32_t metaFlags)
{
    const std::uint32_t inherited = m_VersionStack.empty() ? 0 : m_VersionStack.back().metaFlags;
    m_VersionStack.push_back(VersionEntry{-1, metaFlags | inherited});
}

namespace
{
template <typename T>
void ReadIntegerMember(JSONReadTransfer& reader, T& value, const char* name, std::uint32_t metaFlags,
                       const char* typeName)
{
    reader.ReadMember(name, metaFlags, typeName, [&](const JSONValue& node) {
        value = static_cast<T>(JSONNodeToInteger(node, std::is_unsigned_v<T>));
    });
}

template <typename T>
void Read64Member(JSONReadTransfer& reader, T& value, const char* name, std::uint32_t metaFlags,
                  const char* typeName)
{
    reader.ReadMember(name, metaFlags, typeName, [&](const JSONValue& node) {
        value = static_cast<T>(
            JSONNodeTo64Bits(node, (reader.GetAccumulatedMetaFlags() & kJSONHex64MetaFlag) != 0));
    });
}
} // namespace

void JSONReadTransfer::Transfer(std::int32_t& value, const char* name, std::uint32_t metaFlags)
{
    ReadIntegerMember(*this, value, name, metaFlags, "int");
}

void JSONReadTransfer::Transfer(std::uint32_t& value, const char* name, std::uint32_t metaFlags)
{
    ReadIntegerMember(*this, value, name, metaFlags, "unsigned int");
}

void JSONReadTransfer::Transfer(std::int16_t& value, const char* name, std::uint32_t metaFlags)
{
    ReadIntegerMember(*this, value, name, metaFlags, "SInt16");
}

void JSONReadTransfer::Transfer(std::uint16_t& value, const char* name, std::uint32_t metaFlags)
{
    ReadIntegerMember(*this, value, name, metaFlags, "UInt16");
}

void JSONReadTransfer::Transfer(std::int8_t& value, const char* name, std::uint32_t metaFlags)
{
    ReadIntegerMember(*this, value, name, metaFlags, "SInt8");
}

void JSONReadTransfer::Transfer(std::uint8_t& value, const char* name, std::uint32_t metaFlags)
{
    ReadMember(name, metaFlags, "UInt8", [&](const JSONValue& node) {
        value = JSONNodeToByte(node, (GetAccumulatedMetaFlags() & kJSONBooleanMetaFlag) != 0);
    });
}

void JSONReadTransfer::Transfer(std::int64_t& value, const char* name, std::uint32_t metaFlags)
{
    Read64Member(*this, value, name, metaFlags, "SInt64");
}

void JSONReadTransfer::Transfer(std::uint64_t& value, const char* name, std::uint32_t metaFlags)
{
    Read64Member(*this, value, name, metaFlags, "UInt64");
}

void JSONReadTransfer::Transfer(float& value, const char* name, std::uint32_t metaFlags)
{
    ReadMember(name, metaFlags, "float",
               [&](const JSONValue& node) { value = static_cast<float>(JSONNodeToDouble(node)); });
}

void JSONReadTransfer::Transfer(double& value, const char* name, std::uint32_t metaFlags)
{
    ReadMember(name, metaFlags, "double", [&](const JSONValue& node) { value = JSONNodeToDouble(node); });
}

void JSONReadTransfer::Transfer(bool& value, const char* name, std::uint32_t metaFlags)
{
    ReadMember(name, metaFlags, "bool", [&](const JSONValue& node) { value = JSONNodeToBool(node); });
}

void JSONReadTransfer::Transfer(core::string& value, const char* name, std::uint32_t metaFlags)
{
    ReadMember(name, metaFlags, "string", [&](const JSONValue&) { ReadStringValue(value); });
}

void JSONReadTransfer::ReadStringValue(core::string& out) const
{
    if (m_CurrentNode == nullptr)
        out.clear();
    else
        JSONNodeToText(*m_CurrentNode, out);
}

bool JSONReadTransfer::CountArrayElements(std::uint32_t& count) const
{
    count = 0;
    if (m_CurrentNode == nullptr)
        return false;
    if (m_CurrentNode->IsArray())
        count = m_CurrentNode->Size();
    else if (!m_CurrentNode->IsNull())
    {
        ErrorString("Unexpected node type.");
        return false;
    }
    return true;
}

void JSONReadTransfer::Transfer(GradientPackedKeyColor& key, const char* name, std::uint32_t metaFlags)
{
    // Packed as the binary form holds them, red in the lowest byte.
    std::uint8_t components[4] = {0, 0, 0, 0};
    ReadMember(name, metaFlags, GradientPackedKeyColor::GetTypeString(), [&](const JSONValue&) {
        Transfer(components[0], "r", 0);
        Transfer(components[1], "g", 0);
        Transfer(components[2], "b", 0);
        Transfer(components[3], "a", 0);
    });
    key.rgba = static_cast<std::uint32_t>(components[0]) | static_cast<std::uint32_t>(components[1]) << 8 |
               static_cast<std::uint32_t>(components[2]) << 16 |
               static_cast<std::uint32_t>(components[3]) << 24;
}
