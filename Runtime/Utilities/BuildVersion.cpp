#include "Runtime/Utilities/BuildVersion.h"

#ifndef MOXEL_VERSION_BRANCH_KIND
#define MOXEL_VERSION_BRANCH_KIND "trunk"
#endif
#ifndef MOXEL_SOURCE_REVISION
#define MOXEL_SOURCE_REVISION "000000000000"
#endif
#ifndef MOXEL_BUILD_TIME
#define MOXEL_BUILD_TIME 0u
#endif
#ifndef MOXEL_BUILD_NUMBER
#define MOXEL_BUILD_NUMBER 0u
#endif

const char* GetFullBuildVersion()
{
    return MOXEL_SHORT_VERSION " (" MOXEL_SOURCE_REVISION ")";
}

const char* GetShortBuildVersion()
{
    return kBuildVersionText;
}

const char* GetBuildBranchName()
{
    return MOXEL_VERSION_YEAR_MINOR "/linux64/" MOXEL_VERSION_BRANCH_KIND;
}

const char* GetBuildVersionWithRevision()
{
    return MOXEL_SHORT_VERSION "_" MOXEL_SOURCE_REVISION;
}

std::uint32_t GetBuildTime()
{
    return MOXEL_BUILD_TIME;
}

std::uint32_t GetBuildNumber()
{
    return MOXEL_BUILD_NUMBER;
}
