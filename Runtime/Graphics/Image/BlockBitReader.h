#pragma once
// Reads fields of a 128-bit block least significant bit first (bit 0 is the lowest bit of byte 0).
// A read that would pass bit 128 returns 0 and marks the reader overrun, so decoders can give up
// the block after reading its fields.

#include <cstdint>

class BlockBitReader
{
public:
    explicit BlockBitReader(const std::uint8_t* block) : m_Block(block) {}

    // Up to 8 bits; 0 bits reads nothing and returns 0.
    int Read(int count)
    {
        if (count <= 0)
            return 0;
        if (m_Position + count > 128)
        {
            m_Overrun = true;
            m_Position = 128;
            return 0;
        }
        int value = 0;
        for (int i = 0; i < count; ++i, ++m_Position)
            value |= ((m_Block[m_Position >> 3] >> (m_Position & 7)) & 1) << i;
        return value;
    }
    int GetPosition() const { return m_Position; }
    bool Overrun() const { return m_Overrun; }

private:
    const std::uint8_t* m_Block;
    int m_Position = 0;
    bool m_Overrun = false;
};
