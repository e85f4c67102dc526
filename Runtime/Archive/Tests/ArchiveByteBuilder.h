#pragma once
// Test helper: builds archive bytes field by field (big-endian integers, 0-terminated strings,
// raw runs), for hand-made archive fixtures.

#include <cstdint>
#include <string>

class ArchiveBytes
{
public:
    ArchiveBytes& U8(std::uint8_t v)
    {
        m_Bytes.push_back(static_cast<char>(v));
        return *this;
    }
    ArchiveBytes& U16(std::uint16_t v)
    {
        return U8(static_cast<std::uint8_t>(v >> 8)).U8(static_cast<std::uint8_t>(v));
    }
    ArchiveBytes& U32(std::uint32_t v)
    {
        return U16(static_cast<std::uint16_t>(v >> 16)).U16(static_cast<std::uint16_t>(v));
    }
    ArchiveBytes& U64(std::uint64_t v)
    {
        return U32(static_cast<std::uint32_t>(v >> 32)).U32(static_cast<std::uint32_t>(v));
    }
    ArchiveBytes& Str(const std::string& s)
    {
        m_Bytes += s;
        m_Bytes.push_back('\0');
        return *this;
    }
    ArchiveBytes& Raw(const std::string& s)
    {
        m_Bytes += s;
        return *this;
    }
    ArchiveBytes& Zeros(size_t n)
    {
        m_Bytes.append(n, '\0');
        return *this;
    }
    const std::string& Bytes() const { return m_Bytes; }
    size_t Size() const { return m_Bytes.size(); }

private:
    std::string m_Bytes;
};
