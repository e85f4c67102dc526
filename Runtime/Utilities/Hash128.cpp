#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

namespace
{
// Hash text is read leniently: a character that is not a hex digit counts as 0.
int HexNibbleOrZero(char c)
{
    const int value = HexDigitValue(c);
    return value < 0 ? 0 : value;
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
    std::uint8_t bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = hash.GetByte(i);
    BytesToHexChars(bytes, sizeof(bytes), text.data());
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
