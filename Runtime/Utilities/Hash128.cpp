#include "Runtime/Utilities/Hash128.h"

#include <cstring>

namespace
{
constexpr char kHexDigits[] = "0123456789abcdef";

int HexNibbleOrZero(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}
} // namespace

Hash128::Hash128(const void* bytes, size_t size) : u64{0, 0}
{
    std::uint8_t buffer[16] = {};
    std::memcpy(buffer, bytes, size < 16 ? size : 16);
    std::memcpy(u64, buffer, 16);
}

core::string Hash128ToString(const Hash128& hash)
{
    core::string text(kMemString);
    text.resize(32);
    char* out = text.data();
    for (int i = 0; i < 16; ++i)
    {
        const std::uint8_t byte = hash.GetByte(i);
        out[2 * i] = kHexDigits[byte >> 4];
        out[2 * i + 1] = kHexDigits[byte & 15];
    }
    return text;
}

core::string Hash128WordsToString(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::uint32_t w3)
{
    Hash128 hash;
    hash.u64[0] = w0 | (static_cast<std::uint64_t>(w1) << 32);
    hash.u64[1] = w2 | (static_cast<std::uint64_t>(w3) << 32);
    return Hash128ToString(hash);
}

Hash128 StringToHash128(const char* text, size_t length)
{
    std::uint8_t bytes[16] = {};
    if (text != nullptr && length >= 2)
    {
        const size_t byteCount = (length > 32 ? 32 : length) / 2;
        for (size_t i = 0; i < byteCount; ++i)
            bytes[i] = static_cast<std::uint8_t>((HexNibbleOrZero(text[2 * i]) << 4) |
                                                 HexNibbleOrZero(text[2 * i + 1]));
    }
    return Hash128(bytes, sizeof(bytes));
}

Hash128 StringToHash128(const core::string& text)
{
    return StringToHash128(text.c_str(), text.size());
}

std::uint32_t FoldHash128To32(const Hash128& hash)
{
    return hash.GetWord(0) ^ hash.GetWord(1) ^ hash.GetWord(2) ^ hash.GetWord(3);
}
