#pragma once
// A read-only view of one property sheet as the parameter packers read it: five groups (floats,
// vectors, matrices, textures, buffers) given by six bounds into a name-id array and a descriptor
// array, and the value bytes. A descriptor holds the byte offset of its values in bits 0-19 and
// the element count in bits 20-29. Elements take 4, 16, 64, 32 and 4 bytes by group; a texture
// element starts with the words of BuiltinTextureSlot, a buffer element is its 32-bit handle.
// The material property store hands out views of itself; the view borrows its arrays.

#include <cstdint>

enum ShaderPropertyGroup : int
{
    kPropertyGroupFloat = 0,
    kPropertyGroupVector = 1,
    kPropertyGroupMatrix = 2,
    kPropertyGroupTexture = 3,
    kPropertyGroupBuffer = 4,
    kPropertyGroupCount = 5,
};

struct ShaderPropertySheetView
{
    const std::int32_t* bounds = nullptr; // kPropertyGroupCount + 1 entries
    const std::int32_t* names = nullptr;
    const std::uint32_t* descriptors = nullptr;
    const std::uint8_t* data = nullptr;

    // The index of the name in the group, or -1 (a linear scan, as groups are short).
    int Find(int nameID, ShaderPropertyGroup group) const
    {
        if (bounds == nullptr)
            return -1;
        for (int i = bounds[group]; i < bounds[group + 1]; ++i)
            if (names[i] == nameID)
                return i;
        return -1;
    }
    std::uint32_t GetOffset(int index) const { return descriptors[index] & 0xFFFFFu; }
    int GetCount(int index) const { return static_cast<int>((descriptors[index] >> 20) & 0x3FFu); }
    const std::uint8_t* GetValues(int index) const { return data + GetOffset(index); }
};
