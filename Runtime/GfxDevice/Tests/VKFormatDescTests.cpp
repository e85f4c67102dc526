// The Vulkan format table against the Khronos header vulkan_core.h (libvulkan-dev): every core
// format number up to 184 gets the row its name describes (channel widths, packing, depth and
// stencil parts, compressed block extents and sizes, number format), and a few rows in full.

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/vulkan/VKFormatDesc.h"

namespace
{
struct Row
{
    int blockWidth, blockHeight, blockSize, componentCount, kind, formatFlags;
    bool operator==(const Row& o) const
    {
        return blockWidth == o.blockWidth && blockHeight == o.blockHeight && blockSize == o.blockSize &&
               componentCount == o.componentCount && kind == o.kind && formatFlags == o.formatFlags;
    }
};

std::ostream& operator<<(std::ostream& out, const Row& r)
{
    return out << "{" << r.blockWidth << ", " << r.blockHeight << ", " << r.blockSize << ", "
               << r.componentCount << ", " << r.kind << ", " << r.formatFlags << "}";
}

Row RowOf(const VKFormatDesc& d)
{
    return {d.blockWidth, d.blockHeight, d.blockSize, d.componentCount, d.kind, d.formatFlags};
}

// The core formats of the header's VkFormat enumeration: number -> name without VK_FORMAT_.
std::map<int, std::string> ReadCoreFormats()
{
    std::ifstream header("/usr/include/vulkan/vulkan_core.h");
    std::map<int, std::string> formats;
    std::string line;
    bool inside = false;
    while (std::getline(header, line))
    {
        if (line.find("typedef enum VkFormat {") != std::string::npos)
            inside = true;
        else if (inside && line.find("} VkFormat;") != std::string::npos)
            break;
        else if (inside)
        {
            std::istringstream words(line);
            std::string name, equals, value;
            if (!(words >> name >> equals >> value) || equals != "=" || name.rfind("VK_FORMAT_", 0) != 0)
                continue;
            // Plain decimal numbers only: aliases name another format, the sentinel is hexadecimal.
            if (!value.empty() && value.back() == ',')
                value.pop_back();
            if (value.empty() || value.size() > 9 ||
                value.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const int number = std::stoi(value);
            if (number < kVKFormatDescCount)
                formats[number] = name.substr(10);
        }
    }
    return formats;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    std::string part;
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

int NumberFormatFlag(const std::string& word)
{
    static const std::map<std::string, int> flags = {
        {"SRGB", 1},    {"UNORM", 2},   {"SNORM", 4},     {"UINT", 8},    {"SINT", 16},
        {"UFLOAT", 32}, {"SFLOAT", 64}, {"USCALED", 128}, {"SSCALED", 0},
    };
    const auto found = flags.find(word);
    return found != flags.end() ? found->second : -1;
}

// Compressed formats: bytes per block and components, by the name before the number format.
Row CompressedRow(const std::vector<std::string>& parts)
{
    if (parts[0] == "ASTC")
    {
        const std::vector<std::string> extent = Split(parts[1], 'x');
        return {std::stoi(extent[0]), std::stoi(extent[1]), 16, 4, 4, NumberFormatFlag(parts[2])};
    }
    std::string family;
    for (size_t i = 0; i + 2 < parts.size(); ++i)
        family += (i != 0 ? "_" : "") + parts[i];
    static const std::map<std::string, std::pair<int, int>> blocks = {
        {"BC1_RGB", {8, 3}},     {"BC1_RGBA", {8, 4}},      {"BC2", {16, 4}},           {"BC3", {16, 4}},
        {"BC4", {8, 1}},         {"BC5", {16, 2}},          {"BC6H", {16, 3}},          {"BC7", {16, 4}},
        {"ETC2_R8G8B8", {8, 3}}, {"ETC2_R8G8B8A1", {8, 4}}, {"ETC2_R8G8B8A8", {16, 4}}, {"EAC_R11", {8, 1}},
        {"EAC_R11G11", {16, 2}},
    };
    const auto found = blocks.at(family);
    return {4, 4, found.first, found.second, 4, NumberFormatFlag(parts[parts.size() - 2])};
}

// A name like R8G8B8A8_UNORM, B10G11R11_UFLOAT_PACK32, D24_UNORM_S8_UINT or X8_D24_UNORM_PACK32.
Row UncompressedRow(const std::vector<std::string>& parts)
{
    int bits = 0, components = 0, flags = 0, packedBytes = 0;
    bool depth = false, stencil = false;
    for (const std::string& part : parts)
    {
        if (part.rfind("PACK", 0) == 0)
        {
            packedBytes = std::stoi(part.substr(4)) / 8;
            continue;
        }
        const int flag = NumberFormatFlag(part);
        if (flag >= 0)
        {
            flags |= flag;
            continue;
        }
        // Channels: a letter and its bit width, repeated.
        for (size_t i = 0; i < part.size();)
        {
            const char channel = part[i++];
            size_t end = i;
            while (end < part.size() && std::isdigit(static_cast<unsigned char>(part[end])))
                ++end;
            bits += std::stoi(part.substr(i, end - i));
            i = end;
            // X is padding and E a shared exponent: neither is a component.
            if (channel == 'X' || channel == 'E')
                continue;
            ++components;
            depth |= channel == 'D';
            stencil |= channel == 'S';
        }
    }
    const int kind = depth && stencil ? 3 : depth ? 1 : stencil ? 2 : 0;
    return {1, 1, packedBytes != 0 ? packedBytes : bits / 8, components, kind, flags};
}

Row ExpectedRow(const std::string& name)
{
    if (name == "UNDEFINED")
        return {0, 0, 0, 0, 0, 0};
    const std::vector<std::string> parts = Split(name, '_');
    if (parts.back() == "BLOCK")
        return CompressedRow(parts);
    return UncompressedRow(parts);
}

TEST(VKFormatDesc, EveryCoreFormatHasTheRowItsNameDescribes)
{
    const std::map<int, std::string> formats = ReadCoreFormats();
    ASSERT_EQ(formats.size(), static_cast<size_t>(kVKFormatDescCount))
        << "vulkan_core.h not found or changed";
    for (const auto& [number, name] : formats)
    {
        EXPECT_EQ(RowOf(GetVKFormatDesc(number)), ExpectedRow(name)) << number << " " << name;
        for (std::uint32_t word : GetVKFormatDesc(number).reserved)
            EXPECT_EQ(word, 0u) << number;
    }
}

TEST(VKFormatDesc, TellingRowsInFull)
{
    const struct
    {
        int format;
        Row row;
    } cases[] = {
        {0, {0, 0, 0, 0, 0, 0}},      {2, {1, 1, 2, 4, 0, 2}},     {3, {1, 1, 2, 4, 0, 2}},
        {9, {1, 1, 1, 1, 0, 2}},      {12, {1, 1, 1, 1, 0, 0}},    {15, {1, 1, 1, 1, 0, 1}},
        {76, {1, 1, 2, 1, 0, 64}},    {122, {1, 1, 4, 3, 0, 32}},  {124, {1, 1, 2, 1, 1, 2}},
        {125, {1, 1, 4, 1, 1, 2}},    {127, {1, 1, 1, 1, 2, 8}},   {128, {1, 1, 3, 2, 3, 10}},
        {130, {1, 1, 5, 2, 3, 72}},   {131, {4, 4, 8, 3, 4, 2}},   {139, {4, 4, 8, 1, 4, 2}},
        {141, {4, 4, 16, 2, 4, 2}},   {143, {4, 4, 16, 3, 4, 32}}, {159, {5, 4, 16, 4, 4, 2}},
        {184, {12, 12, 16, 4, 4, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RowOf(GetVKFormatDesc(c.format)), c.row) << c.format;
    // Numbers outside the core range read as undefined.
    EXPECT_EQ(RowOf(GetVKFormatDesc(185)), (Row{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(RowOf(GetVKFormatDesc(-1)), (Row{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(RowOf(GetVKFormatDesc(1000156000)), (Row{0, 0, 0, 0, 0, 0}));
}
} // namespace
