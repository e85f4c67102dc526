#pragma once

// Reads a GPU program's parameter value block front to back. Every read is checked against the
// block's end: a block that does not match the program's parameters fails once, with one message
// naming the device, and every later read fails too.

#include <cstddef>
#include <cstdint>
#include <cstring>

class ParameterBlockReader
{
public:
    // owner names the device in the message, e.g. "Vulkan".
    ParameterBlockReader(const std::uint8_t* block, std::size_t size, const char* owner)
        : m_Position(block), m_End(block + size), m_Owner(owner)
    {
    }

    bool Failed() const { return m_Failed; }
    const std::uint8_t* Position() const { return m_Position; }
    std::size_t Remaining() const { return static_cast<std::size_t>(m_End - m_Position); }
    const std::uint8_t* Take(std::size_t bytes)
    {
        if (m_Failed || bytes > Remaining())
        {
            Fail();
            return nullptr;
        }
        const std::uint8_t* at = m_Position;
        m_Position += bytes;
        return at;
    }
    template <typename T>
    bool Read(T& value)
    {
        const std::uint8_t* at = Take(sizeof(T));
        if (at != nullptr)
            std::memcpy(&value, at, sizeof(T));
        return at != nullptr;
    }
    void Fail();

private:
    const std::uint8_t* m_Position;
    const std::uint8_t* m_End;
    const char* m_Owner;
    bool m_Failed = false;
};
