#pragma once
// The engine's build identification, fixed when the engine is built (the build may pass the
// MOXEL_VERSION_* , MOXEL_SOURCE_REVISION, MOXEL_BUILD_TIME and MOXEL_BUILD_NUMBER definitions;
// otherwise the defaults of BuildVersion.cpp apply). Every accessor returns a constant and may be
// called from any thread, also during static initialisation.

#include <cstdint>

#ifndef MOXEL_VERSION_YEAR_MINOR
#define MOXEL_VERSION_YEAR_MINOR "2017.1"
#endif
#ifndef MOXEL_VERSION_PATCH
#define MOXEL_VERSION_PATCH "0"
#endif
#ifndef MOXEL_VERSION_RELEASE
#define MOXEL_VERSION_RELEASE "f3"
#endif
#define MOXEL_SHORT_VERSION MOXEL_VERSION_YEAR_MINOR "." MOXEL_VERSION_PATCH MOXEL_VERSION_RELEASE

// The version text of this build, "2017.1.0f3" unless the build passes other MOXEL_VERSION_*
// definitions: the archive and serialized-file writers stamp it into what they write, and the
// serialized-file reader takes files without type trees only when they carry it.
inline constexpr const char kBuildVersionText[] = MOXEL_SHORT_VERSION;

// "year.minor.patch" with the release letter and number, a blank and the 12-hex-digit source
// revision in round brackets, e.g. "2017.1.0f3 (0123456789ab)".
const char* GetFullBuildVersion();
// The same without the revision (kBuildVersionText): the text the current engine version is
// parsed from.
const char* GetShortBuildVersion();
// "year.minor/platform/branch kind".
const char* GetBuildBranchName();
// The version, an underscore and the source revision.
const char* GetBuildVersionWithRevision();
// Seconds since 1970-01-01 00:00:00 UTC.
std::uint32_t GetBuildTime();
std::uint32_t GetBuildNumber();
