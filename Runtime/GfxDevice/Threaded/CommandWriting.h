#pragma once
// Writing and reading the fixed-size items of a command in one call: each argument becomes the
// item of its type (32-bit integers, floats and booleans in 4 bytes at the current position,
// pointers and 64-bit integers on a multiple of 8), in argument order. Client and worker use the
// same list of types for one command, so the two sides stay in step.

#include <cstdint>
#include <type_traits>

#include "Runtime/GfxDevice/Threaded/ThreadedStream.h"

inline bool WriteItem(ThreadedStreamWriter& writer, bool value)
{
    return writer.WriteBool(value);
}
inline bool WriteItem(ThreadedStreamWriter& writer, float value)
{
    return writer.WriteF32(value);
}
inline bool WriteItem(ThreadedStreamWriter& writer, std::int32_t value)
{
    return writer.WriteI32(value);
}
inline bool WriteItem(ThreadedStreamWriter& writer, std::uint32_t value)
{
    return writer.WriteU32(value);
}
inline bool WriteItem(ThreadedStreamWriter& writer, std::uint64_t value)
{
    return writer.WriteU64(value);
}
inline bool WriteItem(ThreadedStreamWriter& writer, const void* pointer)
{
    return writer.WritePtr(pointer);
}

template <class... Items>
bool WriteItems(ThreadedStreamWriter& writer, const Items&... items)
{
    return (WriteItem(writer, items) && ...);
}

inline bool ReadItem(ThreadedStreamReader& reader, bool& value)
{
    return reader.ReadBool(value);
}
inline bool ReadItem(ThreadedStreamReader& reader, float& value)
{
    return reader.ReadF32(value);
}
inline bool ReadItem(ThreadedStreamReader& reader, std::int32_t& value)
{
    return reader.ReadI32(value);
}
inline bool ReadItem(ThreadedStreamReader& reader, std::uint32_t& value)
{
    return reader.ReadU32(value);
}
inline bool ReadItem(ThreadedStreamReader& reader, std::uint64_t& value)
{
    return reader.ReadU64(value);
}
template <class T>
bool ReadItem(ThreadedStreamReader& reader, T*& pointer)
{
    const void* value = nullptr;
    const bool read = reader.ReadPtr(value);
    pointer = static_cast<T*>(const_cast<void*>(value));
    return read;
}

template <class... Items>
bool ReadItems(ThreadedStreamReader& reader, Items&... items)
{
    return (ReadItem(reader, items) && ...);
}
