#pragma once
// Part of the serialization layer (Tools/Layers.txt): the stored form of gradients, kept beside
// them.
// The stored form of Gradient ("Gradient", version 2): "key0" .. "key7" (each a "ColorRGBA" of
// floats r, g, b, a), "ctime0" .. "ctime7" and "atime0" .. "atime7" ("UInt16"), "m_Mode" ("int"),
// "m_NumColorKeys" and "m_NumAlphaKeys" ("UInt8"), then alignment to 4: 168 bytes in a stream.
// Version 1 stored each key as a "ColorRGBA" holding one "unsigned int" "rgba" whose four bytes
// are red, green, blue and alpha in stream order; they are read as byte / 255. After reading, the
// keys are validated; stored counts above eight are reported and cut to eight.

#include <cstdint>

#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/MathTypesTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFlags.h"

// A key colour in the version-1 form.
struct GradientPackedKeyColor
{
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(rgba, "rgba");
    }

    std::uint32_t rgba;
};

// Stored type trees carry meta flag 0x1 on every gradient field and also 0x200000 on each key.
constexpr TransferMetaFlags kGradientFieldMetaFlags = 0x1;
constexpr TransferMetaFlags kGradientKeyMetaFlags = 0x1 | 0x200000;

// The colour of a version-1 key. The word was read as a number in the reading machine's order;
// swapped data is turned back so that its first stored byte is red again.
inline ColorRGBAf UnpackGradientKeyColor(std::uint32_t rgba, bool swapped)
{
    const std::uint32_t first = swapped ? rgba >> 24 : rgba & 0xFF;
    const std::uint32_t second = swapped ? (rgba >> 16) & 0xFF : (rgba >> 8) & 0xFF;
    const std::uint32_t third = swapped ? (rgba >> 8) & 0xFF : (rgba >> 16) & 0xFF;
    const std::uint32_t fourth = swapped ? rgba & 0xFF : rgba >> 24;
    return ColorRGBAf(static_cast<float>(first) / 255.0f, static_cast<float>(second) / 255.0f,
                      static_cast<float>(third) / 255.0f, static_cast<float>(fourth) / 255.0f);
}

template <class TransferFunction>
void Gradient::Transfer(TransferFunction& transfer)
{
    static const char* const kKeyNames[kMaxKeys] = {"key0", "key1", "key2", "key3",
                                                    "key4", "key5", "key6", "key7"};
    static const char* const kColorTimeNames[kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                          "ctime4", "ctime5", "ctime6", "ctime7"};
    static const char* const kAlphaTimeNames[kMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                          "atime4", "atime5", "atime6", "atime7"};
    transfer.SetVersion(2);
    if (transfer.IsVersionAtMost(1))
    {
        const bool swapped = transfer.NeedsFlag(kTransferSwapEndianess);
        for (int i = 0; i < kMaxKeys; ++i)
        {
            GradientPackedKeyColor packed{0};
            transfer.Transfer(packed, kKeyNames[i], kGradientFieldMetaFlags);
            m_Keys[i] = UnpackGradientKeyColor(packed.rgba, swapped);
        }
    }
    else
    {
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(m_Keys[i], kKeyNames[i], kGradientKeyMetaFlags);
    }
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(m_ColorTimes[i], kColorTimeNames[i], kGradientFieldMetaFlags);
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(m_AlphaTimes[i], kAlphaTimeNames[i], kGradientFieldMetaFlags);
    transfer.Transfer(m_Mode, "m_Mode", kGradientFieldMetaFlags);
    transfer.Transfer(m_NumColorKeys, "m_NumColorKeys", kGradientFieldMetaFlags);
    transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys", kGradientFieldMetaFlags);
    transfer.Align();
    if (transfer.IsReading())
        ValidateStoredKeys();
}
