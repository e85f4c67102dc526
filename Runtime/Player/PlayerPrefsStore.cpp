#include "Runtime/Player/PlayerPrefsStore.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <tinyxml2.h>
#include <unistd.h>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Utilities/Base64.h"

namespace
{
constexpr const char* kEntryElement = "pref";
// Version 1.1 files hold strings in Base64; older ones hold them as plain text.
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 1;
// A prefs file holds a few keys; anything this large is no prefs file, and is not read whole.
constexpr long kMaximumFileSize = 64L * 1024 * 1024;

const char* TypeName(PlayerPrefsStore::ValueType type)
{
    switch (type)
    {
    case PlayerPrefsStore::kValueInt:
        return "int";
    case PlayerPrefsStore::kValueFloat:
        return "float";
    case PlayerPrefsStore::kValueString:
        return "string";
    case PlayerPrefsStore::kValueInvalid:
        break;
    }
    return "invalid";
}

bool EqualsIgnoringCase(const char* text, const char* lowerCase)
{
    for (; *text != '\0' && *lowerCase != '\0'; ++text, ++lowerCase)
    {
        if (std::tolower(static_cast<unsigned char>(*text)) != *lowerCase)
            return false;
    }
    return *text == '\0' && *lowerCase == '\0';
}

PlayerPrefsStore::ValueType ParseType(const char* text)
{
    if (text == nullptr)
        return PlayerPrefsStore::kValueInvalid;
    if (EqualsIgnoringCase(text, "int"))
        return PlayerPrefsStore::kValueInt;
    if (EqualsIgnoringCase(text, "float"))
        return PlayerPrefsStore::kValueFloat;
    if (EqualsIgnoringCase(text, "string"))
        return PlayerPrefsStore::kValueString;
    return PlayerPrefsStore::kValueInvalid;
}

// Leading white space, a sign, then digits up to the first other character; the value saturates
// at the 64-bit range and keeps its low 32 bits.
std::int32_t ParseInt(const char* text)
{
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    std::uint64_t magnitude = 0;
    constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        const auto digit = static_cast<std::uint64_t>(*text - '0');
        magnitude = magnitude > (kLimit - digit) / 10 ? kLimit : magnitude * 10 + digit;
    }
    std::int64_t value;
    if (negative)
        value = magnitude >= kLimit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
    else
        value = magnitude >= kLimit ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(magnitude);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

std::size_t SkipDigits(const char* text, std::size_t at)
{
    while (text[at] >= '0' && text[at] <= '9')
        ++at;
    return at;
}

// A sign, digits, a fraction and an exponent, up to the first other character; no number, a
// value beyond the float range and the words of non-finite values all give 0.
float ParseFloat(const char* text)
{
    std::size_t start = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-')
    {
        negative = text[0] == '-';
        start = 1;
    }
    std::size_t end = SkipDigits(text, start);
    if (text[end] == '.')
        end = SkipDigits(text, end + 1);
    if (end == start || (end == start + 1 && text[start] == '.'))
        return 0.0f;
    if (text[end] == 'e' || text[end] == 'E')
    {
        std::size_t exponent = end + 1;
        if (text[exponent] == '+' || text[exponent] == '-')
            ++exponent;
        const std::size_t exponentEnd = SkipDigits(text, exponent);
        if (exponentEnd > exponent)
            end = exponentEnd;
    }
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(text + start, text + end, value);
    if (result.ec != std::errc() || !(std::fabs(value) <= std::numeric_limits<float>::max()))
        return 0.0f;
    return static_cast<float>(negative ? -value : value);
}

// TinyXML's escaping of attribute text, with '&' always escaped: passing "&#x..;" through as
// written would make the key "&#x41;" read back as "A".
void AppendEscaped(core::string& out, const core::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            if (byte < 0x20)
            {
                const char entity[] = {'&', '#', 'x', kHex[byte >> 4], kHex[byte & 15], ';', '\0'};
                out += entity;
            }
            else
            {
                out.push_back(c);
            }
            break;
        }
    }
}

void AppendAttribute(core::string& out, const char* name, const core::string& value)
{
    out.push_back(' ');
    out += name;
    out += "=\"";
    AppendEscaped(out, value);
    out.push_back('"');
}

