// The extra-joystick registry numbered after the system joysticks the window layer reports, and
// the platform hooks' answers with and without a window layer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Input/ExtraJoysticks.h"
#include "Runtime/Input/PlatformInputHooks.h"
#include "Runtime/Input/Tests/ScopedInputManager.h"

namespace
{
// A window layer whose controllers a test sets, on a clock the test moves.
std::vector<std::string> s_SystemNames;
double s_Now = 0.0;
int s_Resets = 0;

void FakeJoystickNames(dynamic_array<core::string>& out)
{
    for (const std::string& name : s_SystemNames)
        out.push_back(core::string(name.c_str()));
}

bool FakePreconfigured(const core::string& name)
{
    for (const std::string& system : s_SystemNames)
    {
        if (system == name.c_str())
            return true;
    }
    return false;
}

void FakeReset()
{
    ++s_Resets;
}

double FakeNow()
{
    return s_Now;
}

const PlatformInputHooks kFakeHooks = {&FakeReset, &FakeJoystickNames, &FakePreconfigured, nullptr, nullptr,
                                       nullptr,    nullptr};

class ExtraJoysticks : public testing::Test
{
protected:
    void SetUp() override
    {
        s_SystemNames = {"Pad One", "Pad Two"};
        s_Now = 0.0;
        s_Resets = 0;
        m_Previous = SetPlatformInputHooks(&kFakeHooks);
    }
    void TearDown() override { SetPlatformInputHooks(m_Previous); }

    static std::vector<std::string> Names(const ExtraJoystickRegistry& registry)
    {
        dynamic_array<core::string> names;
        registry.GetNames(names);
        std::vector<std::string> out;
        for (const core::string& name : names)
            out.emplace_back(name.c_str());
        return out;
    }

    const PlatformInputHooks* m_Previous = nullptr;
};

TEST_F(ExtraJoysticks, AreNumberedAfterTheSystemJoysticksAndListedWhileConnected)
{
    ExtraJoystickRegistry registry(&FakeNow);
    EXPECT_EQ(registry.Find("VR Left"), -1);
    EXPECT_TRUE(Names(registry).empty()); // finding adds nothing
    EXPECT_EQ(registry.Find(nullptr), -1);
    EXPECT_EQ(registry.Add(nullptr), -1);

    EXPECT_EQ(registry.Add("VR Left"), 2);
    EXPECT_EQ(registry.Add("VR Left"), 2);
    EXPECT_EQ(registry.Add("VR Right"), 3);
    EXPECT_EQ(registry.Find("VR Right"), 3);
    EXPECT_EQ(registry.Find("vr right"), -1); // names compare exactly
    EXPECT_EQ(Names(registry), (std::vector<std::string>{"VR Left", "VR Right"}));

    registry.SetConnected("VR Left", false);
    EXPECT_EQ(Names(registry), (std::vector<std::string>{"", "VR Right"}));
    EXPECT_EQ(registry.Find("VR Left"), 2); // a disconnected joystick keeps its number
    registry.SetConnected("VR Left", true);
    EXPECT_EQ(Names(registry), (std::vector<std::string>{"VR Left", "VR Right"}));
}

TEST_F(ExtraJoysticks, SystemNamesAreFetchedAgainOnlyAfterASecond)
{
    ExtraJoystickRegistry registry(&FakeNow);
    EXPECT_EQ(registry.Add("VR Left"), 2); // the first lookup fetches them
    s_SystemNames.push_back("Pad Three");
    s_Now = 1.0;
    EXPECT_EQ(registry.Find("VR Left"), 2);
    s_Now = 1.01;
    EXPECT_EQ(registry.Find("VR Left"), 3);
    s_SystemNames.clear();
    s_Now = 1.5;
    EXPECT_EQ(registry.Find("VR Left"), 3);
    s_Now = 2.5;
    EXPECT_EQ(registry.Find("VR Left"), 0);
}

TEST_F(ExtraJoysticks, TheProcessRegistryExistsOnlyBetweenItsCreationAndItsEnd)
{
    DestroyExtraJoystickRegistry();
    EXPECT_EQ(GetExtraJoystickRegistry(), nullptr);
    EXPECT_EQ(AddExtraJoystick("VR Left"), -1);
    CreateExtraJoystickRegistry();
    ASSERT_NE(GetExtraJoystickRegistry(), nullptr);
    EXPECT_EQ(AddExtraJoystick("VR Left"), 2);
    SetExtraJoystickConnected("VR Left", false);
    dynamic_array<core::string> names;
    names.push_back(core::string("stale"));
    GetExtraJoystickNames(names);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_STREQ(names[0].c_str(), "");
    EXPECT_EQ(FindExtraJoystick("VR Left"), 2);
    DestroyExtraJoystickRegistry();
    EXPECT_EQ(GetExtraJoystickRegistry(), nullptr);
    GetExtraJoystickNames(names);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(FindExtraJoystick("VR Left"), -1);
}

TEST_F(ExtraJoysticks, HooksServeTheInstalledWindowLayerElseADesktopWithoutDevices)
{
    ScopedInputManager input;
    ASSERT_TRUE(input.IsReady());
    dynamic_array<core::string> names;
    names.push_back(core::string("stale"));
    GetSystemJoystickNames(names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_STREQ(names[1].c_str(), "Pad Two");
    EXPECT_TRUE(IsSystemJoystickPreconfigured(core::string("Pad One")));
    EXPECT_FALSE(IsSystemJoystickPreconfigured(core::string("pad one")));
    input.Get().SetKeyState(kKeySpace, true);
    ResetPlatformInputAxes(); // the window layer's reset is its own
    EXPECT_EQ(s_Resets, 1);
    EXPECT_TRUE(input.Get().GetKey(kKeySpace));
    SetPlatformCursor(nullptr, Vector2f(1.0f, 2.0f), 0); // a table without a cursor call ignores it

    SetPlatformInputHooks(nullptr);
    GetSystemJoystickNames(names);
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(IsSystemJoystickPreconfigured(core::string("Pad One")));
    ResetPlatformInputAxes(); // without a window layer the manager is reset directly
    EXPECT_EQ(s_Resets, 1);
    EXPECT_FALSE(input.Get().GetKey(kKeySpace));
    ExtraJoystickRegistry registry(&FakeNow);
    EXPECT_EQ(registry.Add("VR Left"), 0);
}
} // namespace
