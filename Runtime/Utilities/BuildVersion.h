#pragma once
// The engine's build identification, fixed when the engine is built (the build may pass the
// MOXEL_VERSION_* , MOXEL_SOURCE_REVISION, MOXEL_BUILD_TIME and MOXEL_BUILD_NUMBER definitions;
// otherwise the defaults of BuildVersion.cpp apply). Every accessor returns a constant and may be
// called from any thread, also during static initialisation.

#include <cstdint>

// "year.minor.patch" with the release letter and number, a blank and the 12-hex-digit source
// revision in round brackets, e.g. "1.0.0a1 (0123456789ab)".
const char* GetFullBuildVersion();
// The same without the revision: the text the current engine version is parsed from.
const char* GetShortBuildVersion();
// "year.minor/platform/branch kind".
const char* GetBuildBranchName();
// The version, an underscore and the source revision.
const char* GetBuildVersionWithRevision();
// Seconds since 1970-01-01 00:00:00 UTC.
std::uint32_t GetBuildTime();
std::uint32_t GetBuildNumber();
