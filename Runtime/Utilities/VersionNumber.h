#pragma once
// Engine version numbers "year.minor.patch" + release letter + release number (2031.4.2f7),
// parsed into five integers and compared field by field. The five fields in order, native byte
// order, are also the 20-byte stamp other modules store in their files. Parsing and comparing
// touch only their arguments; the current engine version is set during static initialisation.

#include <cstdint>

enum EngineReleaseType : std::int32_t
{
    kReleaseAlpha = 0,        // a
    kReleaseBeta = 1,         // b
    kReleaseFinal = 2,        // f, also when the text ends before the letter
    kReleasePatch = 3,        // p
    kReleaseExperimental = 4, // x
};

struct EngineVersion
{
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t revision = 0;
    std::int32_t releaseType = 0;
    std::int32_t releaseNumber = 0;
};
static_assert(sizeof(EngineVersion) == 20, "the version stamp is five 32-bit fields");

// Fills out from text; bad text reports an error and leaves the fields not yet read at 0, so it
// compares as a low version. Numbers too large for a field saturate at its maximum.
void ParseEngineVersion(EngineVersion& out, const char* text);

bool operator==(const EngineVersion& a, const EngineVersion& b);
bool operator<(const EngineVersion& a, const EngineVersion& b);
bool operator>(const EngineVersion& a, const EngineVersion& b);

// The version this engine was built as (from GetShortBuildVersion).
const EngineVersion& GetCurrentEngineVersion();
