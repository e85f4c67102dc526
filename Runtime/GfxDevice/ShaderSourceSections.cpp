#include "Runtime/GfxDevice/ShaderSourceSections.h"

#include <cstring>

namespace
{
constexpr const char kEndTag[] = "#endif";
constexpr std::size_t kEndTagLength = sizeof(kEndTag) - 1;

bool IsWhiteSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The position of the "#endif" that closes a block whose body starts at bodyStart, or npos.
std::size_t FindBlockEnd(const core::string& source, std::size_t bodyStart)
{
    std::size_t position = bodyStart;
    int depth = 1;
    for (;;)
    {
        const std::size_t end = source.find(kEndTag, position);
        if (end == core::string::npos)
            return core::string::npos;
        // Every conditional that opens with "#if" ("#ifdef", "#ifndef", "#if") nests.
        const std::size_t open = source.find("#if", position);
        if (open != core::string::npos && open < end)
        {
            ++depth;
            position = open + 1;
            continue;
        }
        position = end + 1;
        if (depth == 1)
            return end;
        --depth;
    }
}
} // namespace

core::string ExtractShaderSection(const char* stageName, const core::string& source, core::string* remainder)
{
    core::string result(source.get_memory_label());
    if (remainder != nullptr)
        *remainder = "";
    core::string opener("#ifdef ", source.get_memory_label());
    opener += stageName;

    const char* text = source.c_str();
    const std::size_t length = source.size();
    std::size_t search = 0;
    // Where the text after the previous block starts (past its "#endif" and one more character).
    std::size_t afterPrevious = 0;
    bool foundBlock = false;
    for (;;)
    {
        const std::size_t openerStart = source.find(opener, search);
        if (openerStart == core::string::npos)
            break;
        const std::size_t bodyStart = openerStart + opener.size();
        search = bodyStart;
        // A longer stage name that begins with the wanted one does not match.
        if (bodyStart >= length || !IsWhiteSpace(text[bodyStart]))
            continue;
        const std::size_t end = FindBlockEnd(source, bodyStart);
        if (end == core::string::npos)
            break;
        result.append(text + bodyStart, end - bodyStart);
        // An opener right after the previous "#endif" leaves no text between the two blocks.
        if (remainder != nullptr && openerStart > afterPrevious)
            remainder->append(text + afterPrevious, openerStart - afterPrevious);
        afterPrevious = end + kEndTagLength + 1;
        search = end + 1;
        foundBlock = true;
    }
    if (remainder != nullptr)
    {
        if (result.empty())
            *remainder = source;
        if (foundBlock && afterPrevious < length)
            remainder->append(text + afterPrevious, length - afterPrevious);
    }
    return result;
}

bool IsArrayUniformName(const char* name, std::size_t length, int arraySize, bool* outIsArrayName)
{
    // The suffix is read inside the name's own length only.
    const bool isArrayName = length >= 4 && std::memcmp(name + length - 3, "[0]", 3) == 0;
    if (outIsArrayName != nullptr)
        *outIsArrayName = isArrayName;
    return arraySize >= 2 || isArrayName;
}
