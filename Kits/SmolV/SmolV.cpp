#include "Kits/SmolV/SmolV.h"

#include <cstring>

namespace smolv
{
namespace
{
constexpr std::size_t kSpirvHeaderWords = 5;
constexpr std::uint32_t kMaxWordCount = 0xFFFF;

std::uint32_t ReadWord(const std::uint8_t* bytes)
{
    std::uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}

void WriteWord(std::uint8_t* bytes, std::uint32_t word)
{
    std::memcpy(bytes, &word, 4);
}

// Where the instruction keeps its result ID: 0 for the opcodes whose first operand is their result
// (types, labels, strings, imports), 1 for those with a result type first, -1 for the rest. The
// table only steers compaction: a word at that place that is no ID still round-trips.
int ResultIdPosition(std::uint32_t opcode)
{
    if (opcode == 7 || opcode == 11 || opcode == 73 || opcode == 248 || (opcode >= 19 && opcode <= 38))
        return 0;
    if (opcode == 1 || opcode == 12 || (opcode >= 41 && opcode <= 52) || opcode == 54 || opcode == 55 ||
        opcode == 57 || (opcode >= 59 && opcode <= 61) || (opcode >= 65 && opcode <= 70) ||
        (opcode >= 77 && opcode <= 217) || (opcode >= 227 && opcode <= 245))
        return 1;
    return -1;
}

std::uint32_t ZigZag(std::int32_t value)
{
    return (static_cast<std::uint32_t>(value) << 1) ^ static_cast<std::uint32_t>(value >> 31);
}

std::int32_t UnZigZag(std::uint32_t value)
{
    return static_cast<std::int32_t>((value >> 1) ^ (0u - (value & 1)));
}

class Writer
{
public:
    Writer(std::uint8_t* out, std::size_t capacity) : m_Out(out), m_Capacity(capacity) {}

    bool Varint(std::uint32_t value)
    {
        do
        {
            if (m_Size == m_Capacity)
                return false;
            const std::uint8_t low = value & 0x7F;
            value >>= 7;
            m_Out[m_Size++] = static_cast<std::uint8_t>(low | (value != 0 ? 0x80 : 0));
        } while (value != 0);
        return true;
    }

    bool Word(std::uint32_t word)
    {
        if (m_Capacity - m_Size < 4)
            return false;
        WriteWord(m_Out + m_Size, word);
        m_Size += 4;
        return true;
    }

    std::size_t Size() const { return m_Size; }

private:
    std::uint8_t* m_Out;
    std::size_t m_Capacity;
    std::size_t m_Size = 0;
};

class Reader
{
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_Data(data), m_Size(size) {}

    bool AtEnd() const { return m_Position == m_Size; }

    // False for data that ends inside the varint, runs past 5 bytes or past 32 bits.
    bool Varint(std::uint32_t& value)
    {
        std::uint64_t result = 0;
        for (int shift = 0; shift < 35; shift += 7)
        {
            if (m_Position == m_Size)
                return false;
            const std::uint8_t byte = m_Data[m_Position++];
            result |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0)
            {
                if (result > 0xFFFFFFFFull)
                    return false;
                value = static_cast<std::uint32_t>(result);
                return true;
            }
        }
        return false;
    }

private:
    const std::uint8_t* m_Data;
    std::size_t m_Size;
    std::size_t m_Position = 0;
};
} // namespace

std::size_t GetDecodedBufferSize(const void* data, std::size_t size)
{
    if (data == nullptr || size < kHeaderSize)
        return 0;
    const std::uint8_t* bytes = static_cast<const std::uint8_t*>(data);
    if (ReadWord(bytes) != kMagic || (ReadWord(bytes + 4) >> 24) != kEncodingVersion)
        return 0;
    const std::uint32_t decodedSize = ReadWord(bytes + 20);
    // Every word after the header takes at least one byte of the data.
    const std::uint64_t largest = kSpirvHeaderWords * 4 + static_cast<std::uint64_t>(size - kHeaderSize) * 4;
    if (decodedSize % 4 != 0 || decodedSize < kSpirvHeaderWords * 4 || decodedSize > largest)
        return 0;
    return decodedSize;
}

