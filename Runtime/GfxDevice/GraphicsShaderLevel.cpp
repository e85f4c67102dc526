#include "Runtime/GfxDevice/GraphicsShaderLevel.h"

int GetGraphicsShaderLevel(std::uint32_t featureBits)
{
    static constexpr int kLevels[8] = {20, 25, 30, 35, 40, 45, 46, 50};
    const auto hasAll = [featureBits](std::uint32_t mask) { return (featureBits & mask) == mask; };
    const auto hasAny = [featureBits](std::uint32_t mask) { return (featureBits & mask) != 0; };

    // Whole feature sets first, each later one overriding the earlier.
    int level = hasAny(0x1) ? 0 : -1;
    if (hasAll(0x21))
        level = 1;
    if (hasAll(0xE3))
        level = 2;
    if (hasAll(0xFF7))
        level = 3;
    if (hasAll(0x201FFF))
        level = 4;
    if (hasAll(0x23FFFF))
        return kLevels[7];
    if (level != 4 && hasAll(0xCFF7))
        level = 5;
    if (hasAll(0x233FFF))
        level = 6;
    if (hasAll(0x24000))
        return kLevels[7];

    // Then single features, which only ever raise the level.
    if (level <= 1 && hasAny(0x10))
        level = 2;
    if (level <= 2 && hasAny(0xC00))
        level = 3;
    if (level <= 3 && hasAny(0x1000))
        level = 4;
    if (level <= 4 && hasAny(0x4000))
        level = 5;
    if (level <= 5 && hasAny(0x20000))
        level = 6;
    if (hasAny(0x40000))
        level = 7;
    if (level == -1)
        level = 2;
    return kLevels[level];
}
