#include "Runtime/Math/HtmlColor.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Utilities/Word.h"

namespace
{
struct NamedColor
{
    const char* name;
    ColorRGBA32 color;
};

// Searched in this order; the first match wins.
const NamedColor kNamedColors[] = {
    {"red", ColorRGBA32(255, 0, 0, 255)},           {"cyan", ColorRGBA32(0, 255, 255, 255)},
    {"blue", ColorRGBA32(0, 0, 255, 255)},          {"darkblue", ColorRGBA32(0, 0, 160, 255)},
    {"lightblue", ColorRGBA32(173, 216, 230, 255)}, {"purple", ColorRGBA32(128, 0, 128, 255)},
    {"yellow", ColorRGBA32(255, 255, 0, 255)},      {"lime", ColorRGBA32(0, 255, 0, 255)},
    {"fuchsia", ColorRGBA32(255, 0, 255, 255)},     {"white", ColorRGBA32(255, 255, 255, 255)},
    {"silver", ColorRGBA32(192, 192, 192, 255)},    {"grey", ColorRGBA32(128, 128, 128, 255)},
    {"black", ColorRGBA32(0, 0, 0, 255)},           {"orange", ColorRGBA32(255, 165, 0, 255)},
    {"brown", ColorRGBA32(165, 42, 42, 255)},       {"maroon", ColorRGBA32(128, 0, 0, 255)},
    {"green", ColorRGBA32(0, 128, 0, 255)},         {"olive", ColorRGBA32(128, 128, 0, 255)},
    {"navy", ColorRGBA32(0, 0, 128, 255)},          {"teal", ColorRGBA32(0, 128, 128, 255)},
    {"aqua", ColorRGBA32(0, 255, 255, 255)},        {"magenta", ColorRGBA32(255, 0, 255, 255)},
};

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
} // namespace

bool ParseHtmlColor(const core::string& text, ColorRGBA32* out)
{
    *out = ColorRGBA32(255, 255, 255, 255);
    const char* chars = text.c_str();
    const size_t length = text.size();

    if (length == 0 || chars[0] != '#')
    {
        // A name must be the whole text, not a prefix ending at an embedded NUL.
        if (std::strlen(chars) != length)
            return false;
        for (const NamedColor& named : kNamedColors)
        {
            if (StrICmp(chars, named.name) == 0)
            {
                *out = named.color;
                return true;
            }
        }
        return false;
    }

    if (length > 9)
        return false;
    for (size_t i = 1; i < length; ++i)
        if (!IsHexDigit(chars[i]))
            return false;

    core::string digits(kMemString);
    if (length == 4 || length == 5)
    {
        // The short forms stand for each digit written twice.
        for (size_t i = 1; i < length; ++i)
        {
            digits.push_back(chars[i]);
            digits.push_back(chars[i]);
        }
    }
    else if (length == 7 || length == 9)
        digits.assign(chars + 1, length - 1);
    else
        return false;

    std::uint8_t bytes[4] = {out->r, out->g, out->b, out->a};
    if (!HexStringToBytes(digits.c_str(), digits.size(), digits.size() / 2, bytes))
        return false;
    *out = ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
    return true;
}