bool Decode(const void* data, std::size_t size, void* out, std::size_t outSize)
{
    const std::size_t decodedSize = GetDecodedBufferSize(data, size);
    if (decodedSize == 0 || out == nullptr || outSize < decodedSize)
        return false;
    const std::uint8_t* bytes = static_cast<const std::uint8_t*>(data);
    std::uint8_t* words = static_cast<std::uint8_t*>(out);
    WriteWord(words, kSpirvMagic);
    WriteWord(words + 4, ReadWord(bytes + 4) & 0x00FFFFFFu);
    std::memcpy(words + 8, bytes + 8, 12);

    const std::size_t wordCount = decodedSize / 4;
    std::size_t written = kSpirvHeaderWords;
    std::uint32_t previousResult = 0;
    Reader reader(bytes + kHeaderSize, size - kHeaderSize);
    while (!reader.AtEnd())
    {
        std::uint32_t head;
        if (!reader.Varint(head))
            return false;
        const std::uint32_t opcode = (head & 15) | ((head >> 20) << 4);
        const std::uint32_t length = ((head >> 4) & 0xFFFF) + 1;
        if (length > kMaxWordCount || length > wordCount - written)
            return false;
        WriteWord(words + 4 * written, (length << 16) | opcode);
        const int resultPosition = ResultIdPosition(opcode);
        for (std::uint32_t operand = 0; operand + 1 < length; ++operand)
        {
            std::uint32_t value;
            if (!reader.Varint(value))
                return false;
            if (static_cast<int>(operand) == resultPosition)
            {
                value = previousResult + static_cast<std::uint32_t>(UnZigZag(value));
                previousResult = value;
            }
            WriteWord(words + 4 * (written + 1 + operand), value);
        }
        written += length;
    }
    return written == wordCount;
}

std::size_t GetEncodedBufferSizeBound(std::size_t spirvSize)
{
    const std::size_t words = spirvSize / 4;
    return kHeaderSize + (words > kSpirvHeaderWords ? (words - kSpirvHeaderWords) * 5 : 0);
}

std::size_t Encode(const void* spirv, std::size_t spirvSize, void* out, std::size_t outCapacity)
{
    if (spirv == nullptr || out == nullptr || spirvSize % 4 != 0 || spirvSize < kSpirvHeaderWords * 4 ||
        spirvSize > 0xFFFFFFFFu)
        return 0;
    const std::uint8_t* words = static_cast<const std::uint8_t*>(spirv);
    const std::uint32_t version = ReadWord(words + 4);
    if (ReadWord(words) != kSpirvMagic || (version >> 24) != 0)
        return 0;
    Writer writer(static_cast<std::uint8_t*>(out), outCapacity);
    if (!writer.Word(kMagic) || !writer.Word(version | (kEncodingVersion << 24)) || !writer.Word(ReadWord(words + 8)) ||
        !writer.Word(ReadWord(words + 12)) || !writer.Word(ReadWord(words + 16)) ||
        !writer.Word(static_cast<std::uint32_t>(spirvSize)))
        return 0;

    const std::size_t wordCount = spirvSize / 4;
    std::uint32_t previousResult = 0;
    for (std::size_t at = kSpirvHeaderWords; at < wordCount;)
    {
        const std::uint32_t first = ReadWord(words + 4 * at);
        const std::uint32_t length = first >> 16;
        const std::uint32_t opcode = first & 0xFFFF;
        if (length == 0 || length > wordCount - at)
            return 0;
        if (!writer.Varint((opcode & 15) | ((length - 1) << 4) | ((opcode >> 4) << 20)))
            return 0;
        const int resultPosition = ResultIdPosition(opcode);
        for (std::uint32_t operand = 0; operand + 1 < length; ++operand)
        {
            std::uint32_t value = ReadWord(words + 4 * (at + 1 + operand));
            if (static_cast<int>(operand) == resultPosition)
            {
                const std::uint32_t delta = value - previousResult;
                previousResult = value;
                value = ZigZag(static_cast<std::int32_t>(delta));
            }
            if (!writer.Varint(value))
                return 0;
        }
        at += length;
    }
    return writer.Size();
}
} // namespace smolv
