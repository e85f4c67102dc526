#include "Runtime/Player/ApplicationInfo.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerSettingsAccess.h"

namespace
{
ApplicationInfo* s_ApplicationInfo = nullptr;

void CreateApplicationInfo(void*)
{
    if (s_ApplicationInfo == nullptr)
        s_ApplicationInfo = MOXEL_NEW(ApplicationInfo, kMemManager);
}

void DestroyApplicationInfo(void*)
{
    MOXEL_DELETE(s_ApplicationInfo, kMemManager);
    s_ApplicationInfo = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_ApplicationInfoLifetime(&CreateApplicationInfo, &DestroyApplicationInfo,
                                                              0);
} // namespace

core::string ApplicationInfo::GetIdentifier() const
{
    return core::string(kMemString);
}

core::string ApplicationInfo::GetInstallerName() const
{
    return core::string(kMemString);
}

core::string ApplicationInfo::GetVersion() const
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr)
        return core::string(kMemString);
    return settings->bundleVersion;
}

std::int32_t ApplicationInfo::GetInstallMode() const
{
    return 0;
}

std::int32_t ApplicationInfo::GetSandboxType() const
{
    return 0;
}

ApplicationInfo* GetApplicationInfo()
{
    return s_ApplicationInfo;
}
