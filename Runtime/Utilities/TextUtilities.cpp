#include "Runtime/Utilities/TextUtilities.h"

#include <cstring>

#include "Runtime/Utilities/Word.h"

bool IsTextWhitespace(char c)
{
    return (c >= 9 && c <= 13) || c == ' ';
}

core::string ConcatStrings(const core::string& a, const char* b)
{
    const size_t bLength = b != nullptr ? std::strlen(b) : 0;
    core::string result(kMemString);
    result.reserve(a.size() + bLength);
    result.append(a.c_str(), a.size());
    result.append(b, bLength);
    return result;
}

core::string Trim(const core::string& s, const core::string& characters)
{
    if (characters.empty())
        return s;
    const char* text = s.c_str();
    const size_t size = s.size();
    auto inSet = [&characters](char c)
    { return std::memchr(characters.c_str(), c, characters.size()) != nullptr; };
    size_t first = 0;
    while (first < size && inSet(text[first]))
        ++first;
    if (first == size)
        return core::string(kMemString);
    size_t last = size - 1;
    while (inSet(text[last]))
        --last;
    return core::string(text + first, last - first + 1, s.get_memory_label());
}

namespace
{
template <typename IsSeparator>
void SplitImpl(const core::string& s, IsSeparator isSeparator, dynamic_array<core::string>* out,
               int maxPieces)
{
    const char* text = s.c_str();
    const size_t size = s.size();
    const MemLabelIdentifier label = s.get_memory_label();
    size_t position = 0;
    int budget = maxPieces;
    if (budget != 1)
    {
        while (position < size)
        {
            size_t separator = position;
            while (separator < size && !isSeparator(text[separator]))
                ++separator;
            if (separator == size)
                break;
            if (separator > position)
            {
                out->emplace_back(text + position, separator - position, label);
                --budget;
            }
            position = separator + 1;
            if (budget == 1 || position >= size)
                break;
        }
    }
    if (position < size)
        out->emplace_back(text + position, size - position, label);
}
} // namespace

void Split(const core::string& s, char separator, dynamic_array<core::string>* out, int maxPieces)
{
    SplitImpl(
        s, [separator](char c) { return c == separator; }, out, maxPieces);
}

void SplitByAnyOf(const core::string& s, const char* separators, dynamic_array<core::string>* out,
                  int maxPieces)
{
    const size_t count = separators != nullptr ? std::strlen(separators) : 0;
    SplitImpl(
        s, [separators, count](char c) { return count != 0 && std::memchr(separators, c, count) != nullptr; },
        out, maxPieces);
}

core::string RemoveAllWhitespace(const core::string& s)
{
    const char* text = s.c_str();
    const size_t size = s.size();
    size_t i = 0;
    while (i < size && !IsTextWhitespace(text[i]))
        ++i;
    if (i == size)
        return s;
    core::string result(kMemString);
    result.reserve(size);
    size_t runStart = 0;
    for (i = 0; i < size; ++i)
    {
        if (IsTextWhitespace(text[i]))
        {
            result.append(text + runStart, i - runStart);
            runStart = i + 1;
        }
    }
    result.append(text + runStart, size - runStart);
    return result;
}

void EscapeString(core::string& s)
{
    const char* text = s.c_str();
    const size_t size = s.size();
    auto isSpecial = [](char c) { return c == '\r' || c == '\n' || c == '\\'; };
    size_t i = 0;
    while (i < size && !isSpecial(text[i]))
        ++i;
    if (i == size)
        return;
    core::string result(kMemString);
    result.reserve(size + size / 16);
    size_t runStart = 0;
    for (; i < size; ++i)
    {
        if (!isSpecial(text[i]))
            continue;
        result.append(text + runStart, i - runStart);
        result.push_back('\\');
        result.push_back(text[i] == '\r' ? 'r' : text[i] == '\n' ? 'n' : '\\');
        runStart = i + 1;
    }
    result.append(text + runStart, size - runStart);
    s.assign(result.c_str(), result.size());
}

