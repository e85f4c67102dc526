#include "Runtime/ShaderExpression/ExpressionScanner.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/ShaderExpression/ExpressionGrammar.h"
#include "Runtime/ShaderExpression/ExpressionParseContext.h"

namespace
{
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsIdentifierCharacter(char c)
{
    return IsLetter(c) || IsDigit(c) || c == '_';
}

bool IsSwizzleLetter(char c)
{
    return c == 'x' || c == 'y' || c == 'z' || c == 'w';
}

bool StartsWith(const char* position, const char* end, const char* text)
{
    const std::size_t length = std::strlen(text);
    return static_cast<std::size_t>(end - position) >= length && std::memcmp(position, text, length) == 0;
}

struct Keyword
{
    const char* text;
    int token;
};

// Whole words only: a longer identifier ("vec2x", "truex") is an identifier. "uvecN" reads as "ivecN".
const Keyword kKeywords[] = {
    {"vec2", kTokenFVEC2},    {"vec3", kTokenFVEC3},  {"vec4", kTokenFVEC4},  {"ivec2", kTokenIVEC2},
    {"ivec3", kTokenIVEC3},   {"ivec4", kTokenIVEC4}, {"uvec2", kTokenIVEC2}, {"uvec3", kTokenIVEC3},
    {"uvec4", kTokenIVEC4},   {"bvec2", kTokenBVEC2}, {"bvec3", kTokenBVEC3}, {"bvec4", kTokenBVEC4},
    {"return", kTokenRETURN},
};

// Casts are written without blanks inside the parentheses.
const Keyword kCasts[] = {
    {"(float)", kTokenFLOAT_CAST}, {"(int)", kTokenINT_CAST}, {"(bool)", kTokenBOOL_CAST}};

// A decimal integer read in 64 bits, saturating at the largest 64-bit value; its low 32 bits are
// the token's value ("4294967297" is 1).
std::int32_t ReadInteger(const char* first, const char* last)
{
    std::uint64_t value = 0;
    for (const char* p = first; p != last; ++p)
    {
        const std::uint64_t digit = static_cast<std::uint64_t>(*p - '0');
        if (value > (static_cast<std::uint64_t>(INT64_MAX) - digit) / 10)
        {
            value = static_cast<std::uint64_t>(INT64_MAX);
            break;
        }
        value = value * 10 + digit;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// Digits, a point and digits, read in double precision and then rounded to single precision.
float ReadFloat(const char* first, const char* last)
{
    double value = 0.0;
    const std::from_chars_result read = std::from_chars(first, last, value, std::chars_format::fixed);
    if (read.ec == std::errc::result_out_of_range)
    {
        // Too large for a double when a digit before the point is not 0, too small otherwise.
        bool large = false;
        for (const char* p = first; p != last && *p != '.'; ++p)
            large = large || *p != '0';
        return large ? HUGE_VALF : 0.0f;
    }
    // Rounding to the nearest float, ties to even: from halfway between the largest float and the
    // next power of two up, the value rounds to infinity.
    const double halfwayToInfinity = static_cast<double>(FLT_MAX) + 0x1p103;
    if (value >= halfwayToInfinity)
        return HUGE_VALF;
    if (value > static_cast<double>(FLT_MAX))
        return FLT_MAX;
    return static_cast<float>(value);
}

int ScanNumber(ExpressionScanner& scanner, ExpressionSemanticValue& value)
{
    const char* first = scanner.position;
    const char* p = first;
    while (p != scanner.end && IsDigit(*p))
        ++p;
    // A float needs digits on both sides of its point; an exponent is not part of it.
    if (p + 1 < scanner.end && *p == '.' && IsDigit(p[1]))
    {
        const char* q = p + 1;
        while (q != scanner.end && IsDigit(*q))
            ++q;
        value.floatValue = ReadFloat(first, q);
        scanner.position = q != scanner.end && *q == 'f' ? q + 1 : q;
        return kTokenFLOAT;
    }
    value.intValue = ReadInteger(first, p);
    scanner.position = p;
    return kTokenINTEGER;
}

// Underscores, a letter, then letters, digits and underscores. Without a letter after the
// underscores nothing matches, and 0 is returned for the caller to skip the first underscore.
int ScanWord(ExpressionScanner& scanner, ExpressionSemanticValue& value)
{
    const char* first = scanner.position;
    const char* p = first;
    while (p != scanner.end && *p == '_')
        ++p;
    if (p == scanner.end || !IsLetter(*p))
        return 0;
    while (p != scanner.end && IsIdentifierCharacter(*p))
        ++p;
    scanner.position = p;
    const std::size_t length = static_cast<std::size_t>(p - first);
    if (length == 4 && std::memcmp(first, "true", 4) == 0)
    {
        value.boolValue = 1;
        return kTokenBOOLEAN;
    }
    if (length == 5 && std::memcmp(first, "false", 5) == 0)
    {
        value.boolValue = 0;
        return kTokenBOOLEAN;
    }
    for (const Keyword& keyword : kKeywords)
    {
        if (std::strlen(keyword.text) == length && std::memcmp(first, keyword.text, length) == 0)
            return keyword.token;
    }
    if (length > kExpressionMaxIdentifierLength)
    {
        if (scanner.context != nullptr)
            scanner.context->ReportError("Identifier too long: at most 127 characters");
        scanner.refusedToken = true;
        return kTokenEXPRESSIONUNDEF;
    }
    std::memcpy(value.text, first, length);
    value.text[length] = 0;
    return kTokenIDENTIFIER;
}

// "." and one to four of x, y, z, w.
int ScanSwizzle(ExpressionScanner& scanner, ExpressionSemanticValue& value)
{
    const char* p = scanner.position + 1;
    std::size_t count = 0;
    while (count < 4 && p != scanner.end && IsSwizzleLetter(*p))
        value.letters[count++] = *p++;
    value.letters[count] = 0;
    scanner.position = p;
    return kTokenSWZ;
}

struct Operator
{
    char first;
    char second; // 0 for a one-character operator
    int token;
};

// Two-character operators before the one-character operators they begin with, so the longest
// match wins: "!==" is NEQUALS then ASSIGNMENT, "&&&" is AND twice.
const Operator kOperators[] = {
    {'=', '=', kTokenEQUALS}, {'=', 0, kTokenASSIGNMENT}, {'!', '=', kTokenNEQUALS}, {'!', 0, kTokenNOT},
    {'>', '=', kTokenGE},     {'>', 0, kTokenGT},         {'<', '=', kTokenLE},      {'<', 0, kTokenLT},
    {'&', '&', kTokenAND},    {'&', 0, kTokenAND},        {'|', '|', kTokenOR},      {'|', 0, kTokenOR},
    {')', 0, kTokenRIGHT},    {',', 0, kTokenCOMMA},      {'-', 0, kTokenMINUS},     {'+', 0, kTokenPLUS},
    {'*', 0, kTokenMUL},      {'/', 0, kTokenDIV},        {';', 0, kTokenSEMICOLON},
};

// An operator, a cast or a parenthesis; 0 when the character starts none.
int ScanSymbol(ExpressionScanner& scanner)
{
    const char* p = scanner.position;
    if (*p == '(')
    {
        for (const Keyword& cast : kCasts)
        {
            if (StartsWith(p, scanner.end, cast.text))
            {
                scanner.position = p + std::strlen(cast.text);
                return cast.token;
            }
        }
        scanner.position = p + 1;
        return kTokenLEFT;
    }
    const char next = p + 1 != scanner.end ? p[1] : 0;
    for (const Operator& op : kOperators)
    {
        if (op.first == *p && (op.second == 0 || op.second == next))
        {
            scanner.position = p + (op.second == 0 ? 1 : 2);
            return op.token;
        }
    }
    return 0;
}
} // namespace

void StartExpressionScanner(ExpressionScanner& scanner, const char* text, std::size_t size,
                            ExpressionParseContext* context)
{
    scanner.position = text;
    scanner.end = text + size;
    scanner.context = context;
    scanner.refusedToken = false;
}

int Expressionlex(ExpressionSemanticValue* value, ExpressionScanner* scanner)
{
    ExpressionScanner& s = *scanner;
    while (s.position != s.end)
    {
        const char c = *s.position;
        if (c == ' ' || c == '\t' || c == '\n')
        {
            ++s.position;
            continue;
        }
        if (c == '/' && s.position + 1 != s.end && s.position[1] == '/')
        {
            // A comment runs to the end of the line; the line feed itself is a blank.
            const void* lineEnd = std::memchr(s.position, '\n', static_cast<std::size_t>(s.end - s.position));
            s.position = lineEnd != nullptr ? static_cast<const char*>(lineEnd) : s.end;
            continue;
        }
        if (IsDigit(c))
            return ScanNumber(s, *value);
        if (IsLetter(c) || c == '_')
        {
            if (const int token = ScanWord(s, *value))
                return token;
            ++s.position;
            continue;
        }
        if (c == '.')
        {
            if (s.position + 1 != s.end && IsSwizzleLetter(s.position[1]))
                return ScanSwizzle(s, *value);
            ++s.position;
            continue;
        }
        if (const int token = ScanSymbol(s))
            return token;
        ++s.position;
    }
    return 0;
}