// Six significant digits in the shortest of plain or exponent notation, '.' whatever the locale.
void AppendFloat(core::string& out, float value)
{
    char text[64];
    const std::to_chars_result result =
        std::to_chars(text, text + sizeof(text), static_cast<double>(value), std::chars_format::general, 6);
    out.append(text, static_cast<std::size_t>(result.ptr - text));
}

// The whole file, or false when it cannot be read or is too large to be a prefs file.
bool ReadWholeFile(const char* path, dynamic_array<char>& bytes)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    bool read = std::fseek(file, 0, SEEK_END) == 0;
    const long size = read ? std::ftell(file) : -1;
    read = read && size >= 0 && size <= kMaximumFileSize && std::fseek(file, 0, SEEK_SET) == 0;
    if (read)
    {
        read = bytes.resize(static_cast<std::size_t>(size)) &&
               std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    return read;
}

// The text an entry's value is read from: its first child when that is a text node. The writer
// gives an empty string an element without text, so such an element of type string reads as "";
// skipping it would lose the key at the next start. Other values are never written empty.
const char* ValueTextOf(const tinyxml2::XMLElement& element, PlayerPrefsStore::ValueType type)
{
    const tinyxml2::XMLNode* child = element.FirstChild();
    if (child == nullptr)
        return type == PlayerPrefsStore::kValueString ? "" : nullptr;
    const tinyxml2::XMLText* textNode = child->ToText();
    return textNode != nullptr ? textNode->Value() : nullptr;
}

bool WriteWholeFile(const char* path, const core::string& text)
{
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0 &&
                         fsync(fileno(file)) == 0;
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}
} // namespace

bool PlayerPrefsStore::KeyLess::operator()(const core::string& a, const core::string& b) const
{
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    const int order = std::memcmp(a.data(), b.data(), common);
    return order != 0 ? order < 0 : a.size() < b.size();
}

void PlayerPrefsStore::Store(const core::string& key, Value value)
{
    m_Entries.insert_or_assign(key, std::move(value));
    m_ChangedKeys.insert(key);
    m_Dirty = true;
}

void PlayerPrefsStore::SetInt(const core::string& key, std::int32_t value)
{
    Value entry;
    entry.type = kValueInt;
    entry.intValue = value;
    Store(key, std::move(entry));
}

void PlayerPrefsStore::SetFloat(const core::string& key, float value)
{
    Value entry;
    entry.type = kValueFloat;
    entry.floatValue = value;
    Store(key, std::move(entry));
}

void PlayerPrefsStore::SetString(const core::string& key, const core::string& value)
{
    Value entry;
    entry.type = kValueString;
    entry.stringValue = value;
    Store(key, std::move(entry));
}

std::int32_t PlayerPrefsStore::GetInt(const core::string& key, std::int32_t defaultValue) const
{
    const auto found = m_Entries.find(key);
    return found != m_Entries.end() && found->second.type == kValueInt ? found->second.intValue : defaultValue;
}

float PlayerPrefsStore::GetFloat(const core::string& key, float defaultValue) const
{
    const auto found = m_Entries.find(key);
    return found != m_Entries.end() && found->second.type == kValueFloat ? found->second.floatValue : defaultValue;
}

core::string PlayerPrefsStore::GetString(const core::string& key, const core::string& defaultValue) const
{
    const auto found = m_Entries.find(key);
    return found != m_Entries.end() && found->second.type == kValueString ? found->second.stringValue
                                                                           : defaultValue;
}

bool PlayerPrefsStore::HasKey(const core::string& key) const
{
    return m_Entries.find(key) != m_Entries.end();
}

void PlayerPrefsStore::DeleteKey(const core::string& key)
{
    if (m_Entries.erase(key) == 0)
        return;
    m_ChangedKeys.insert(key);
    m_Dirty = true;
}

void PlayerPrefsStore::DeleteAll()
{
    if (m_Entries.empty())
        return;
    m_Entries.clear();
    m_ChangedKeys.clear();
    m_DeletedAll = true;
    m_Dirty = true;
}

void PlayerPrefsStore::MarkClean()
{
    m_ChangedKeys.clear();
    m_DeletedAll = false;
    m_Dirty = false;
}

