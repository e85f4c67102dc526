#pragma once
// The four edge offsets of a rectangle (a GUI style's border, margin, padding and overflow, and
// the value behind a script's RectOffset). Stored as "RectOffset": the ints "m_Left", "m_Right",
// "m_Top", "m_Bottom", 16 bytes with no version and no alignment after them.

#include <cstdint>

struct RectOffset
{
    static const char* GetTypeString() { return "RectOffset"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Left, "m_Left");
        transfer.Transfer(m_Right, "m_Right");
        transfer.Transfer(m_Top, "m_Top");
        transfer.Transfer(m_Bottom, "m_Bottom");
    }

    std::int32_t m_Left = 0;
    std::int32_t m_Right = 0;
    std::int32_t m_Top = 0;
    std::int32_t m_Bottom = 0;
};
