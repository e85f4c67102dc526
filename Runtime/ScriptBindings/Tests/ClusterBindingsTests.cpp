// The ClusterInput and ClusterNetwork internal calls from mcs-compiled C#: defaults without cluster
// rendering, reports of our VRPN test server reaching the script reads through the master's frame
// step, the setters acting on custom inputs only, and script-made inputs.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "Kits/VRPN/TestServer/VrpnTestServer.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Input/ClusterInputDeviceMap.h"
#include "Runtime/Input/ClusterInputManager.h"
#include "Runtime/Input/ClusterInputModule.h"
#include "Runtime/Input/ClusterRendererModule.h"
#include "Runtime/Input/Tests/FixedClusterRole.h"
#include "Runtime/Input/ClusterRenderingSetting.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"

namespace
{
ScriptingTestClassRegistration s_ClusterInputManagerRegistration(&ClusterInputManager::RegisterClass);

bool On()
{
    return true;
}

std::string Read(const char* name)
{
    return CallTestsMethod("ClusterProbe", "Read", {mono_string_new_wrapper(name)});
}

std::string Write(const char* name, float value)
{
    return CallTestsMethod("ClusterProbe", "Write", {mono_string_new_wrapper(name), &value});
}

std::string Define(bool edit, const char* name, const char* device, const std::string& server, int index, int type)
{
    std::uint8_t editFlag = edit ? 1 : 0;
    return CallTestsMethod("ClusterProbe", "Define",
                           {&editFlag, mono_string_new_wrapper(name), mono_string_new_wrapper(device),
                            mono_string_new_wrapper(server.c_str()), &index, &type});
}

std::string Network(int newIndex)
{
    return CallTestsMethod("ClusterProbe", "Network", {&newIndex});
}

const char* const kDefaults = "0 0 0 0 0 0 0 0 1";

class ClusterBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetScriptBindingsTestRuntime().started);
        m_Manager = static_cast<ClusterInputManager*>(
            ProduceObject(TypeOf<ClusterInputManager>(), 0, kMemManager, kCreateObjectDefault));
        ASSERT_NE(m_Manager, nullptr);
    }

    void TearDown() override
    {
        CleanupClusterInput();
        SetClusterRendererModuleInterface(nullptr);
        SetClusterRenderingQuery(nullptr);
        SetManagerPtrInContext(kClusterInputManagerIndex, nullptr);
        if (m_Manager != nullptr)
            DeleteObject(m_Manager);
    }

    // Cluster rendering on, as the engine starts it, with this process as the master.
    void StartAsMaster()
    {
        ASSERT_TRUE(SetManagerPtrInContext(kClusterInputManagerIndex, m_Manager));
        SetClusterRenderingQuery(&On);
        SetClusterRendererModuleInterface(&m_Master);
        InitializeClusterInput();
        ASSERT_NE(GetPlayerLoopCallbacks().UpdateClusterInput, nullptr);
    }

    bool RunFramesUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline)
        {
            m_Server.Poll();
            GetPlayerLoopCallbacks().UpdateClusterInput();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    ClusterInputManager* m_Manager = nullptr;
    FixedClusterRole m_Master{true, false};
    VrpnTestServer m_Server;
};

TEST_F(ClusterBindings, WithoutClusterRenderingEveryCallGivesItsDefault)
{
    // The manager is loaded, but without cluster rendering there is no cluster interface.
    ASSERT_TRUE(SetManagerPtrInContext(kClusterInputManagerIndex, m_Manager));
    InitializeClusterInput();
    m_Manager->GetInputs().push_back(ClusterInput(core::string("Stored"), core::string("d"), core::string(""), 0,
                                                  kClusterInputCustom));
    m_Manager->GetInputs()[0].m_AxisValue = 4.0f;
    EXPECT_EQ(Define(false, "Head", "Head", m_Server.Address(), 0, kClusterInputTracker), "false");
    EXPECT_EQ(Define(true, "Head", "Head", m_Server.Address(), 0, kClusterInputTracker), "false");
    EXPECT_EQ(Read("Stored"), kDefaults);
    EXPECT_EQ(Write("Stored", 2.0f), kDefaults);
    EXPECT_EQ(m_Manager->GetInputs()[0].m_AxisValue, 4.0f);
    EXPECT_EQ(CallTestsMethod("ClusterProbe", "Connected", {mono_string_new_wrapper("Stored")}), "false");
    EXPECT_TRUE(m_Manager->GetRuntimeInputs().empty());
    EXPECT_EQ(GetClusterInputDeviceMap(), nullptr);
    EXPECT_EQ(Network(5), "not-master disconnected -1 -1");
}

