#pragma once
// GUID: the engine's 128-bit identifier, four 32-bit words; all zero means "not set". New GUIDs
// are random version-4 identifiers from the kernel's random source (never the C library's rand()).
// Text form: 32 lower-case hex digits, each word written least significant nibble first.
// All functions are safe on any thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/String.h"

struct GUID
{
    std::uint32_t data[4];

    GUID() : data{0, 0, 0, 0} {}
    GUID(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) : data{a, b, c, d} {}

    bool IsZero() const { return (data[0] | data[1] | data[2] | data[3]) == 0; }
    bool operator==(const GUID& other) const
    {
        return data[0] == other.data[0] && data[1] == other.data[1] && data[2] == other.data[2] &&
               data[3] == other.data[3];
    }
    bool operator!=(const GUID& other) const { return !(*this == other); }
};

// Fills out with a new random GUID. When the kernel gives no random bytes after a few attempts the
// failure is reported, out is the zero GUID and the result is false.
bool CreateGUID(GUID* out);
GUID CreateGUID();

core::string GUIDToString(const GUID& guid);
// Writes the 32 digits without a terminator.
void GUIDToString(const GUID& guid, char out[32]);
// The 32 digits cut 8-4-4-4-12 and joined with '-'.
core::string GUIDToDashedString(const GUID& guid);
// The zero GUID unless length is 32 and every character is a hex digit (either case).
GUID StringToGUID(const char* text, size_t length);
GUID StringToGUID(const core::string& text);

// Orders GUIDs as their text forms sort byte by byte.
bool operator<(const GUID& a, const GUID& b);
