#include "Runtime/Utilities/GUID.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr char kHexDigits[] = "0123456789abcdef";
constexpr int kRandomAttempts = 8;
constexpr std::uint8_t kInvalidDigit = 0xFF;

struct HexDigitTable
{
    std::uint8_t values[256];
    constexpr HexDigitTable() : values()
    {
        for (int i = 0; i < 256; ++i)
            values[i] = kInvalidDigit;
        for (int i = 0; i < 10; ++i)
            values['0' + i] = static_cast<std::uint8_t>(i);
        for (int i = 0; i < 6; ++i)
        {
            values['a' + i] = static_cast<std::uint8_t>(10 + i);
            values['A' + i] = static_cast<std::uint8_t>(10 + i);
        }
    }
};
// Constant data, so concurrent first parses need no synchronisation.
constexpr HexDigitTable kHexTable;

// Fills all 16 bytes from the kernel, continuing after short reads and interruptions.
bool ReadKernelRandom(std::uint8_t* bytes, size_t size)
{
    size_t filled = 0;
    int failures = 0;
    while (filled < size)
    {
        const ssize_t got = getrandom(bytes + filled, size - filled, 0);
        if (got > 0)
        {
            filled += static_cast<size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        const int error = got < 0 ? errno : 0;
        if (++failures >= kRandomAttempts)
        {
            const core::string message =
                FormatString("CreateGUID: the kernel random source failed: %s", std::strerror(error));
            ErrorString(message.c_str());
            return false;
        }
    }
    return true;
}
} // namespace

bool CreateGUID(GUID* out)
{
    std::uint8_t bytes[16] = {};
    if (!ReadKernelRandom(bytes, sizeof(bytes)))
    {
        *out = GUID();
        return false;
    }
    // RFC 4122 version 4 and variant bits.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    for (int i = 0; i < 4; ++i)
        out->data[i] = static_cast<std::uint32_t>(bytes[4 * i]) |
                       (static_cast<std::uint32_t>(bytes[4 * i + 1]) << 8) |
                       (static_cast<std::uint32_t>(bytes[4 * i + 2]) << 16) |
                       (static_cast<std::uint32_t>(bytes[4 * i + 3]) << 24);
    return true;
}

GUID CreateGUID()
{
    GUID guid;
    CreateGUID(&guid);
    return guid;
}

void GUIDToString(const GUID& guid, char out[32])
{
    for (int i = 0; i < 4; ++i)
    {
        for (int k = 0; k < 8; ++k)
            out[8 * i + k] = kHexDigits[(guid.data[i] >> (4 * k)) & 15];
    }
}

core::string GUIDToString(const GUID& guid)
{
    char digits[32];
    GUIDToString(guid, digits);
    return core::string(digits, sizeof(digits), kMemString);
}

core::string GUIDToDashedString(const GUID& guid)
{
    char digits[32];
    GUIDToString(guid, digits);
    core::string text(kMemString);
    text.reserve(36);
    static constexpr int kRuns[5] = {8, 4, 4, 4, 12};
    int position = 0;
    for (int run = 0; run < 5; ++run)
    {
        if (run != 0)
            text.push_back('-');
        text.append(digits + position, kRuns[run]);
        position += kRuns[run];
    }
    return text;
}

GUID StringToGUID(const char* text, size_t length)
{
    if (text == nullptr || length != 32)
        return GUID();
    GUID guid;
    for (int i = 0; i < 4; ++i)
    {
        std::uint32_t word = 0;
        for (int k = 0; k < 8; ++k)
        {
            const std::uint8_t value = kHexTable.values[static_cast<unsigned char>(text[8 * i + k])];
            if (value == kInvalidDigit)
                return GUID();
            word |= static_cast<std::uint32_t>(value) << (4 * k);
        }
        guid.data[i] = word;
    }
    return guid;
}

GUID StringToGUID(const core::string& text)
{
    return StringToGUID(text.c_str(), text.size());
}

bool operator<(const GUID& a, const GUID& b)
{
    char textA[32];
    char textB[32];
    GUIDToString(a, textA);
    GUIDToString(b, textB);
    return std::memcmp(textA, textB, sizeof(textA)) < 0;
}
