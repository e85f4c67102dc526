#pragma once
// Which platform this player is and what the device offers, as scripts (Application.platform,
// SystemInfo) and device reports read it: the platform code and names, the operating-system
// family, battery, sensors, vibration and audio output. Every answer is a constant of the Linux
// player but SupportsAudio, which asks the audio module. Any thread, SupportsAudio excepted (it
// reads the audio module's state on the main thread).

#include <cstdint>

#include "Runtime/Core/Containers/String.h"

typedef std::int32_t RuntimePlatform;

enum : RuntimePlatform
{
    kPlatformOSXPlayer = 1,
    kPlatformWindowsPlayer = 2,
    kPlatformOSXWebPlayer = 3,
    kPlatformOSXDashboardPlayer = 4,
    kPlatformWindowsWebPlayer = 5,
    kPlatformLinuxPlayer = 13,
};

// The family code of Linux, SystemInfo.operatingSystemFamily.
constexpr std::int32_t kOperatingSystemFamilyLinux = 3;

// kPlatformLinuxPlayer.
RuntimePlatform GetRuntimePlatform();
// "LinuxPlayer".
core::string GetCurrentPlatformName();
// The name of a platform code ("iPhonePlayer" for 8, ...); "Unknown" for codes without one.
core::string GetRuntimePlatformName(RuntimePlatform platform);
// The web players 3, 4 and 5.
bool IsWebPlayerPlatform(RuntimePlatform platform);
// The stand-alone players 1, 2 and 13.
bool IsStandalonePlatform(RuntimePlatform platform);

std::int32_t GetOperatingSystemFamily();
// -1: the player knows nothing of a battery.
float GetBatteryLevel();
// 0, unknown.
std::int32_t GetBatteryStatus();
bool SupportsAccelerometer();
bool SupportsLocationService();
bool SupportsVibration();
// Whether the audio module is present and its audio system reports at least one output driver,
// asked anew on every call.
bool SupportsAudio();
