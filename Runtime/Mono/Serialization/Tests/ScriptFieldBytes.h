#pragma once
// Test support: the bytes a stream of script fields is expected to hold, put together value by
// value in the writer's layout (native order, padding to 4 where the layout pads).

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

struct ScriptFieldBytes
{
    std::vector<std::uint8_t> data;

    template <typename T>
    ScriptFieldBytes& Put(T value)
    {
        std::uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        data.insert(data.end(), bytes, bytes + sizeof(T));
        return *this;
    }
    ScriptFieldBytes& Align()
    {
        while (data.size() % 4 != 0)
            data.push_back(0);
        return *this;
    }
    ScriptFieldBytes& Bytes(std::initializer_list<std::uint8_t> bytes)
    {
        data.insert(data.end(), bytes.begin(), bytes.end());
        return *this;
    }
    ScriptFieldBytes& Floats(std::initializer_list<float> values)
    {
        for (float value : values)
            Put(value);
        return *this;
    }
    // Byte length, the text, padding.
    ScriptFieldBytes& String(const std::string& text)
    {
        Put(static_cast<std::int32_t>(text.size()));
        data.insert(data.end(), text.begin(), text.end());
        return Align();
    }
    ScriptFieldBytes& Reference(std::pair<std::int32_t, std::int64_t> reference)
    {
        return Put(reference.first).Put(reference.second);
    }
};
