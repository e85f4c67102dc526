#pragma once
// The transfer flags and meta flags that the JSON visitors act on.

#include <cstdint>

// Added to the caller's transfer flags by both JSON visitors.
constexpr int kJSONTransferFlag = 0x4000;

// A byte written and read as true or false.
constexpr std::uint32_t kJSONBooleanMetaFlag = 0x100;
// A 64-bit integer written and read as 16 hex digits, its bytes in memory order.
constexpr std::uint32_t kJSONHex64MetaFlag = 0x1000000;

// With transfer flag 0x2, fields whose own meta flags hold 0x80000 are left out of JSON.
inline bool SkipsJSONField(int transferFlags, std::uint32_t metaFlags)
{
    return (transferFlags & 0x2) != 0 && (metaFlags & 0x80000) != 0;
}
