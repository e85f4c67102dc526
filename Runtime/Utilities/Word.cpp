// String comparison, prefix and suffix tests, concatenation and ASCII lowering.

#include "Runtime/Utilities/Word.h"

#include <cstring>

namespace
{
inline unsigned char FoldAscii(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + 32) : u;
}

inline unsigned char Byte(char c)
{
    return static_cast<unsigned char>(c);
}

template <unsigned char (*Transform)(char)>
bool EndsWithImpl(const char* s, size_t length, const char* suffix, size_t suffixLength)
{
    if (length < suffixLength)
        return false;
    const char* tail = s + (length - suffixLength);
    for (size_t i = 0; i < suffixLength; ++i)
    {
        const unsigned char a = Transform(tail[i]);
        if (a != Transform(suffix[i]))
            return false;
        if (a == 0)
            return true;
    }
    return true;
}

template <unsigned char (*Transform)(char)>
bool BeginsWithImpl(const char* s, const char* prefix)
{
    for (; *prefix != 0; ++s, ++prefix)
    {
        if (Transform(*s) != Transform(*prefix))
            return false;
    }
    return true;
}
} // namespace

int StrCmp(const char* a, const char* b)
{
    while (*a != 0 && *a == *b)
    {
        ++a;
        ++b;
    }
    return static_cast<int>(Byte(*a)) - static_cast<int>(Byte(*b));
}

int StrICmp(const char* a, const char* b)
{
    while (*a != 0 && FoldAscii(*a) == FoldAscii(*b))
    {
        ++a;
        ++b;
    }
    return static_cast<int>(FoldAscii(*a)) - static_cast<int>(FoldAscii(*b));
}

int StrNICmp(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        const int difference = static_cast<int>(FoldAscii(a[i])) - static_cast<int>(FoldAscii(b[i]));
        if (difference != 0 || a[i] == 0)
            return difference;
    }
    return 0;
}

bool BeginsWith(const char* s, const char* prefix)
{
    return BeginsWithImpl<Byte>(s, prefix);
}

bool BeginsWithCaseInsensitive(const char* s, const char* prefix)
{
    return BeginsWithImpl<FoldAscii>(s, prefix);
}

bool EndsWith(const char* s, size_t length, const char* suffix, size_t suffixLength)
{
    return EndsWithImpl<Byte>(s, length, suffix, suffixLength);
}

bool EndsWithCaseInsensitive(const char* s, size_t length, const char* suffix, size_t suffixLength)
{
    return EndsWithImpl<FoldAscii>(s, length, suffix, suffixLength);
}

core::string ConcatStrings(const char* a, const char* b)
{
    const size_t aLength = a != nullptr ? std::strlen(a) : 0;
    const size_t bLength = b != nullptr ? std::strlen(b) : 0;
    core::string result;
    result.reserve(aLength + bLength);
    result.append(a, aLength).append(b, bLength);
    return result;
}

core::string ConcatStrings(const char* a, const core::string& b)
{
    const size_t aLength = a != nullptr ? std::strlen(a) : 0;
    core::string result;
    result.reserve(aLength + b.size());
    result.append(a, aLength).append(b);
    return result;
}

core::string JoinWithSeparator(const core::string& a, const core::string& separator, const core::string& b)
{
    core::string result(a.get_memory_label());
    const bool both = !a.empty() && !b.empty();
    result.reserve(a.size() + (both ? separator.size() : 0) + b.size());
    result.append(a);
    if (both)
        result.append(separator);
    result.append(b);
    return result;
}

core::string ToLower(const core::string& s)
{
    core::string result(s.c_str(), s.size(), s.get_memory_label());
    for (char& c : result)
        c = static_cast<char>(FoldAscii(c));
    return result;
}