void UnescapeString(core::string& s)
{
    const char* text = s.c_str();
    const size_t size = s.size();
    if (std::memchr(text, '\\', size) == nullptr)
        return;
    core::string result(kMemString);
    result.reserve(size);
    for (size_t i = 0; i < size; ++i)
    {
        if (text[i] != '\\' || i + 1 == size)
        {
            result.push_back(text[i]);
            continue;
        }
        const char next = text[++i];
        result.push_back(next == 'n' ? '\n' : next == 'r' ? '\r' : next);
    }
    if (result.size() != size)
        s.assign(result.c_str(), result.size());
}

bool HasUrlScheme(const core::string& s)
{
    const char* text = s.c_str();
    const size_t size = s.size();
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    size_t i = 0;
    while (i < size && isLetter(text[i]))
        ++i;
    if (i == 0 || i + 3 > size)
        return false;
    return text[i] == ':' && text[i + 1] == '/' && text[i + 2] == '/';
}

void SplitQuotedTokens(const core::string& s, dynamic_array<core::string>* out)
{
    const char* text = s.c_str();
    const size_t size = s.size();
    const core::string quote("\"", kMemString);
    const core::string nothing(kMemString);
    size_t i = 0;
    for (;;)
    {
        while (i < size && IsTextWhitespace(text[i]))
            ++i;
        if (i == size)
            return;
        const size_t start = i;
        bool quoted = false;
        while (i < size && (quoted || !IsTextWhitespace(text[i])))
        {
            if (text[i] == '"')
                quoted = !quoted;
            ++i;
        }
        core::string token(text + start, i - start, kMemString);
        ReplaceAll(token, quote, nothing, 0);
        out->push_back(std::move(token));
    }
}

namespace
{
void ReplaceAllWithWorkLabel(core::string& s, const core::string& what, const core::string& with,
                             size_t startPos, MemLabelIdentifier workLabel)
{
    if (what.empty() || startPos > s.size())
        return;
    if (what.size() == 1 && with.size() == 1)
    {
        const char from = what[0];
        const char to = with[0];
        if (std::memchr(s.c_str() + startPos, from, s.size() - startPos) == nullptr)
            return;
        char* text = s.data();
        for (size_t i = startPos; i < s.size(); ++i)
        {
            if (text[i] == from)
                text[i] = to;
        }
        return;
    }
    size_t found = s.find(what.c_str(), startPos, what.size());
    if (found == core::string::npos)
        return;
    core::string work(workLabel);
    work.reserve(s.size());
    work.append(s.c_str(), startPos);
    size_t position = startPos;
    while (found != core::string::npos)
    {
        work.append(s.c_str() + position, found - position);
        work.append(with.c_str(), with.size());
        position = found + what.size();
        found = s.find(what.c_str(), position, what.size());
    }
    work.append(s.c_str() + position, s.size() - position);
    s.assign(work.c_str(), work.size());
}
} // namespace

void ReplaceAll(core::string& s, const core::string& what, const core::string& with, size_t startPos)
{
    ReplaceAllWithWorkLabel(s, what, with, startPos, kMemString);
}

void ReplaceAllTemp(core::string& s, const core::string& what, const core::string& with, size_t startPos)
{
    ReplaceAllWithWorkLabel(s, what, with, startPos, kMemTempAlloc);
}

bool IsUtf16Ascii(const std::uint16_t* text, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (text[i] >= 128)
            return false;
    }
    return true;
}

bool ConvertUtf16ToAscii(char* out, const std::uint16_t* text, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (text[i] >= 128)
            return false;
        out[i] = static_cast<char>(text[i]);
    }
    return true;
}

void NarrowUtf16(char* out, const std::uint16_t* text, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<char>(text[i] & 0xFF);
}

core::string FormatUnknownValue(const int& value)
{
    return FormatString("UNKNOWN:%i", value);
}
