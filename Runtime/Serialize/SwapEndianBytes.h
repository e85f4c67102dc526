#pragma once
// Byte-order reversal of scalars, for data stored big-endian. One-byte values are left as they are;
// floating-point values are reversed as their bit patterns.

#include <cstdint>
#include <cstring>
#include <type_traits>

template <typename T>
inline void SwapEndianBytes(T& value)
{
    static_assert(std::is_trivially_copyable_v<T>, "only plain scalars are swapped");
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "scalar width");
    if constexpr (sizeof(T) == 2)
    {
        std::uint16_t bits;
        std::memcpy(&bits, &value, 2);
        bits = __builtin_bswap16(bits);
        std::memcpy(&value, &bits, 2);
    }
    else if constexpr (sizeof(T) == 4)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        bits = __builtin_bswap32(bits);
        std::memcpy(&value, &bits, 4);
    }
    else if constexpr (sizeof(T) == 8)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &value, 8);
        bits = __builtin_bswap64(bits);
        std::memcpy(&value, &bits, 8);
    }
}