TEST_F(ClusterBindings, WithClusterRenderingAndNoRoleTheMachineIsItsOwnDisconnectedMaster)
{
    SetClusterRenderingQuery(&On);
    LogCapture log;
    InitializeClusterRenderer();
    ASSERT_NE(GetClusterRendererModuleInterface(), nullptr);
    EXPECT_EQ(Network(5), "master disconnected -1 -1");
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_TRUE(log.Output().empty());
    CleanupClusterRenderer();
    EXPECT_EQ(Network(5), "not-master disconnected -1 -1");
}

TEST_F(ClusterBindings, ServerReportsReachTheScriptReadsOnTheMaster)
{
    StartAsMaster();
    EXPECT_EQ(Define(false, "Head", "Head", m_Server.Address(), 1, kClusterInputTracker), "true");
    EXPECT_EQ(Define(false, "Head", "Other", m_Server.Address(), 1, kClusterInputTracker), "false");
    EXPECT_EQ(Define(false, "Fire", "Pad", m_Server.Address(), 2, kClusterInputButton), "true");
    EXPECT_EQ(Define(false, "Stick", "Pad", m_Server.Address(), 0, kClusterInputAxis), "true");
    EXPECT_EQ(Read("Head"), kDefaults);
    ASSERT_TRUE(RunFramesUntil([] {
        return CallTestsMethod("ClusterProbe", "Connected", {mono_string_new_wrapper("Head")}) == "true";
    }));
    ASSERT_TRUE(RunFramesUntil([&] { return m_Server.SubscriberCount("Pad") == 2; }));
    ASSERT_TRUE(RunFramesUntil([&] { return m_Server.SubscriberCount("Head") == 1; }));

    m_Server.SendTracker("Head", {1, {1.5, -2.0, 3.25}, {0.0, 0.5, 0.0, 0.75}});
    m_Server.SendButton("Pad", {2, 1});
    VrpnAnalogReport stick;
    stick.count = 1;
    stick.channels[0] = -0.5;
    m_Server.SendAnalog("Pad", stick);
    ASSERT_TRUE(RunFramesUntil([] { return Read("Head") == "0 0 1.5 -2 3.25 0 0.5 0 0.75"; })) << Read("Head");
    ASSERT_TRUE(RunFramesUntil([] { return Read("Fire") == "0 1 0 0 0 0 0 0 1"; })) << Read("Fire");
    ASSERT_TRUE(RunFramesUntil([] { return Read("Stick") == "-0.5 0 0 0 0 0 0 0 1"; })) << Read("Stick");
    // A device input is not the scripts' to set.
    EXPECT_EQ(Write("Head", 9.0f), "0 0 1.5 -2 3.25 0 0.5 0 0.75");
    EXPECT_EQ(Read("Unknown"), kDefaults);
    EXPECT_EQ(Network(3), "master connected 0 3");
}

TEST_F(ClusterBindings, CustomInputsKeepWhatScriptsSetAndEditingRedefinesAnAddedInput)
{
    StartAsMaster();
    EXPECT_EQ(Define(false, "Mine", "", "", 0, kClusterInputCustom), "true");
    EXPECT_EQ(Write("Mine", 2.5f), "2.5 1 2.5 3.5 4.5 0 0 2.5 1");
    GetPlayerLoopCallbacks().UpdateClusterInput();
    EXPECT_EQ(Read("Mine"), "2.5 1 2.5 3.5 4.5 0 0 2.5 1");
    EXPECT_EQ(Define(true, "Mine", "Head", "", 0, kClusterInputTracker), "true");
    GetPlayerLoopCallbacks().UpdateClusterInput();
    // No server: a tracker reads the origin and the identity, and no device is made.
    EXPECT_EQ(Read("Mine"), "2.5 1 0 0 0 0 0 0 1");
    EXPECT_EQ(GetClusterInputDeviceMap()->GetDeviceCount(), 0u);
    EXPECT_EQ(Define(true, "Nobody", "Head", "", 0, kClusterInputTracker), "false");
}
} // namespace
