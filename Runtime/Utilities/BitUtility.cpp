#include "Runtime/Utilities/BitUtility.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"

std::uint32_t BitArrayWordCount(std::uint32_t bitCount)
{
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(bitCount) + 31) / 32);
}

std::uint32_t* BitArrayAllocate(std::uint32_t bitCount, MemLabelIdentifier label)
{
    const size_t bytes = static_cast<size_t>(BitArrayWordCount(bitCount)) * sizeof(std::uint32_t);
    auto* bits = static_cast<std::uint32_t*>(AllocateWithLabel(bytes != 0 ? bytes : sizeof(std::uint32_t), 16,
                                                               label, kAllocDefault, __FILE__, __LINE__));
    if (bits != nullptr && bytes != 0)
        std::memset(bits, 0, bytes);
    return bits;
}

void BitArrayFree(std::uint32_t** bits, MemLabelIdentifier label)
{
    FreeWithLabel(*bits, label);
    *bits = nullptr;
}

void BitArrayClearAll(std::uint32_t* bits, std::uint32_t bitCount)
{
    const std::uint32_t words = BitArrayWordCount(bitCount);
    if (words != 0)
        std::memset(bits, 0, words * sizeof(std::uint32_t));
}

void BitArrayCopy(const std::uint32_t* source, std::uint32_t bitCount, std::uint32_t* destination)
{
    const std::uint32_t words = BitArrayWordCount(bitCount);
    if (words != 0)
        std::memcpy(destination, source, words * sizeof(std::uint32_t));
}

void BitArraySubtract(const std::uint32_t* removed, std::uint32_t bitCount, std::uint32_t* bits)
{
    const std::uint32_t words = BitArrayWordCount(bitCount);
    for (std::uint32_t w = 0; w < words; ++w)
        bits[w] &= ~removed[w];
}

void BitArraySetRange(std::uint32_t* bits, std::uint32_t first, std::uint32_t count, bool value)
{
    for (std::uint32_t i = 0; i < count; ++i)
        BitArraySet(bits, first + i, value);
}

std::uint32_t* BitArrayCopyRange(const std::uint32_t* source, std::uint32_t sourceFirst, std::uint32_t count,
                                 std::uint32_t* destination, std::uint32_t destinationFirst)
{
    std::uint32_t done = 0;
    if (count >= 64 && (sourceFirst & 31) == (destinationFirst & 31))
    {
        // Same position within a word: bits up to the word boundary, then whole words.
        const std::uint32_t head = (32 - (sourceFirst & 31)) & 31;
        for (; done < head; ++done)
            BitArraySet(destination, destinationFirst + done, BitArrayTest(source, sourceFirst + done));
        const std::uint32_t words = (count - head) / 32;
        std::memcpy(destination + ((destinationFirst + done) >> 5), source + ((sourceFirst + done) >> 5),
                    words * sizeof(std::uint32_t));
        done += words * 32;
    }
    for (; done < count; ++done)
        BitArraySet(destination, destinationFirst + done, BitArrayTest(source, sourceFirst + done));
    return destination;
}

void BitArrayMoveRange(std::uint32_t* bits, std::uint32_t from, std::uint32_t count, std::uint32_t to)
{
    if (from >= to)
    {
        for (std::uint32_t i = 0; i < count; ++i)
            BitArraySet(bits, to + i, BitArrayTest(bits, from + i));
    }
    else
    {
        for (std::uint32_t i = count; i > 0; --i)
            BitArraySet(bits, to + i - 1, BitArrayTest(bits, from + i - 1));
    }
}

void AppendPackedString(dynamic_array<std::int32_t>& words, const char* text)
{
    const size_t length = std::strlen(text);
    const size_t added = length / 4 + 1;
    const size_t oldSize = words.size();
    const size_t newSize = oldSize + added;
    if (newSize > words.capacity())
    {
        const size_t doubled = words.capacity() * 2;
        if (!words.reserve(doubled > newSize ? doubled : newSize))
            return;
    }
    if (!words.resize(newSize))
        return;
    std::memset(words.data() + oldSize, 0, added * sizeof(std::int32_t));
    std::memcpy(words.data() + oldSize, text, length + 1);
}

void AppendInts(dynamic_array<std::int32_t>& words, const std::int32_t* values, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
        words.push_back(values[i]);
}

void ReadInts(const std::int32_t** cursor, std::int32_t* out, std::int32_t count)
{
    if (count <= 0)
        return;
    std::memcpy(out, *cursor, static_cast<size_t>(count) * sizeof(std::int32_t));
    *cursor += count;
}

bool IsNotWhiteSpace(char c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte != 0x20 && (byte < 0x09 || byte > 0x0D);
}

std::uint64_t GetTotalAllocatedMemorySize()
{
    return GetMemoryManager().GetTotalAllocatedMemory();
}