core::string PlayerPrefsStore::WriteXml() const
{
    core::string text;
    text += "<moxel_prefs";
    char number[16];
    std::snprintf(number, sizeof(number), "%d", kVersionMajor);
    AppendAttribute(text, "version_major", core::string(number));
    std::snprintf(number, sizeof(number), "%d", kVersionMinor);
    AppendAttribute(text, "version_minor", core::string(number));
    text += ">\n";
    for (const auto& [key, value] : m_Entries)
    {
        if (value.type == kValueInvalid)
            continue;
        text += "\t<";
        text += kEntryElement;
        AppendAttribute(text, "name", key);
        AppendAttribute(text, "type", core::string(TypeName(value.type)));
        text.push_back('>');
        switch (value.type)
        {
        case kValueInt:
            std::snprintf(number, sizeof(number), "%d", value.intValue);
            text += number;
            break;
        case kValueFloat:
            AppendFloat(text, value.floatValue);
            break;
        case kValueString:
        {
            core::string encoded;
            Base64Encode(reinterpret_cast<const std::uint8_t*>(value.stringValue.data()), value.stringValue.size(),
                         encoded, 0, core::string());
            text += encoded;
            break;
        }
        case kValueInvalid:
            break;
        }
        text += "</";
        text += kEntryElement;
        text += ">\n";
    }
    text += "</moxel_prefs>";
    return text;
}

bool PlayerPrefsStore::WriteToFile(const char* path) const
{
    if (path == nullptr)
        return false;
    core::string temporary(path);
    temporary += ".XXXXXX";
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0)
        return false;
    close(descriptor);
    if (WriteWholeFile(temporary.c_str(), WriteXml()) && std::rename(temporary.c_str(), path) == 0)
        return true;
    unlink(temporary.c_str());
    return false;
}

bool PlayerPrefsStore::ReadFromFile(const char* path)
{
    dynamic_array<char> bytes(kMemTempAlloc);
    return path != nullptr && ReadWholeFile(path, bytes) && Read(bytes.data(), bytes.size(), false);
}

bool PlayerPrefsStore::ReadFromFileKeepingChanges(const char* path)
{
    dynamic_array<char> bytes(kMemTempAlloc);
    return path != nullptr && ReadWholeFile(path, bytes) && Read(bytes.data(), bytes.size(), true);
}

bool PlayerPrefsStore::ReadXml(const char* text, std::size_t length)
{
    return Read(text, length, false);
}

bool PlayerPrefsStore::Read(const char* text, std::size_t length, bool keepChanges)
{
    tinyxml2::XMLDocument document;
    if (text == nullptr || document.Parse(text, length) != tinyxml2::XML_SUCCESS)
        return false;
    const tinyxml2::XMLElement* root = document.RootElement();
    if (root == nullptr)
        return false;
    if (keepChanges && m_DeletedAll)
        return true;
    const bool base64 = root->IntAttribute("version_major", 0) >= 1 && root->IntAttribute("version_minor", 0) >= 1;
    for (const tinyxml2::XMLElement* element = root->FirstChildElement(kEntryElement); element != nullptr;
         element = element->NextSiblingElement(kEntryElement))
    {
        // An entry without a name has no key to be stored under.
        const char* name = element->Attribute("name");
        const ValueType type = ParseType(element->Attribute("type"));
        const char* valueText = ValueTextOf(*element, type);
        if (name == nullptr || type == kValueInvalid || valueText == nullptr)
            continue;
        const core::string key(name);
        if (keepChanges && m_ChangedKeys.find(key) != m_ChangedKeys.end())
            continue;
        Value value;
        value.type = type;
        switch (type)
        {
        case kValueInt:
            value.intValue = ParseInt(valueText);
            break;
        case kValueFloat:
            value.floatValue = ParseFloat(valueText);
            break;
        case kValueString:
            if (base64)
            {
                const std::size_t size = std::strlen(valueText);
                value.stringValue.resize(size / 4 * 3 + 3);
                const std::size_t decoded = Base64Decode(
                    valueText, size, reinterpret_cast<std::uint8_t*>(value.stringValue.data()), value.stringValue.size());
                value.stringValue.resize(decoded);
            }
            else
            {
                value.stringValue.assign(valueText);
            }
            break;
        case kValueInvalid:
            break;
        }
        // Reading is no change: the dirty flag and the changed keys stay as they are.
        m_Entries.insert_or_assign(key, std::move(value));
    }
    return true;
}
