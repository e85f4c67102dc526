#include "Runtime/Utilities/UTF16String.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/UTF8.h"

void* AllocateUTF16Buffer(size_t bytes, MemLabelIdentifier label)
{
    return AllocateWithLabel(bytes, 16, label, kAllocDefault, __FILE__, __LINE__);
}

namespace
{
// Converts utf8 into a new block under label; null with length 0 when nothing was converted.
std::uint16_t* ConvertToNewBlock(const char* utf8, MemLabelIdentifier label, std::int32_t* length)
{
    *length = 0;
    const size_t bytes = utf8 != nullptr ? std::strlen(utf8) : 0;
    if (bytes == 0 || bytes > 0x3FFFFFFF)
        return nullptr;
    auto* data = static_cast<std::uint16_t*>(AllocateUTF16Buffer(2 * bytes, label));
    if (data == nullptr)
        return nullptr;
    if (!ConvertUTF8toUTF16(utf8, static_cast<std::int32_t>(bytes), data, length) || *length == 0)
    {
        FreeWithLabel(data, label);
        *length = 0;
        return nullptr;
    }
    return data;
}
} // namespace

UTF16String::UTF16String(MemLabelIdentifier label)
    : m_Data(nullptr), m_Length(0), m_Owns(false), m_Label(label)
{
}

UTF16String::UTF16String(const char* utf8, MemLabelIdentifier label) : UTF16String(label)
{
    m_Data = ConvertToNewBlock(utf8, label, &m_Length);
    m_Owns = m_Data != nullptr;
}

UTF16String::UTF16String(const UTF16String& other, MemLabelIdentifier label) : UTF16String(label)
{
    CopyUnits(other);
}

UTF16String::UTF16String(const UTF16String& other) : UTF16String(other, other.m_Label) {}

UTF16String::~UTF16String()
{
    Release();
}

void UTF16String::Release()
{
    if (m_Owns && m_Data != nullptr)
        FreeWithLabel(m_Data, m_Label);
    m_Data = nullptr;
    m_Length = 0;
    m_Owns = false;
}

void UTF16String::CopyUnits(const UTF16String& other)
{
    if (other.m_Length <= 0 || other.m_Data == nullptr)
        return;
    const size_t bytes = 2 * static_cast<size_t>(other.m_Length);
    auto* data = static_cast<std::uint16_t*>(AllocateUTF16Buffer(bytes, m_Label));
    if (data == nullptr)
        return;
    std::memcpy(data, other.m_Data, bytes);
    m_Data = data;
    m_Length = other.m_Length;
    m_Owns = true;
}

void UTF16String::CopyFrom(const UTF16String& other)
{
    if (&other == this)
        return;
    Release();
    CopyUnits(other);
}

void UTF16String::AssignUTF8(const char* utf8)
{
    std::int32_t length = 0;
    std::uint16_t* data = ConvertToNewBlock(utf8, kMemUTF16String, &length);
    Release();
    m_Label = kMemUTF16String;
    m_Data = data;
    m_Length = length;
    m_Owns = true;
}

void UTF16String::TakeOwnership(std::uint16_t* data, std::int32_t length)
{
    Release();
    m_Data = data;
    m_Length = data != nullptr && length > 0 ? length : 0;
    m_Owns = data != nullptr;
}

void UTF16String::BorrowUnits(const std::uint16_t* data, std::int32_t length)
{
    Release();
    if (data == nullptr || length <= 0)
        return;
    // The units stay read-only: GetData hands them out as const only.
    m_Data = const_cast<std::uint16_t*>(data);
    m_Length = length;
}
