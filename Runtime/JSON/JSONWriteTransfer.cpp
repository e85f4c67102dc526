#include "Runtime/JSON/JSONWriteTransfer.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr size_t kReservedLevels = 64;
} // namespace

JSONWriteTransfer::JSONWriteTransfer(int transferFlags) : m_Flags(transferFlags), m_MetaFlagStack(kMemTempAlloc)
{
    m_MetaFlagStack.reserve(kReservedLevels);
    m_MetaFlagStack.push_back(0);
    m_Document.SetObject();
    m_CurrentNode = &m_Document;
}

void JSONWriteTransfer::PushMetaFlag(std::uint32_t metaFlags)
{
    const std::uint32_t inherited = m_MetaFlagStack.back();
    m_MetaFlagStack.push_back(metaFlags | inherited);
}

void JSONWriteTransfer::AppendValue(JSONValue& parent, const char* name, JSONValue& value)
{
    if (parent.IsObject())
    {
        JSONValue key(name != nullptr ? name : "", m_Document.GetAllocator());
        parent.AddMember(key, value, m_Document.GetAllocator());
    }
    else if (parent.IsArray())
        parent.PushBack(value, m_Document.GetAllocator());
    else
        ErrorString("Unexpected node type.");
}

template <typename Set>
void JSONWriteTransfer::TransferScalar(const char* name, std::uint32_t metaFlags, Set&& set)
{
    TransferComposite(name, metaFlags, [&] { set(*m_CurrentNode); });
}

void JSONWriteTransfer::Transfer(std::int32_t value, const char* name, std::uint32_t metaFlags)
{
    TransferScalar(name, metaFlags, [value](JSONValue& node) { node.SetInt(value); });
}

void JSONWriteTransfer::Transfer(std::uint32_t value, const char* name, std::uint32_t metaFlags)
{
    TransferScalar(name, metaFlags, [value](JSONValue& node) { node.SetUint(value); });
}

void JSONWriteTransfer::Transfer(std::int16_t value, const char* name, std::uint32_t metaFlags)
{
    Transfer(static_cast<std::int32_t>(value), name, metaFlags);
}

void JSONWriteTransfer::Transfer(std::uint16_t value, const char* name, std::uint32_t metaFlags)
{
    Transfer(static_cast<std::uint32_t>(value), name, metaFlags);
}

void JSONWriteTransfer::Transfer(std::int8_t value, const char* name, std::uint32_t metaFlags)
{
    Transfer(static_cast<std::int32_t>(value), name, metaFlags);
}

void JSONWriteTransfer::Transfer(std::uint8_t value, const char* name, std::uint32_t metaFlags)
{
    TransferScalar(name, metaFlags, [this, value](JSONValue& node) {
        if (GetAccumulatedMetaFlags() & kJSONBooleanMetaFlag)
            node.SetBool(value != 0);
        else
            node.SetUint(value);
    });
}

void JSONWriteTransfer::TransferHex64(std::uint64_t value, const char* name, std::uint32_t metaFlags)
{
    char digits[16];
    BytesToHexChars(&value, sizeof(value), digits);
    TransferString(digits, sizeof(digits), name, metaFlags);
}

void JSONWriteTransfer::Transfer(std::int64_t value, const char* name, std::uint32_t metaFlags)
{
    if ((metaFlags | GetAccumulatedMetaFlags()) & kJSONHex64MetaFlag)
    {
        TransferHex64(static_cast<std::uint64_t>(value), name, metaFlags);
        return;
    }
    TransferScalar(name, metaFlags, [value](JSONValue& node) { node.SetInt64(value); });
}

void JSONWriteTransfer::Transfer(std::uint64_t value, const char* name, std::uint32_t metaFlags)
{
    if ((metaFlags | GetAccumulatedMetaFlags()) & kJSONHex64MetaFlag)
    {
        TransferHex64(value, name, metaFlags);
        return;
    }
    TransferScalar(name, metaFlags, [value](JSONValue& node) { node.SetUint64(value); });
}

void JSONWriteTransfer::Transfer(float value, const char* name, std::uint32_t metaFlags)
{
    Transfer(static_cast<double>(value), name, metaFlags);
}

void JSONWriteTransfer::Transfer(double value, const char* name, std::uint32_t metaFlags)
{
    // Zero of either sign is written as 0.0.
    const double stored = value == 0.0 ? 0.0 : value;
    TransferScalar(name, metaFlags, [stored](JSONValue& node) { node.SetDouble(stored); });
}

void JSONWriteTransfer::Transfer(bool value, const char* name, std::uint32_t metaFlags)
{
    TransferScalar(name, metaFlags, [value](JSONValue& node) { node.SetBool(value); });
}

void JSONWriteTransfer::TransferString(const char* text, size_t length, const char* name, std::uint32_t metaFlags)
{
    TransferScalar(name, metaFlags, [this, text, length](JSONValue& node) {
        node.SetString(text != nullptr ? text : "", static_cast<rapidjson::SizeType>(length),
                       m_Document.GetAllocator());
    });
}

void JSONWriteTransfer::SetVersion(int version)
{
    const core::string text = FormatTempString("%d", version);
    JSONValue value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), m_Document.GetAllocator());
    AppendValue(*m_CurrentNode, "serializedVersion", value);
}

void JSONWriteTransfer::SetCurrentArray(std::uint32_t count)
{
    m_CurrentNode->SetArray();
    m_CurrentNode->Reserve(count, m_Document.GetAllocator());
}

void JSONWriteTransfer::OutputToString(core::string& out, bool pretty) const
{
    WriteJSONText(m_Document, pretty, out);
}
