#include "Runtime/Utilities/FileNameValidation.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

namespace
{
const char kInvalidFileNameChars[] = "/?<>\\:*|\"";

bool IsKeptByEscape(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

void AppendEscapedByte(core::string& out, unsigned char byte)
{
    static const char kHex[] = "0123456789abcdef";
    const char escaped[3] = {'_', kHex[byte >> 4], kHex[byte & 15]};
    out.append(escaped, 3);
}

bool IsReservedDeviceName(const char* name, size_t firstDot)
{
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (firstDot == 4 && (std::strncmp(name, "com", 3) == 0 || std::strncmp(name, "lpt", 3) == 0) &&
        isDigit(name[3]))
        return true;
    return firstDot == 3 && (std::strncmp(name, "con", 3) == 0 || std::strncmp(name, "nul", 3) == 0 ||
                             std::strncmp(name, "prn", 3) == 0);
}
} // namespace

const char* GetInvalidFileNameChars()
{
    return kInvalidFileNameChars;
}

bool IsValidFileNameChar(int c)
{
    const char byte = static_cast<char>(c);
    return byte == '\0' || std::strchr(kInvalidFileNameChars, byte) == nullptr;
}

int CheckFileName(const core::string& name)
{
    if (name.find_first_of("/\\") != core::string::npos)
        return 1;
    if (name.empty())
        return 0;
    const size_t firstDot = name.find('.');
    if (firstDot != core::string::npos && IsReservedDeviceName(name.c_str(), firstDot))
        return 1;
    if (name.back() == '.' || name.back() == ' ')
        return 1;
    if (name.front() == ' ')
        return 2;
    for (size_t i = 0; i < name.size(); ++i)
    {
        if (!IsValidFileNameChar(static_cast<unsigned char>(name[i])))
            return 2;
    }
    return 0;
}

bool IsValidFileName(const core::string& name)
{
    return CheckFileName(name) == 0;
}

core::string MakeValidFileName(const core::string& name)
{
    size_t start = 0;
    while (start < name.size() && name[start] == ' ')
        ++start;
    core::string result(name.c_str() + start, name.size() - start, name.get_memory_label());
    if (result.empty())
        return result;

    char* text = result.data();
    if (text[result.size() - 1] == ' ' || text[result.size() - 1] == '.')
        text[result.size() - 1] = '_';
    for (size_t i = 0; i < result.size(); ++i)
    {
        if (!IsValidFileNameChar(static_cast<unsigned char>(text[i])))
            text[i] = '_';
    }
    if (CheckFileName(result) != 0)
        return core::string(name.get_memory_label());
    return result;
}

core::string EscapeFileName(const core::string& text)
{
    core::string out(kMemString);
    out.reserve(text.size());
    const char* s = text.c_str();
    const size_t length = text.size();
    size_t a = 0;
    while (a < length)
    {
        if (IsKeptByEscape(s[a]))
        {
            out.append(1, LowerAscii(s[a]));
            ++a;
            continue;
        }
        const char c = s[a];
        if (c == '%' && length - a > 2)
        {
            const int high = HexDigitValue(s[a + 1]);
            const int low = HexDigitValue(s[a + 2]);
            const unsigned char byte = static_cast<unsigned char>(
                LowerAscii(static_cast<char>(((high < 0 ? 0 : high) << 4) | (low < 0 ? 0 : low))));
            if (byte == ' ' || (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z'))
                out.append(1, static_cast<char>(byte));
            else if (byte == '/')
                out.append(1, '-');
            else
                AppendEscapedByte(out, byte);
            a += 3;
        }
        else if (c == '?')
            break;
        else if (c == '/')
        {
            while (a < length && s[a] == '/')
                ++a;
            out.append(1, '-');
        }
        else
        {
            AppendEscapedByte(out, static_cast<unsigned char>(c));
            ++a;
        }
    }
    return out;
}

core::string UnescapeFileName(const core::string& text)
{
    core::string out(kMemString);
    out.reserve(text.size());
    const char* s = text.c_str();
    const size_t length = text.size();
    size_t a = 0;
    while (a < length)
    {
        const char* underscore = static_cast<const char*>(std::memchr(s + a, '_', length - a));
        if (underscore == nullptr)
        {
            out.append(s + a, length - a);
            break;
        }
        const size_t at = static_cast<size_t>(underscore - s);
        out.append(s + a, at - a);
        unsigned value = 32;
        bool anyDigit = false;
        for (size_t i = at + 1; i < length && i <= at + 2; ++i)
        {
            const int digit = HexDigitValue(s[i]);
            if (digit < 0)
                break;
            value = anyDigit ? value * 16 + static_cast<unsigned>(digit) : static_cast<unsigned>(digit);
            anyDigit = true;
        }
        out.append(1, static_cast<char>(value & 0xFF));
        a = at + 3;
    }
    return out;
}
