#include "Runtime/Utilities/VersionNumber.h"

#include <cstdint>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/BuildVersion.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const char kExpectDigit[] = "number digit(0 - 9)";
const char kExpectSeparator[] = "separator (.)";
const char kExpectReleaseType[] = "release type(a|b|f|p|x)";

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

void ReportBadVersion(const char* expectation, char got)
{
    ErrorString(
        FormatString("Invalid version provided - %s or end of string expected, got %c", expectation, got)
            .c_str());
}

// Reads a run of digits; a value beyond the field's range saturates instead of wrapping.
std::int32_t ReadNumber(const char*& p)
{
    std::int32_t value = 0;
    for (; IsDigit(*p); ++p)
    {
        const std::int32_t digit = *p - '0';
        value = value > (INT32_MAX - digit) / 10 ? INT32_MAX : value * 10 + digit;
    }
    return value;
}

// Reads one or more digits into field, or nothing at the end of the text; false (reported) for
// any other character.
bool ReadField(const char*& p, std::int32_t& field)
{
    if (*p == '\0')
        return true;
    if (!IsDigit(*p))
    {
        ReportBadVersion(kExpectDigit, *p);
        return false;
    }
    field = ReadNumber(p);
    return true;
}

int ReleaseTypeOfLetter(char c)
{
    switch (c)
    {
    case 'a':
    case 'A':
        return kReleaseAlpha;
    case 'b':
    case 'B':
        return kReleaseBeta;
    case 'f':
    case 'F':
        return kReleaseFinal;
    case 'p':
    case 'P':
        return kReleasePatch;
    case 'x':
    case 'X':
        return kReleaseExperimental;
    default:
        return -1;
    }
}

const EngineVersion& ParsedCurrentVersion()
{
    static const EngineVersion s_Version = []
    {
        EngineVersion version;
        ParseEngineVersion(version, GetShortBuildVersion());
        return version;
    }();
    return s_Version;
}

// Parses the engine's own version during static initialisation, before any thread starts.
[[maybe_unused]] const EngineVersion& s_CurrentEngineVersion = ParsedCurrentVersion();
} // namespace

void ParseEngineVersion(EngineVersion& out, const char* text)
{
    out = EngineVersion();
    const char* p = text != nullptr ? text : "";

    if (!ReadField(p, out.major))
        return;
    std::int32_t* const dotted[2] = {&out.minor, &out.revision};
    for (std::int32_t* field : dotted)
    {
        if (*p == '\0')
        {
            out.releaseType = kReleaseFinal;
            return;
        }
        if (*p != '.')
        {
            ReportBadVersion(kExpectSeparator, *p);
            return;
        }
        ++p;
        if (!ReadField(p, *field))
            return;
    }

    if (*p == '\0')
    {
        out.releaseType = kReleaseFinal;
        return;
    }
    const int releaseType = ReleaseTypeOfLetter(*p);
    if (releaseType < 0)
    {
        ReportBadVersion(kExpectReleaseType, *p);
        return;
    }
    out.releaseType = releaseType;
    ++p;
    if (releaseType == kReleaseExperimental)
        return;
    ReadField(p, out.releaseNumber);
}

bool operator==(const EngineVersion& a, const EngineVersion& b)
{
    return a.major == b.major && a.minor == b.minor && a.revision == b.revision &&
           a.releaseType == b.releaseType && a.releaseNumber == b.releaseNumber;
}

bool operator<(const EngineVersion& a, const EngineVersion& b)
{
    const std::int32_t left[5] = {a.major, a.minor, a.revision, a.releaseType, a.releaseNumber};
    const std::int32_t right[5] = {b.major, b.minor, b.revision, b.releaseType, b.releaseNumber};
    for (int i = 0; i < 5; ++i)
    {
        if (left[i] != right[i])
            return left[i] < right[i];
    }
    return false;
}

bool operator>(const EngineVersion& a, const EngineVersion& b)
{
    return b < a;
}

const EngineVersion& GetCurrentEngineVersion()
{
    return ParsedCurrentVersion();
}
