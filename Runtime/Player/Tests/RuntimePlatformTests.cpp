#include <gtest/gtest.h>

#include <string>

#include "Runtime/Audio/AudioModuleInterface.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Player/RuntimePlatform.h"

namespace
{
std::string Str(const core::string& text)
{
    return std::string(text.c_str(), text.size());
}

TEST(RuntimePlatform, ThisPlayerIsTheLinuxPlayer)
{
    EXPECT_EQ(GetRuntimePlatform(), 13);
    EXPECT_EQ(Str(GetCurrentPlatformName()), "LinuxPlayer");
    EXPECT_FALSE(IsWebPlayerPlatform(GetRuntimePlatform()));
    EXPECT_TRUE(IsStandalonePlatform(GetRuntimePlatform()));
    EXPECT_EQ(GetOperatingSystemFamily(), 3);
    EXPECT_EQ(GetOperatingSystemFamily(), 3);
    EXPECT_EQ(GetBatteryLevel(), -1.0f);
    EXPECT_EQ(GetBatteryStatus(), 0);
    EXPECT_FALSE(SupportsAccelerometer());
    EXPECT_FALSE(SupportsLocationService());
    EXPECT_FALSE(SupportsVibration());
}

TEST(RuntimePlatform, CodesGiveTheirNamesAndTheGapsUnknown)
{
    struct Case
    {
        RuntimePlatform code;
        const char* name;
    };
    const Case cases[] = {
        {0, "OSXEditor"},          {1, "OSXPlayer"},        {2, "WindowsPlayer"},    {3, "OSXWebPlayer"},
        {4, "OSXDashboardPlayer"}, {5, "WindowsWebPlayer"}, {6, "Unknown"},          {7, "WindowsEditor"},
        {8, "iPhonePlayer"},       {9, "Unknown"},          {10, "Unknown"},         {11, "AndroidPlayer"},
        {12, "Unknown"},           {13, "LinuxPlayer"},     {14, "LinuxWebPlayer"},  {15, "Unknown"},
        {16, "LinuxEditor"},       {17, "WebGL"},           {18, "MetroPlayerX86"},  {19, "MetroPlayerX64"},
        {20, "MetroPlayerARM"},    {21, "Unknown"},         {22, "Unknown"},         {23, "TizenPlayer"},
        {24, "Unknown"},           {27, "Unknown"},         {28, "SamsungTVPlayer"}, {29, "Unknown"},
        {30, "WiiUPlayer"},        {31, "tvOSPlayer"},      {32, "SwitchPlayer"},    {33, "Unknown"},
        {-1, "Unknown"},           {INT32_MIN, "Unknown"},  {INT32_MAX, "Unknown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(GetRuntimePlatformName(c.code)), c.name) << c.code;
}

TEST(RuntimePlatform, WebAndStandalonePlayersByCode)
{
    for (RuntimePlatform code = -2; code <= 40; ++code)
    {
        EXPECT_EQ(IsWebPlayerPlatform(code), code == 3 || code == 4 || code == 5) << code;
        EXPECT_EQ(IsStandalonePlatform(code), code == 1 || code == 2 || code == 13) << code;
    }
}

class DriverCountAudio : public AudioModuleInterface
{
public:
    int drivers = 0;
    int queries = 0;
    int GetOutputDriverCount() override
    {
        ++queries;
        return drivers;
    }
};

TEST(RuntimePlatform, AudioIsSupportedOnlyWithTheModuleAndAnOutputDriver)
{
    AudioModuleInterface* const installed = GetAudioModuleInterface();
    SetAudioModuleInterface(nullptr);
    EXPECT_FALSE(SupportsAudio());

    AudioModuleInterface withoutAudioSystem;
    SetAudioModuleInterface(&withoutAudioSystem);
    EXPECT_FALSE(SupportsAudio());

    DriverCountAudio audio;
    SetAudioModuleInterface(&audio);
    EXPECT_FALSE(SupportsAudio());
    audio.drivers = 2;
    EXPECT_TRUE(SupportsAudio());
    audio.drivers = 0;
    EXPECT_FALSE(SupportsAudio());
    EXPECT_EQ(audio.queries, 3);

    SetAudioModuleInterface(installed);
}
} // namespace
