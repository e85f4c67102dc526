#include "Runtime/Player/PlayerPrefsStore.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tinyxml2.h>
#include <unistd.h>

#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr const char* kRootElement = "moxel_prefs";
constexpr const char* kEntryElement = "pref";
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 0;

const char* TypeName(PlayerPrefsStore::ValueType type)
{
    switch (type)
    {
    case PlayerPrefsStore::kValueInt:
        return "int";
    case PlayerPrefsStore::kValueFloat:
        return "float";
    case PlayerPrefsStore::kValueString:
        break;
    }
    return "string";
}

bool ParseType(const char* text, PlayerPrefsStore::ValueType& type)
{
    if (std::strcmp(text, "int") == 0)
        type = PlayerPrefsStore::kValueInt;
    else if (std::strcmp(text, "float") == 0)
        type = PlayerPrefsStore::kValueFloat;
    else if (std::strcmp(text, "string") == 0)
        type = PlayerPrefsStore::kValueString;
    else
        return false;
    return true;
}

// Numbers must read whole: "12abc" or an out-of-range value is a damaged file, not 12.
bool ParseInt(const char* text, std::int32_t& out)
{
    if (text == nullptr || *text == '\0')
        return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
        return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

bool ParseFloat(const char* text, float& out)
{
    if (text == nullptr || *text == '\0')
        return false;
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(text, &end);
    if (errno == ERANGE || *end != '\0')
        return false;
    out = value;
    return true;
}
} // namespace

bool PlayerPrefsStore::Load(const char* path)
{
    m_Entries.clear();
    if (path == nullptr)
        return false;
    tinyxml2::XMLDocument document;
    if (document.LoadFile(path) != tinyxml2::XML_SUCCESS)
        return false;
    const tinyxml2::XMLElement* root = document.RootElement();
    if (root == nullptr || std::strcmp(root->Name(), kRootElement) != 0)
        return false;

    Entries loaded;
    for (const tinyxml2::XMLElement* element = root->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement())
    {
        const char* name = element->Attribute("name");
        const char* typeName = element->Attribute("type");
        Value value;
        if (std::strcmp(element->Name(), kEntryElement) != 0 || name == nullptr || typeName == nullptr ||
            !ParseType(typeName, value.type))
            return false;
        const char* text = element->GetText();
        switch (value.type)
        {
        case kValueInt:
            if (!ParseInt(text, value.intValue))
                return false;
            break;
        case kValueFloat:
            if (!ParseFloat(text, value.floatValue))
                return false;
            break;
        case kValueString:
            value.stringValue.assign(text != nullptr ? text : "");
            break;
        }
        // A key written twice keeps its last value, as replacing it in a running store would.
        loaded.insert_or_assign(core::string(name), std::move(value));
    }
    m_Entries.swap(loaded);
    return true;
}

bool PlayerPrefsStore::Save(const char* path) const
{
    if (path == nullptr)
        return false;
    tinyxml2::XMLDocument document;
    document.InsertEndChild(document.NewDeclaration());
    tinyxml2::XMLElement* root = document.NewElement(kRootElement);
    root->SetAttribute("version_major", kVersionMajor);
    root->SetAttribute("version_minor", kVersionMinor);
    document.InsertEndChild(root);
    for (const auto& [key, value] : m_Entries)
    {
        tinyxml2::XMLElement* element = document.NewElement(kEntryElement);
        element->SetAttribute("name", key.c_str());
        element->SetAttribute("type", TypeName(value.type));
        char number[32];
        switch (value.type)
        {
        case kValueInt:
            std::snprintf(number, sizeof(number), "%d", value.intValue);
            element->SetText(number);
            break;
        case kValueFloat:
            // Nine significant digits give back the same float.
            std::snprintf(number, sizeof(number), "%.9g", value.floatValue);
            element->SetText(number);
            break;
        case kValueString:
            element->SetText(value.stringValue.c_str());
            break;
        }
        root->InsertEndChild(element);
    }

    FILE* file = std::fopen(path, "w");
    if (file == nullptr)
        return false;
    const bool written = document.SaveFile(file) == tinyxml2::XML_SUCCESS && std::ferror(file) == 0;
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

core::string PlayerPrefsStore::GetString(const char* key, const core::string& defaultValue) const
{
    if (key == nullptr)
        return defaultValue;
    const auto found = m_Entries.find(key);
    if (found == m_Entries.end() || found->second.type != kValueString)
        return defaultValue;
    return found->second.stringValue;
}

void PlayerPrefsStore::SetString(const char* key, const core::string& value)
{
    if (key == nullptr)
    {
        ErrorString("PlayerPrefsStore::SetString: the key is null");
        return;
    }
    Value entry;
    entry.type = kValueString;
    entry.stringValue = value;
    m_Entries.insert_or_assign(core::string(key), std::move(entry));
}

std::int32_t PlayerPrefsStore::GetInt(const char* key, std::int32_t defaultValue) const
{
    if (key == nullptr)
        return defaultValue;
    const auto found = m_Entries.find(key);
    if (found == m_Entries.end() || found->second.type != kValueInt)
        return defaultValue;
    return found->second.intValue;
}

void PlayerPrefsStore::SetInt(const char* key, std::int32_t value)
{
    if (key == nullptr)
    {
        ErrorString("PlayerPrefsStore::SetInt: the key is null");
        return;
    }
    Value entry;
    entry.type = kValueInt;
    entry.intValue = value;
    m_Entries.insert_or_assign(core::string(key), std::move(entry));
}

bool PlayerPrefsStore::HasKey(const char* key) const
{
    return key != nullptr && m_Entries.find(key) != m_Entries.end();
}

bool PlayerPrefsStore::SaveReplacing(const char* path) const
{
    if (path == nullptr)
        return false;
    core::string temporary(path);
    temporary += ".XXXXXX";
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0)
        return false;
    close(descriptor);
    if (Save(temporary.c_str()) && std::rename(temporary.c_str(), path) == 0)
        return true;
    unlink(temporary.c_str());
    return false;
}

void PlayerPrefsStore::MergeFrom(const PlayerPrefsStore& other)
{
    for (const auto& [key, value] : other.m_Entries)
        m_Entries.insert_or_assign(key, value);
}
