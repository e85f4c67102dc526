#include "Runtime/Utilities/UTF8.h"

namespace
{
// Trailing bytes that follow each lead byte value: 0 for 0x00-0xBF, then 1 to 5 by lead-byte range.
constexpr std::uint8_t TrailingBytes(int lead)
{
    return lead < 0xC0 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF8 ? 3 : lead < 0xFC ? 4 : 5;
}

// What the accumulated value (value * 64 + byte per byte) carries from the lead and continuation
// marker bits, per trailing-byte count.
constexpr std::uint32_t kOffsets[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                       0x03C82080u, 0xFA082080u, 0x82082080u};

constexpr std::uint32_t kReplacementCharacter = 0xFFFDu;
constexpr std::uint32_t kMaxCodePoint = 0x10FFFFu;

bool IsHighSurrogate(std::uint32_t u)
{
    return u >= 0xD800u && u <= 0xDBFFu;
}
bool IsLowSurrogate(std::uint32_t u)
{
    return u >= 0xDC00u && u <= 0xDFFFu;
}

// Decodes one UTF-8 sequence per call and hands the code point to emit; stops as described in the
// header. The output is sized by the caller (at least one unit per input byte).
template <typename Emit>
UTFConversionResult ReadUTF8(const std::uint8_t* source, const std::uint8_t* sourceEnd, Emit emit)
{
    while (source < sourceEnd)
    {
        const int trailing = TrailingBytes(*source);
        if (trailing >= sourceEnd - source)
            return kUTFSourceExhausted;
        if (!IsLegalUTF8(source, trailing + 1))
            return kUTFSourceIllegal;
        std::uint32_t value = 0;
        for (int i = 0; i <= trailing; ++i)
            value = value * 64 + *source++;
        emit(value - kOffsets[trailing]);
    }
    return kUTFConversionOK;
}

int UTF8Length(std::uint32_t value)
{
    return value < 0x80u ? 1 : value < 0x800u ? 2 : value < 0x10000u ? 3 : 4;
}

// Writes the standard encoding of value, which must fit in four bytes' worth (below 0x200000).
std::uint8_t* WriteUTF8(std::uint32_t value, int length, std::uint8_t* target)
{
    static constexpr std::uint8_t kLeadMarks[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
    for (int i = length - 1; i > 0; --i)
    {
        target[i] = static_cast<std::uint8_t>(0x80u | (value & 0x3Fu));
        value >>= 6;
    }
    target[0] = static_cast<std::uint8_t>(value | kLeadMarks[length]);
    return target + length;
}

UTFConversionResult ConvertUTF32toUTF8Range(const std::uint32_t* source, const std::uint32_t* sourceEnd,
                                            std::uint8_t** target, std::uint8_t* targetEnd)
{
    for (; source < sourceEnd; ++source)
    {
        std::uint32_t value = *source;
        if (value > kMaxCodePoint || IsHighSurrogate(value) || IsLowSurrogate(value))
            value = kReplacementCharacter;
        const int length = UTF8Length(value);
        if (length > targetEnd - *target)
            return kUTFTargetExhausted;
        *target = WriteUTF8(value, length, *target);
    }
    return kUTFConversionOK;
}

const std::uint8_t* Bytes(const char* text)
{
    return reinterpret_cast<const std::uint8_t*>(text);
}
} // namespace

bool IsLegalUTF8(const std::uint8_t* bytes, std::int32_t length)
{
    if (length < 1 || length > 4)
        return false;
    const std::uint8_t lead = bytes[0];
    if (length == 1)
        return lead < 0x80;
    // Every byte after the second must be a plain continuation byte.
    for (int i = 2; i < length; ++i)
    {
        if (bytes[i] < 0x80 || bytes[i] > 0xBF)
            return false;
    }
    const std::uint8_t second = bytes[1];
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    switch (length)
    {
    case 2:
        if (lead < 0xC2 || lead > 0xDF)
            return false;
        break;
    case 3:
        if (lead < 0xE0 || lead > 0xEF)
            return false;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
        break;
    default:
        if (lead < 0xF0 || lead > 0xF4)
            return false;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
        break;
    }
    return second >= low && second <= high;
}

bool IsValidUTF8(const std::uint8_t* data, size_t length)
{
    size_t i = 0;
    while (i < length)
    {
        const std::uint8_t lead = data[i];
        size_t count;
        std::uint32_t value;
        std::uint32_t minimum;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        if ((lead & 0xE0) == 0xC0)
            count = 2, value = lead & 0x1Fu, minimum = 0x80u;
        else if ((lead & 0xF0) == 0xE0)
            count = 3, value = lead & 0x0Fu, minimum = 0x800u;
        else if ((lead & 0xF8) == 0xF0)
            count = 4, value = lead & 0x07u, minimum = 0x10000u;
        else
            return false;
        if (count > length - i)
            return false;
        for (size_t k = 1; k < count; ++k)
        {
            const std::uint8_t byte = data[i + k];
            if ((byte & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (byte & 0x3Fu);
        }
        if (value < minimum)
            return false;
        i += count;
    }
    return true;
}

bool ConvertUTF8toUTF16(const char* text, std::int32_t byteLength, std::uint16_t* out,
                        std::int32_t* outLength)
{
    std::uint16_t* cursor = out;
    const UTFConversionResult result =
        byteLength <= 0 ? kUTFConversionOK
                        : ReadUTF8(Bytes(text), Bytes(text) + byteLength,
                                   [&cursor](std::uint32_t value)
                                   {
                                       // One unit per character: text input and fonts take the
                                       // first unit as the character, so a supplementary one is
                                       // U+FFFD rather than half of a pair.
                                       *cursor++ = static_cast<std::uint16_t>(value > 0xFFFFu ? kReplacementCharacter
                                                                                              : value);
                                   });
    if (result == kUTFSourceIllegal)
    {
        *outLength = 0;
        return false;
    }
    *outLength = static_cast<std::int32_t>(cursor - out);
    return true;
}

bool ConvertUTF8toUTF16(const char* text, std::int32_t byteLength, dynamic_array<std::uint16_t>& out)
{
    if (byteLength <= 0)
    {
        out.resize(0);
        return true;
    }
    if (!out.resize(static_cast<size_t>(byteLength)))
    {
        out.resize(0);
        return false;
    }
    std::int32_t written = 0;
    const bool converted = ConvertUTF8toUTF16(text, byteLength, out.data(), &written);
    out.resize(static_cast<size_t>(written));
    return converted;
}

bool ConvertUTF8toUTF16(const core::string& text, dynamic_array<std::uint16_t>& out)
{
    return ConvertUTF8toUTF16(text.c_str(), static_cast<std::int32_t>(text.size()), out);
}

bool ConvertUTF8toUTF32(const char* text, std::int32_t byteLength, std::uint32_t* out,
                        std::int32_t* outLength)
{
    std::uint32_t* cursor = out;
    const UTFConversionResult result = byteLength <= 0
                                           ? kUTFConversionOK
                                           : ReadUTF8(Bytes(text), Bytes(text) + byteLength,
                                                      [&cursor](std::uint32_t value) { *cursor++ = value; });
    if (result == kUTFSourceIllegal)
    {
        *outLength = 0;
        return false;
    }
    *outLength = static_cast<std::int32_t>(cursor - out);
    return true;
}

bool ConvertUTF8toUTF32(const core::string& text, dynamic_array<std::uint32_t>& out)
{
    if (text.empty())
    {
        out.resize(0);
        return true;
    }
    if (!out.resize(text.size()))
    {
        out.resize(0);
        return false;
    }
    std::int32_t written = 0;
    const bool converted =
        ConvertUTF8toUTF32(text.c_str(), static_cast<std::int32_t>(text.size()), out.data(), &written);
    out.resize(static_cast<size_t>(written));
    return converted;
}

UTFConversionResult ConvertUTF16toUTF8Range(const std::uint16_t** source, const std::uint16_t* sourceEnd,
                                            std::uint8_t** target, std::uint8_t* targetEnd,
                                            UTFConversionFlags flags)
{
    const std::uint16_t* cursor = *source;
    UTFConversionResult result = kUTFConversionOK;
    while (cursor < sourceEnd)
    {
        std::uint32_t value = *cursor;
        int consumed = 1;
        if (IsHighSurrogate(value) && cursor + 1 < sourceEnd && IsLowSurrogate(cursor[1]))
        {
            value = ((value - 0xD800u) << 10) + (cursor[1] - 0xDC00u) + 0x10000u;
            consumed = 2;
        }
        else if (IsHighSurrogate(value) || IsLowSurrogate(value))
        {
            if (flags == kUTFStrictConversion)
            {
                result = kUTFSourceIllegal;
                break;
            }
            value = kReplacementCharacter;
        }
        const int length = UTF8Length(value);
        if (length > targetEnd - *target)
        {
            result = kUTFTargetExhausted;
            break;
        }
        *target = WriteUTF8(value, length, *target);
        cursor += consumed;
    }
    *source = cursor;
    return result;
}

bool ConvertUTF16toUTF8(const std::uint16_t* units, std::int32_t count, char* out, std::int32_t* outLength)
{
    if (count <= 0)
    {
        *outLength = 0;
        return true;
    }
    auto* target = reinterpret_cast<std::uint8_t*>(out);
    const std::uint16_t* source = units;
    ConvertUTF16toUTF8Range(&source, units + count, &target, target + 4 * static_cast<size_t>(count),
                            kUTFLenientConversion);
    *outLength = static_cast<std::int32_t>(target - reinterpret_cast<std::uint8_t*>(out));
    return true;
}

bool ConvertUTF16toUTF8(const std::uint16_t* units, std::int32_t count, core::string& out)
{
    if (count <= 0)
    {
        out.resize(0);
        return true;
    }
    out.resize(4 * static_cast<size_t>(count));
    if (out.size() != 4 * static_cast<size_t>(count))
    {
        out.resize(0);
        return false;
    }
    std::int32_t written = 0;
    ConvertUTF16toUTF8(units, count, out.data(), &written);
    out.resize(static_cast<size_t>(written));
    return true;
}

bool ConvertUTF16toUTF8(const dynamic_array<std::uint16_t>& units, core::string& out)
{
    return ConvertUTF16toUTF8(units.data(), static_cast<std::int32_t>(units.size()), out);
}

bool ConvertUTF32toUTF8(const std::uint32_t* codePoints, std::int32_t count, char* out,
                        std::int32_t* outLength)
{
    if (count <= 0)
    {
        *outLength = 0;
        return true;
    }
    auto* target = reinterpret_cast<std::uint8_t*>(out);
    ConvertUTF32toUTF8Range(codePoints, codePoints + count, &target, target + 4 * static_cast<size_t>(count));
    *outLength = static_cast<std::int32_t>(target - reinterpret_cast<std::uint8_t*>(out));
    return true;
}

bool ConvertUTF32toUTF8(const dynamic_array<std::uint32_t>& codePoints, core::string& out)
{
    const std::int32_t count = static_cast<std::int32_t>(codePoints.size());
    if (count == 0)
    {
        out.resize(0);
        return true;
    }
    out.resize(4 * static_cast<size_t>(count));
    if (out.size() != 4 * static_cast<size_t>(count))
    {
        out.resize(0);
        return false;
    }
    std::int32_t written = 0;
    ConvertUTF32toUTF8(codePoints.data(), count, out.data(), &written);
    out.resize(static_cast<size_t>(written));
    return true;
}
