// Decimal parsing, number text, hex text of byte blocks and byte-size text.

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr size_t kNumberBufferSize = 255;

// Formats one number through a stack buffer; text that does not fit (a huge double with "%f", or
// a wide caller format) is formatted again straight into a string of the right size.
core::string FormatNumber(const char* format, ...) __attribute__((format(printf, 1, 2)));
core::string FormatNumber(const char* format, ...)
{
    char buffer[kNumberBufferSize];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int written = vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);

    core::string result;
    if (written >= 0 && static_cast<size_t>(written) < sizeof(buffer))
        result.assign(buffer, static_cast<size_t>(written));
    else if (written >= 0)
    {
        result.resize(static_cast<size_t>(written));
        if (result.size() == static_cast<size_t>(written))
            vsnprintf(result.data(), result.size() + 1, format, again);
        else
            result.clear();
    }
    va_end(again);
    return result;
}

const char kHexDigits[] = "0123456789abcdef";
} // namespace

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int StringToInt(const char* s)
{
    if (s == nullptr)
        return 0;
    const long value = std::strtol(s, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

std::uint32_t StringToUInt32(const char* s)
{
    if (s == nullptr)
        return 0;
    const unsigned long value = std::strtoul(s, nullptr, 10);
    return value > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(value);
}

std::int64_t StringToInt64(const char* s)
{
    return s != nullptr ? static_cast<std::int64_t>(std::strtoll(s, nullptr, 10)) : 0;
}

std::uint64_t StringToUInt64(const char* s)
{
    return s != nullptr ? static_cast<std::uint64_t>(std::strtoull(s, nullptr, 10)) : 0;
}

float SimpleStringToFloat(const char* s, int* outLength)
{
    if (s == nullptr)
    {
        if (outLength != nullptr)
            *outLength = 0;
        return 0.0f;
    }
    const char* p = s;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    double value = 0.0;
    while (*p >= '0' && *p <= '9')
    {
        value = value * 10.0 + (*p - '0');
        ++p;
    }
    if (*p == '.')
    {
        ++p;
        double factor = 0.1;
        while (*p >= '0' && *p <= '9')
        {
            value += (*p - '0') * factor;
            factor *= 0.1;
            ++p;
        }
    }
    // Flipping the sign bit keeps "-0" negative zero.
    if (negative)
        value = -value;
    if (outLength != nullptr)
        *outLength = static_cast<int>(p - s);
    return static_cast<float>(value);
}

bool IsStringNumber(const char* s)
{
    if (s == nullptr || *s == 0)
        return false;
    bool hasDigit = false;
    bool hasSeparator = false;
    for (const char* p = s; *p != 0; ++p)
    {
        const char c = *p;
        if (c == '+' || c == '-')
        {
            if (p != s)
                return false;
        }
        else if (c == '.' || c == ',')
        {
            if (hasSeparator)
                return false;
            hasSeparator = true;
        }
        else if (c >= '0' && c <= '9')
            hasDigit = true;
        else
            return false;
    }
    return hasDigit;
}

bool IsStringNumber(const core::string& s)
{
    // Every character counts, so an embedded NUL makes it no number.
    return std::strlen(s.c_str()) == s.size() && IsStringNumber(s.c_str());
}

core::string IntToString(int value)
{
    return FormatNumber("%i", value);
}

core::string UnsignedIntToString(std::uint32_t value)
{
    return FormatNumber("%u", value);
}

core::string Int64ToString(std::int64_t value)
{
    return FormatNumber("%lli", static_cast<long long>(value));
}

core::string UInt64ToString(std::uint64_t value)
{
    return FormatNumber("%llu", static_cast<unsigned long long>(value));
}

core::string DoubleToString(double value)
{
    return FormatNumber("%f", value);
}

core::string FloatToString(float value, const char* format)
{
    if (std::isnan(value))
        return core::string("NaN");
    if (value < -FLT_MAX)
        return core::string("-Infinity");
    if (value > FLT_MAX)
        return core::string("Infinity");
    if (format == nullptr)
    {
        ErrorString("FloatToString called without a format");
        return core::string();
    }
    return FormatNumber(format, static_cast<double>(value));
}

void BytesToHexChars(const void* data, size_t length, char* out)
{
    const std::uint8_t* bytes = static_cast<const std::uint8_t*>(data);
    for (size_t i = 0; i < length; ++i)
    {
        out[2 * i] = kHexDigits[bytes[i] >> 4];
        out[2 * i + 1] = kHexDigits[bytes[i] & 0xF];
    }
}

core::string BytesToHexString(const void* data, size_t length)
{
    core::string result;
    if (length == 0 || length > core::string::max_size() / 2)
        return result;
    result.resize(2 * length);
    if (result.size() != 2 * length)
        return core::string();
    BytesToHexChars(data, length, result.data());
    return result;
}

bool HexStringToBytes(const char* hex, size_t hexLength, size_t byteCount, std::uint8_t* out)
{
    if (hex == nullptr || out == nullptr)
        return byteCount == 0;
    for (size_t i = 0; i < byteCount; ++i)
    {
        if (2 * i + 1 >= hexLength)
            return false;
        const int high = HexDigitValue(hex[2 * i]);
        if (high < 0)
            return false;
        const int low = HexDigitValue(hex[2 * i + 1]);
        if (low < 0)
            return false;
        out[i] = static_cast<std::uint8_t>((high << 4) | low);
    }
    return true;
}

core::string Digest16ToString(const std::uint8_t* digest)
{
    return BytesToHexString(digest, 16);
}

core::string Digest20ToString(const std::uint8_t* digest)
{
    return BytesToHexString(digest, 20);
}

core::string FormatBytes(std::int64_t size)
{
    if (size < 0)
        return core::string("Unknown");
    if (size <= 511)
        return FormatTempString("%lld B", static_cast<long long>(size));
    if (size <= 524287)
        return FormatTempString("%01.1f KB", static_cast<double>(size) / 1024.0);
    if ((size >> 10) <= 524287)
        return FormatTempString("%01.1f MB", static_cast<double>(size >> 10) / 1024.0);
    return FormatTempString("%01.2f GB", static_cast<double>(size >> 20) / 1024.0);
}
