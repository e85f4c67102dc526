#include "Runtime/BaseClasses/BootConfigData.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

// Each node is one block: the header followed by its zero-terminated text.
struct BootConfigData::ValueNode
{
    ValueNode* next;
    char* Text() { return reinterpret_cast<char*>(this + 1); }
};

struct BootConfigData::KeyNode
{
    KeyNode* next;
    ValueNode* firstValue;
    char* Text() { return reinterpret_cast<char*>(this + 1); }
};

namespace
{
constexpr size_t kNodeAlignment = 16;
// Files smaller than this are read into a buffer on the stack.
constexpr size_t kStackReadBufferSize = 1999;

char FoldAsciiCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when the zero-terminated stored key equals the first length bytes of key, ignoring A to Z case.
bool KeyEquals(const char* stored, const char* key, size_t length)
{
    for (size_t i = 0; i < length; ++i)
    {
        if (stored[i] == '\0' || FoldAsciiCase(stored[i]) != FoldAsciiCase(key[i]))
            return false;
    }
    return stored[length] == '\0';
}

bool IsSpaceOrTab(char c)
{
    return c == ' ' || c == '\t';
}

// Whitespace other than space and tab ends a line.
bool IsLineBreak(char c)
{
    return c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsWhitespace(char c)
{
    return IsSpaceOrTab(c) || IsLineBreak(c);
}

// Index just past the last byte of text[begin, end) that is not a space or tab.
size_t TrimTrailingSpaces(const char* text, size_t begin, size_t end)
{
    while (end > begin && IsSpaceOrTab(text[end - 1]))
        --end;
    return end;
}

// A "-" followed by anything but a digit or the end names an option.
bool IsOptionArgument(const char* argument)
{
    return argument[0] == '-' && argument[1] != '\0' && !(argument[1] >= '0' && argument[1] <= '9');
}

bool WriteBytes(FILE* file, const char* bytes, size_t length)
{
    return length == 0 || std::fwrite(bytes, 1, length, file) == length;
}
} // namespace

BootConfigData::~BootConfigData()
{
    Clear();
}

void BootConfigData::Clear()
{
    KeyNode* node = m_FirstKey;
    while (node != nullptr)
    {
        KeyNode* next = node->next;
        RemoveValues(node);
        FreeWithLabel(node, m_Label);
        node = next;
    }
    m_FirstKey = nullptr;
}

BootConfigData::KeyNode* BootConfigData::FindKey(const char* key, size_t keyLength) const
{
    for (KeyNode* node = m_FirstKey; node != nullptr; node = node->next)
    {
        if (KeyEquals(node->Text(), key, keyLength))
            return node;
    }
    return nullptr;
}

BootConfigData::KeyNode* BootConfigData::FindOrAddKey(const char* key, size_t keyLength)
{
    KeyNode** link = &m_FirstKey;
    for (; *link != nullptr; link = &(*link)->next)
    {
        if (KeyEquals((*link)->Text(), key, keyLength))
            return *link;
    }
    void* memory = AllocateWithLabel(sizeof(KeyNode) + keyLength + 1, kNodeAlignment, m_Label, kAllocDefault,
                                     "", __LINE__);
    if (memory == nullptr)
        return nullptr;
    KeyNode* node = new (memory) KeyNode{nullptr, nullptr};
    std::memcpy(node->Text(), key, keyLength);
    node->Text()[keyLength] = '\0';
    *link = node;
    return node;
}

void BootConfigData::AddValue(KeyNode* node, const char* value, size_t valueLength)
{
    void* memory = AllocateWithLabel(sizeof(ValueNode) + valueLength + 1, kNodeAlignment, m_Label,
                                     kAllocDefault, "", __LINE__);
    if (memory == nullptr)
        return;
    ValueNode* valueNode = new (memory) ValueNode{nullptr};
    std::memcpy(valueNode->Text(), value, valueLength);
    valueNode->Text()[valueLength] = '\0';
    ValueNode** link = &node->firstValue;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = valueNode;
}

void BootConfigData::RemoveValues(KeyNode* node)
{
    ValueNode* value = node->firstValue;
    while (value != nullptr)
    {
        ValueNode* next = value->next;
        FreeWithLabel(value, m_Label);
        value = next;
    }
    node->firstValue = nullptr;
}

void BootConfigData::Append(const char* key, const char* value)
{
    if (key == nullptr)
        return;
    Append(key, std::strlen(key), value, value != nullptr ? std::strlen(value) : 0);
}

void BootConfigData::Append(const char* key, size_t keyLength, const char* value, size_t valueLength)
{
    if (key == nullptr)
        return;
    KeyNode* node = FindOrAddKey(key, keyLength);
    if (node != nullptr && value != nullptr)
        AddValue(node, value, valueLength);
}

void BootConfigData::Set(const char* key, const char* value)
{
    if (key == nullptr)
        return;
    Set(key, std::strlen(key), value, value != nullptr ? std::strlen(value) : 0);
}

void BootConfigData::Set(const char* key, size_t keyLength, const char* value, size_t valueLength)
{
    if (key == nullptr)
        return;
    KeyNode* node = FindOrAddKey(key, keyLength);
    if (node == nullptr)
        return;
    RemoveValues(node);
    if (value != nullptr)
        AddValue(node, value, valueLength);
}

bool BootConfigData::HasKey(const char* key) const
{
    return key != nullptr && FindKey(key, std::strlen(key)) != nullptr;
}

const char* BootConfigData::GetValue(const char* key, size_t index) const
{
    if (key == nullptr)
        return nullptr;
    const KeyNode* node = FindKey(key, std::strlen(key));
    if (node == nullptr)
        return nullptr;
    for (ValueNode* value = node->firstValue; value != nullptr; value = value->next)
    {
        if (index-- == 0)
            return value->Text();
    }
    return nullptr;
}

size_t BootConfigData::GetValues(const char* key, const char** out, size_t maxCount) const
{
    if (key == nullptr || out == nullptr)
        return 0;
    const KeyNode* node = FindKey(key, std::strlen(key));
    if (node == nullptr)
        return 0;
    size_t count = 0;
    for (ValueNode* value = node->firstValue; value != nullptr && count < maxCount; value = value->next)
        out[count++] = value->Text();
    return count;
}

size_t BootConfigData::GetValueCount(const char* key) const
{
    if (key == nullptr)
        return 0;
    const KeyNode* node = FindKey(key, std::strlen(key));
    size_t count = 0;
    for (ValueNode* value = node != nullptr ? node->firstValue : nullptr; value != nullptr;
         value = value->next)
        ++count;
    return count;
}

const char* BootConfigData::GetKey(size_t index) const
{
    for (KeyNode* node = m_FirstKey; node != nullptr; node = node->next)
    {
        if (index-- == 0)
            return node->Text();
    }
    return nullptr;
}

size_t BootConfigData::GetKeyCount() const
{
    size_t count = 0;
    for (KeyNode* node = m_FirstKey; node != nullptr; node = node->next)
        ++count;
    return count;
}

void BootConfigData::AddText(const char* text, const char* const* argv, int argc)
{
    size_t at = 0;
    while (text != nullptr)
    {
        while (IsWhitespace(text[at]))
            ++at;
        if (text[at] == '\0')
            break;

        const size_t keyBegin = at;
        while (text[at] != '\0' && text[at] != '=' && !IsLineBreak(text[at]))
            ++at;
        const size_t keyEnd = TrimTrailingSpaces(text, keyBegin, at);
        // A key that ends at a line break or at the end of the text has no value; the next line
        // is an entry of its own.
        if (text[at] != '=')
        {
            Append(text + keyBegin, keyEnd - keyBegin, nullptr, 0);
            continue;
        }

        ++at;
        while (IsSpaceOrTab(text[at]))
            ++at;
        const size_t valueBegin = at;
        while (text[at] != '\0' && !IsLineBreak(text[at]))
            ++at;
        const size_t valueEnd = TrimTrailingSpaces(text, valueBegin, at);
        if (text[at] != '\0')
            ++at;
        Append(text + keyBegin, keyEnd - keyBegin, text + valueBegin, valueEnd - valueBegin);
    }
    AddCommandLine(argv, argc);
}

void BootConfigData::AddCommandLine(const char* const* argv, int argc)
{
    if (argv == nullptr)
        return;
    KeyNode* current = nullptr;
    for (int i = 0; i < argc; ++i)
    {
        const char* argument = argv[i];
        if (argument == nullptr)
            continue;
        if (IsOptionArgument(argument))
        {
            current = FindOrAddKey(argument + 1, std::strlen(argument + 1));
            if (current != nullptr)
                RemoveValues(current);
            continue;
        }
        if (current == nullptr)
            current = FindOrAddKey("", 0);
        if (current != nullptr)
            AddValue(current, argument, std::strlen(argument));
    }
}

bool BootConfigData::ReadFile(const char* path, const char* const* argv, int argc)
{
    if (path == nullptr)
        return false;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    // A folder opens like a file on this system but holds no text to read.
    struct stat status;
    if (fstat(fileno(file), &status) != 0 || S_ISDIR(status.st_mode) || std::fseek(file, 0, SEEK_END) != 0)
    {
        std::fclose(file);
        return false;
    }
    const long length = std::ftell(file);
    if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0)
    {
        std::fclose(file);
        return false;
    }

