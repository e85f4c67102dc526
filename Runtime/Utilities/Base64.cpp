#include "Runtime/Utilities/Base64.h"

namespace
{
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kSkip = 0xFF;
constexpr std::uint8_t kEndOfBlock = 0xFE;

struct DecodingTable
{
    std::uint8_t values[256];
    constexpr DecodingTable() : values()
    {
        for (int i = 0; i < 256; ++i)
            values[i] = kSkip;
        for (int i = 0; i < 64; ++i)
            values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
        values[static_cast<unsigned char>('=')] = kEndOfBlock;
    }
};
constexpr DecodingTable kDecoding;
} // namespace

void Base64Encode(const std::uint8_t* data, size_t size, core::string& out, int lineLength,
                  const core::string& lineSeparator)
{
    const size_t blocks = (size + 2) / 3;
    const size_t blocksPerLine = lineLength >= 4 ? static_cast<size_t>(lineLength) / 4 : 0;
    size_t total = 4 * blocks;
    if (total != 0 && blocksPerLine != 0)
        total += ((total + lineLength - 1) / lineLength) * lineSeparator.size();

    core::string fresh(out.get_memory_label());
    out.swap(fresh);
    out.reserve(total);

    size_t blocksOnLine = 0;
    for (size_t i = 0; i < size; i += 3)
    {
        if (blocksPerLine != 0 && blocksOnLine == blocksPerLine)
        {
            out.append(lineSeparator);
            blocksOnLine = 0;
        }
        const size_t remaining = size - i;
        const std::uint32_t bits = (static_cast<std::uint32_t>(data[i]) << 16) |
                                   (remaining > 1 ? static_cast<std::uint32_t>(data[i + 1]) << 8 : 0u) |
                                   (remaining > 2 ? static_cast<std::uint32_t>(data[i + 2]) : 0u);
        char block[4] = {kAlphabet[(bits >> 18) & 63], kAlphabet[(bits >> 12) & 63],
                         remaining > 1 ? kAlphabet[(bits >> 6) & 63] : '=',
                         remaining > 2 ? kAlphabet[bits & 63] : '='};
        out.append(block, 4);
        ++blocksOnLine;
    }
    if (blocksPerLine != 0 && !out.empty())
        out.append(lineSeparator);
}

size_t Base64Decode(const char* text, size_t length, std::uint8_t* out, size_t capacity)
{
    size_t written = 0;
    size_t position = 0;
    while (written < capacity && position < length)
    {
        std::uint32_t values[4] = {};
        int count = 0;
        while (count < 4 && position < length)
        {
            const std::uint8_t value = kDecoding.values[static_cast<unsigned char>(text[position++])];
            if (value == kSkip)
                continue;
            if (value == kEndOfBlock)
                break;
            values[count++] = value;
        }
        const std::uint32_t bits = (values[0] << 18) | (values[1] << 12) | (values[2] << 6) | values[3];
        const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(bits >> 16),
                                       static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
        if (count < 2)
            continue; // a lone value carries no whole byte
        const size_t decoded = count == 4 ? 3 : static_cast<size_t>(count - 1);
        const size_t room = capacity - written;
        const size_t take = decoded < room ? decoded : room;
        for (size_t i = 0; i < take; ++i)
            out[written++] = bytes[i];
        if (count < 4 || take < 3)
            break;
    }
    return written;
}

size_t Base64Decode(const core::string& text, std::uint8_t* out, size_t capacity)
{
    return Base64Decode(text.c_str(), text.size(), out, capacity);
}
