#include "Runtime/Player/RuntimePlatform.h"

#include <atomic>
#include <iterator>

#include "Runtime/Audio/AudioModuleInterface.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"

namespace
{
// Indexed by code; null for the codes without a name.
const char* const kPlatformNames[] = {
    "OSXEditor",
    "OSXPlayer",
    "WindowsPlayer",
    "OSXWebPlayer",
    "OSXDashboardPlayer",
    "WindowsWebPlayer",
    nullptr,
    "WindowsEditor",
    "iPhonePlayer",
    nullptr,
    nullptr,
    "AndroidPlayer",
    nullptr,
    "LinuxPlayer",
    "LinuxWebPlayer",
    nullptr,
    "LinuxEditor",
    "WebGL",
    "MetroPlayerX86",
    "MetroPlayerX64",
    "MetroPlayerARM",
    nullptr,
    nullptr,
    "TizenPlayer",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "SamsungTVPlayer",
    nullptr,
    "WiiUPlayer",
    "tvOSPlayer",
    "SwitchPlayer",
};
static_assert(std::size(kPlatformNames) == 33);

// Kept process-wide as the script property reads it: unset until the first query.
std::atomic<std::int32_t> s_OperatingSystemFamily{-1};
} // namespace

RuntimePlatform GetRuntimePlatform()
{
    return kPlatformLinuxPlayer;
}

core::string GetCurrentPlatformName()
{
    return GetRuntimePlatformName(GetRuntimePlatform());
}

core::string GetRuntimePlatformName(RuntimePlatform platform)
{
    const char* name = nullptr;
    if (platform >= 0 && platform < static_cast<RuntimePlatform>(std::size(kPlatformNames)))
        name = kPlatformNames[platform];
    return core::string(name != nullptr ? name : "Unknown", kMemString);
}

bool IsWebPlayerPlatform(RuntimePlatform platform)
{
    return platform == kPlatformOSXWebPlayer || platform == kPlatformOSXDashboardPlayer ||
           platform == kPlatformWindowsWebPlayer;
}

bool IsStandalonePlatform(RuntimePlatform platform)
{
    return platform == kPlatformOSXPlayer || platform == kPlatformWindowsPlayer ||
           platform == kPlatformLinuxPlayer;
}

std::int32_t GetOperatingSystemFamily()
{
    std::int32_t family = s_OperatingSystemFamily.load(std::memory_order_relaxed);
    if (family == -1)
    {
        family = kOperatingSystemFamilyLinux;
        s_OperatingSystemFamily.store(family, std::memory_order_relaxed);
    }
    return family;
}

float GetBatteryLevel()
{
    return -1.0f;
}

std::int32_t GetBatteryStatus()
{
    return 0;
}

bool SupportsAccelerometer()
{
    return false;
}

bool SupportsLocationService()
{
    return false;
}

bool SupportsVibration()
{
    return false;
}

bool SupportsAudio()
{
    AudioModuleInterface* audio = GetAudioModuleInterface();
    return audio != nullptr && audio->GetOutputDriverCount() != 0;
}