    const size_t size = static_cast<size_t>(length);
    char stackBuffer[kStackReadBufferSize];
    char* buffer = stackBuffer;
    if (size >= kStackReadBufferSize)
    {
        buffer = static_cast<char*>(MOXEL_MALLOC_NULL(kMemTempAlloc, size + 1));
        if (buffer == nullptr)
        {
            std::fclose(file);
            ReportLogMessage("The boot configuration file is too large to be read into memory.", 0, "", 0,
                             kLogModeError, 0, 0, 0);
            return false;
        }
    }
    const size_t read = size > 0 ? std::fread(buffer, 1, size, file) : 0;
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (!failed)
    {
        buffer[read] = '\0';
        AddText(buffer, argv, argc);
    }
    if (buffer != stackBuffer)
        MOXEL_FREE(kMemTempAlloc, buffer);
    return !failed;
}

bool BootConfigData::WriteFile(const char* path) const
{
    if (path == nullptr)
        return false;
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    bool written = true;
    for (KeyNode* node = m_FirstKey; node != nullptr && written; node = node->next)
    {
        const char* key = node->Text();
        const size_t keyLength = std::strlen(key);
        if (node->firstValue == nullptr)
        {
            written = WriteBytes(file, key, keyLength) && WriteBytes(file, "=\n", 2);
            continue;
        }
        for (ValueNode* value = node->firstValue; value != nullptr && written; value = value->next)
        {
            written = WriteBytes(file, key, keyLength) && WriteBytes(file, "=", 1) &&
                      WriteBytes(file, value->Text(), std::strlen(value->Text())) &&
                      WriteBytes(file, "\n", 1);
        }
    }
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}
