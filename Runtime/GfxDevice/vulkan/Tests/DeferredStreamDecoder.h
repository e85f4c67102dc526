#pragma once
// Test helper: reads a recorder's deferred command stream back by the stream's published layout
// (written from the layout, not from the recorder): each command's code and operands with the
// offset each item was found at. Decoding stops, marking the result incomplete, at an unknown code
// or an item that would run past the stream's end.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct DecodedItem
{
    std::size_t offset;
    std::vector<std::uint8_t> bytes; // one value, one structure, or a whole array
};

struct DecodedCommand
{
    std::uint32_t code;
    std::size_t offset;
    std::vector<DecodedItem> items; // the operands in order (an array's count is an item of its own)

    std::uint64_t Handle(size_t item) const { return Value<std::uint64_t>(item); }
    std::uint32_t U32(size_t item) const { return Value<std::uint32_t>(item); }
    template <class T>
    T Value(size_t item) const
    {
        T value{};
        std::memcpy(&value, items[item].bytes.data(), sizeof(T) < items[item].bytes.size() ? sizeof(T) : items[item].bytes.size());
        return value;
    }
};

struct DecodedStream
{
    std::vector<DecodedCommand> commands;
    bool complete = true;
    std::size_t end = 0; // where the last command ended
};

inline DecodedStream DecodeDeferredStream(const std::uint8_t* data, std::size_t size)
{
    // Operand kinds: 'H' a handle (8, aligned 8), 'U' a u32, 'S' a structure and 'A' an array of
    // structures (the u32 count, then the elements), each followed by its size and alignment.
    struct Operand
    {
        char kind;
        std::size_t size;
        std::size_t alignment;
    };
    const Operand H = {'H', 8, 8}, U = {'U', 4, 4};
    const auto S = [](std::size_t s, std::size_t a) { return Operand{'S', s, a}; };
    const auto A = [](std::size_t s, std::size_t a) { return Operand{'A', s, a}; };
    const std::vector<std::vector<Operand>> layouts = {
        {H},                                   // 0 execute
        {S(64, 8)},                            // 1 begin render pass (clear values follow)
        {H, H},                                // 2 end render pass
        {U, U, A(72, 8)},                      // 3 image barriers
        {U, U, A(56, 8)},                      // 4 buffer barriers
        {H, U, S(8, 4), A(20, 4)},             // 5 clear depth-stencil image
        {H, U, S(16, 4), A(20, 4)},            // 6 clear colour image
        {H, H, A(24, 8)},                      // 7 copy buffer
        {H, U, H, U, A(68, 4)},                // 8 copy image
        {H, H, U, A(56, 8)},                   // 9 copy buffer to image
        {H, U, H, A(56, 8)},                   // 10 copy image to buffer
        {H, U, H, U, A(80, 4), U},             // 11 blit image
        {H, U, H, U, A(68, 4)},                // 12 resolve image
        {S(40, 8)},                            // 13 no-operation with a record
        {},                                    // 14 no-operation
        {U, H, U},                             // 15 write timestamp
        {H, U, H},                             // 16 copy query results
    };
    DecodedStream result;
    std::size_t position = 0;
    auto take = [&](std::size_t bytes, std::size_t alignment, DecodedItem& item) {
        const std::size_t start = (position + alignment - 1) & ~(alignment - 1);
        if (start + bytes > size)
            return false;
        item.offset = start;
        item.bytes.assign(data + start, data + start + bytes);
        position = start + bytes;
        return true;
    };
    while (position < size)
    {
        DecodedCommand command;
        DecodedItem code;
        if (!take(4, 4, code))
        {
            result.complete = false;
            return result;
        }
        std::memcpy(&command.code, code.bytes.data(), 4);
        command.offset = code.offset;
        if (command.code >= layouts.size())
        {
            result.complete = false;
            return result;
        }
        for (const Operand& operand : layouts[command.code])
        {
            DecodedItem item;
            std::size_t bytes = operand.size;
            if (operand.kind == 'A')
            {
                if (!take(4, 4, item))
                {
                    result.complete = false;
                    return result;
                }
                std::uint32_t count = 0;
                std::memcpy(&count, item.bytes.data(), 4);
                command.items.push_back(item);
                if (count == 0)
                    continue;
                bytes = operand.size * count;
            }
            if (!take(bytes, operand.alignment, item))
            {
                result.complete = false;
                return result;
            }
            command.items.push_back(item);
        }
        if (command.code == 1)
        {
            // The begin information's clear-value count (at byte 48) tells how many follow.
            std::uint32_t clearCount = 0;
            std::memcpy(&clearCount, command.items[0].bytes.data() + 48, 4);
            DecodedItem clears;
            if (clearCount != 0 && !take(16 * clearCount, 4, clears))
            {
                result.complete = false;
                return result;
            }
            if (clearCount != 0)
                command.items.push_back(clears);
        }
        result.commands.push_back(command);
        result.end = position;
    }
    return result;
}
