#include "Runtime/GfxDevice/ShaderStageBlocks.h"

#include <cstring>

namespace
{
bool IsIdentifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

size_t LineEnd(const core::string& text, size_t pos)
{
    const size_t feed = text.find('\n', pos);
    return feed == core::string::npos ? text.size() : feed + 1;
}

// The directive word of the line at lineStart ("ifdef", "endif" ...), empty when it is no directive.
core::string DirectiveOf(const core::string& text, size_t lineStart, size_t lineEnd)
{
    size_t p = lineStart;
    while (p < lineEnd && (text[p] == ' ' || text[p] == '\t'))
        ++p;
    if (p >= lineEnd || text[p] != '#')
        return core::string();
    ++p;
    while (p < lineEnd && (text[p] == ' ' || text[p] == '\t'))
        ++p;
    const size_t wordStart = p;
    while (p < lineEnd && IsIdentifierChar(text[p]))
        ++p;
    return text.substr(wordStart, p - wordStart);
}

// Whether the line is "#ifdef <name>" with nothing but blanks or a comment after the name.
bool OpensBlock(const core::string& text, size_t lineStart, size_t lineEnd, const char* name)
{
    size_t p = text.find("#", lineStart);
    if (p == core::string::npos || p >= lineEnd ||
        DirectiveOf(text, lineStart, lineEnd) != core::string("ifdef"))
        return false;
    p = text.find("ifdef", p) + 5;
    while (p < lineEnd && (text[p] == ' ' || text[p] == '\t'))
        ++p;
    const size_t length = std::strlen(name);
    if (p + length > lineEnd || std::strncmp(text.c_str() + p, name, length) != 0)
        return false;
    return p + length == lineEnd || !IsIdentifierChar(text[p + length]);
}
} // namespace

core::string ExtractShaderStageBlock(const char* stageName, const core::string& text, core::string& remainder)
{
    for (size_t lineStart = 0; lineStart < text.size(); lineStart = LineEnd(text, lineStart))
    {
        const size_t openEnd = LineEnd(text, lineStart);
        if (!OpensBlock(text, lineStart, openEnd, stageName))
            continue;
        int depth = 1;
        size_t line = openEnd;
        for (; line < text.size(); line = LineEnd(text, line))
        {
            const core::string directive = DirectiveOf(text, line, LineEnd(text, line));
            const char* word = directive.c_str();
            if (std::strcmp(word, "if") == 0 || std::strcmp(word, "ifdef") == 0 ||
                std::strcmp(word, "ifndef") == 0)
                ++depth;
            else if (std::strcmp(word, "endif") == 0 && --depth == 0)
                break;
        }
        const size_t contentsEnd = line < text.size() ? line : text.size();
        const size_t blockEnd = line < text.size() ? LineEnd(text, line) : text.size();
        core::string contents = text.substr(openEnd, contentsEnd - openEnd);
        remainder = text.substr(0, lineStart);
        remainder.append(text.c_str() + blockEnd, text.size() - blockEnd);
        return contents;
    }
    remainder = text;
    return core::string();
}
