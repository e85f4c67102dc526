#include "Runtime/JSON/JSONNodeConversions.h"

#include <cstring>

#include "Runtime/Utilities/Word.h"

std::int64_t JSONNodeToInteger(const JSONValue& node, bool unsignedField)
{
    if (!unsignedField && node.IsInt())
        return node.GetInt();
    if (unsignedField && node.IsUint())
        return node.GetUint();
    if (node.IsNumber())
    {
        const double number = node.GetDouble();
        if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0))
            return 0;
        return static_cast<std::int64_t>(number);
    }
    if (node.IsString())
        return StringToInt64(node.GetString());
    return 0;
}

std::uint8_t JSONNodeToByte(const JSONValue& node, bool booleanField)
{
    if (booleanField && node.IsBool())
        return node.GetBool() ? 1 : 0;
    return static_cast<std::uint8_t>(JSONNodeToInteger(node, true));
}

std::uint64_t JSONNodeTo64Bits(const JSONValue& node, bool hex)
{
    if (hex)
    {
        std::uint64_t value = 0;
        if (!node.IsString() || node.GetStringLength() != 16 ||
            !HexStringToBytes(node.GetString(), 16, sizeof(value), reinterpret_cast<std::uint8_t*>(&value)))
            return 0;
        return value;
    }
    if (node.IsInt64())
        return static_cast<std::uint64_t>(node.GetInt64());
    if (node.IsUint64())
        return node.GetUint64();
    return static_cast<std::uint64_t>(JSONNodeToInteger(node, false));
}

double JSONNodeToDouble(const JSONValue& node)
{
    if (node.IsNumber())
        return node.GetDouble();
    if (node.IsString())
        return SimpleStringToFloat(node.GetString());
    return 0.0;
}

bool JSONNodeToBool(const JSONValue& node)
{
    if (node.IsBool())
        return node.GetBool();
    if (node.IsString())
        return node.GetStringLength() == 4 && StrICmp(node.GetString(), "true") == 0;
    if (node.IsNumber())
        return node.GetDouble() != 0.0;
    return false;
}

void JSONNodeToText(const JSONValue& node, core::string& out)
{
    if (node.IsString())
        out.assign(node.GetString());
    else if (node.IsBool())
        out.assign(node.GetBool() ? "true" : "false");
    else if (node.IsInt())
        out = IntToString(node.GetInt());
    else if (node.IsUint())
        out = UnsignedIntToString(node.GetUint());
    else if (node.IsInt64())
        out = Int64ToString(node.GetInt64());
    else if (node.IsUint64())
        out = UInt64ToString(node.GetUint64());
    else if (node.IsNumber())
        out = DoubleToString(node.GetDouble());
    else
        out.clear();
}
