// Cluster input against our VRPN test server on loopback: the player-loop step, device sharing by
// key, values from reports, slots outside the 32 dropped, the run-time inputs' rules and messages,
// the sync block and the stored form.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "Kits/VRPN/TestServer/VrpnTestServer.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Input/Tests/FixedClusterRole.h"
#include "Runtime/Input/Tests/ScopedClusterInput.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Serialize/Tests/StreamTestCachers.h"

namespace
{
core::string S(const char* text)
{
    return core::string(text);
}

// Runs frames of the cluster input step, serving the test server between them, until done holds;
// false when it never does within a generous bound (a failure, not a measurement).
bool RunFramesUntil(VrpnTestServer& server, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline)
    {
        server.Poll();
        if (PlayerLoopFunction step = GetPlayerLoopCallbacks().UpdateClusterInput)
            step();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class ClusterInputWithServer : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Cluster.IsReady());
        ASSERT_TRUE(m_Server.IsListening());
    }

    bool Add(const char* name, const char* device, int index, ClusterInputType type)
    {
        return m_Cluster.Get().AddInput(S(name), S(device), core::string(m_Server.Address().c_str()), index, type);
    }
    ClusterInput& Input(const char* name) { return *m_Cluster.Get().FindInput(S(name)); }

    ScopedClusterInput m_Cluster{true};
    VrpnTestServer m_Server;
};

TEST(ClusterInputOff, WithoutClusterRenderingNoStepRunsAndNoClientIsMade)
{
    ScopedClusterInput cluster(false);
    ASSERT_TRUE(cluster.IsReady());
    VrpnTestServer server;
    EXPECT_EQ(GetPlayerLoopCallbacks().UpdateClusterInput, nullptr);
    EXPECT_EQ(GetClusterInputDeviceMap(), nullptr);
    EXPECT_FALSE(cluster.Get().IsDataPresent());
    ASSERT_TRUE(cluster.Get().AddInput(S("Head"), S("Head"), core::string(server.Address().c_str()), 0,
                                       kClusterInputTracker));
    cluster.Get().UpdateInputs();
    for (int i = 0; i < 20; ++i)
        server.Poll();
    EXPECT_EQ(server.ConnectionCount(), 0);
    EXPECT_FALSE(cluster.Get().CheckConnectionToServer(S("Head")));
}

TEST_F(ClusterInputWithServer, TwoTrackerInputsOnOneDeviceShareOneClientAndReadTheirSensors)
{
    EXPECT_TRUE(m_Cluster.Get().IsDataPresent());
    ASSERT_NE(GetPlayerLoopCallbacks().UpdateClusterInput, nullptr);
    ASSERT_TRUE(Add("HeadA", "Head", 0, kClusterInputTracker));
    ASSERT_TRUE(Add("HeadB", "Head", 1, kClusterInputTracker));
    ASSERT_TRUE(RunFramesUntil(m_Server, [&] { return m_Cluster.Get().CheckConnectionToServer(S("HeadA")); }));
    EXPECT_EQ(GetClusterInputDeviceMap()->GetDeviceCount(), 1u);
    EXPECT_EQ(Input("HeadA").m_DeviceKey, S("trackerHead"));
    ASSERT_TRUE(RunFramesUntil(m_Server, [&] { return m_Server.SubscriberCount("Head") == 1; }));
    EXPECT_EQ(m_Server.ConnectionCount(), 1);

    m_Server.SendTracker("Head", {0, {1.0, 2.0, 3.0}, {0.5, 0.5, 0.5, 0.5}});
    m_Server.SendTracker("Head", {1, {-4.0, 5.5, 0.25}, {0.0, 1.0, 0.0, 0.0}});
    ASSERT_TRUE(RunFramesUntil(m_Server, [&] { return Input("HeadB").m_TrackerPosition.y == 5.5f; }));
    const ClusterInput& a = Input("HeadA");
    EXPECT_EQ(a.m_TrackerPosition.x, 1.0f);
    EXPECT_EQ(a.m_TrackerPosition.z, 3.0f);
    EXPECT_EQ(a.m_TrackerRotation.w, 0.5f);
    EXPECT_EQ(Input("HeadB").m_TrackerRotation.y, 1.0f);
}

TEST_F(ClusterInputWithServer, AxisAndButtonOnOneDeviceNameAreTwoClientsAndNumbersOutsideTheSlotsAreDropped)
{
    ASSERT_TRUE(Add("Throttle", "Wand", 31, kClusterInputAxis));
    ASSERT_TRUE(Add("Trigger", "Wand", 3, kClusterInputButton));
    ASSERT_TRUE(Add("Beyond", "Wand", 32, kClusterInputButton));
    ASSERT_TRUE(RunFramesUntil(m_Server, [&] { return m_Server.SubscriberCount("Wand") == 2; }));
    EXPECT_EQ(GetClusterInputDeviceMap()->GetDeviceCount(), 2u);
    EXPECT_EQ(Input("Throttle").m_DeviceKey, S("axisWand"));
    EXPECT_EQ(Input("Trigger").m_DeviceKey, S("buttonWand"));

    VrpnAnalogReport analog;
    analog.count = 40;
    for (int i = 0; i < 40; ++i)
        analog.channels[i] = 100.0 + i;
    m_Server.SendAnalog("Wand", analog);
    // Out of the 32 slots: dropped, nothing around them changes.
    m_Server.SendButton("Wand", {32, 1});
    m_Server.SendButton("Wand", {-1, 1});
    m_Server.SendButton("Wand", {1 << 30, 1});
    m_Server.SendButton("Wand", {3, 7});
    ASSERT_TRUE(RunFramesUntil(m_Server, [&] { return Input("Trigger").m_ButtonState == 1; }));
    ASSERT_TRUE(RunFramesUntil(m_Server, [&] { return Input("Throttle").m_AxisValue == 131.0f; }));
    EXPECT_EQ(Input("Beyond").m_ButtonState, 0);
    m_Server.SendButton("Wand", {3, 0});
    ASSERT_TRUE(RunFramesUntil(m_Server, [&] { return Input("Trigger").m_ButtonState == 0; }));
}

TEST_F(ClusterInputWithServer, TrackerSensorsOutsideTheSlotsAreDroppedAndAnEditedInputReadsItsNewDevice)
{
    ASSERT_TRUE(Add("Hand", "Glove", 0, kClusterInputButton));
    ASSERT_TRUE(RunFramesUntil(m_Server, [&] { return m_Server.SubscriberCount("Glove") == 1; }));
    ASSERT_TRUE(m_Cluster.Get().EditInput(S("Hand"), S("Glove"), core::string(m_Server.Address().c_str()), 2,
                                          kClusterInputTracker));
    ASSERT_TRUE(RunFramesUntil(m_Server, [&] { return m_Server.SubscriberCount("Glove") == 2; }));
    EXPECT_EQ(Input("Hand").m_DeviceKey, S("trackerGlove"));
    m_Server.SendTracker("Glove", {32, {9, 9, 9}, {0, 0, 0, 1}});
    m_Server.SendTracker("Glove", {-5, {9, 9, 9}, {0, 0, 0, 1}});
    m_Server.SendTracker("Glove", {2, {7, 8, 9}, {0, 0, 1, 0}});
    ASSERT_TRUE(RunFramesUntil(m_Server, [&] { return Input("Hand").m_TrackerPosition.x == 7.0f; }));
    EXPECT_EQ(Input("Hand").m_TrackerRotation.z, 1.0f);
}

TEST_F(ClusterInputWithServer, ASlavePumpsNoDeviceAndCustomAndServerlessInputsKeepTheirValues)
{
    ASSERT_TRUE(m_Cluster.Get().AddInput(S("Nowhere"), S("Head"), S(""), 0, kClusterInputTracker));
    ASSERT_TRUE(m_Cluster.Get().AddInput(S("Script"), S("Head"), core::string(m_Server.Address().c_str()), 0,
                                         kClusterInputCustom));
    ClusterInput& nowhere = Input("Nowhere");
    nowhere.m_TrackerPosition = Vector3f(5, 5, 5);
    Input("Script").m_AxisValue = 0.75f;
    GetPlayerLoopCallbacks().UpdateClusterInput();
    EXPECT_EQ(nowhere.m_TrackerPosition.x, 0.0f);
    EXPECT_EQ(nowhere.m_TrackerRotation.w, 1.0f);
    EXPECT_EQ(Input("Script").m_AxisValue, 0.75f);
    EXPECT_EQ(GetClusterInputDeviceMap()->GetDeviceCount(), 0u);
    EXPECT_FALSE(m_Cluster.Get().CheckConnectionToServer(S("Nowhere")));

    FixedClusterRole slave(false, false);
    SetClusterRendererModuleInterface(&slave);
    ASSERT_TRUE(Add("Pad", "Pad", 0, kClusterInputButton));
    for (int i = 0; i < 20; ++i)
        GetPlayerLoopCallbacks().UpdateClusterInput();
    SetClusterRendererModuleInterface(nullptr);
    EXPECT_EQ(GetClusterInputDeviceMap()->GetDeviceCount(), 0u);
    EXPECT_EQ(m_Server.ConnectionCount(), 0);
}

TEST(ClusterInputManagerRules, AddAndEditRefuseTakenStoredAndUnknownNamesWithTheirMessages)
{
    ScopedClusterInput cluster(true);
    ASSERT_TRUE(cluster.IsReady());
    ClusterInputManager& manager = cluster.Get();
    manager.GetInputs().push_back(ClusterInput(S("Stored"), S("Head"), S("host"), 0, kClusterInputAxis));
    LogCapture log;
    EXPECT_TRUE(manager.AddInput(S("New"), S("Head"), S("host"), 1, kClusterInputButton));
    struct Case
    {
        bool edit;
        const char* name;
        bool result;
        const char* message;
    };
    const Case cases[] = {
        {false, "Stored", false,
         "Cluster Input : Cannot add input Stored. It existed in serialized Cluster Input. Check Project Settings > "
         "Cluster Input.\n"},
        {false, "New", false,
         "Cluster Input : Cannot add input New. It was added before. Use EditInput if you like to edit added "
         "input.\n"},
        {true, "Stored", false,
         "Cluster Input : Cannot Edit input Stored. It existed in serialized Cluster Input. Edit at Project "
         "Settings > Cluster Input.\n"},
        {true, "Missing", false,
         "Cluster Input : Cannot find input Missing. Use AddInput if you like to add a new input entry.\n"},
        {true, "New", true, ""},
    };
    for (const Case& c : cases)
    {
        const std::string before = log.Output();
        const bool result = c.edit ? manager.EditInput(S(c.name), S("Other"), S("h2"), 4, kClusterInputAxis)
                                   : manager.AddInput(S(c.name), S("Other"), S("h2"), 4, kClusterInputAxis);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(log.Output().substr(before.size()), c.message) << c.name;
    }
    ASSERT_EQ(manager.GetRuntimeInputs().size(), 1u);
    EXPECT_EQ(manager.GetRuntimeInputs()[0].m_DeviceName, S("Other"));
    EXPECT_EQ(manager.GetRuntimeInputs()[0].m_Index, 4);
    EXPECT_TRUE(manager.GetRuntimeInputs()[0].m_DeviceKeyDirty);
    EXPECT_EQ(manager.GetInputs()[0].m_DeviceName, S("Head"));
    // A stored name is found before an added one.
    EXPECT_EQ(manager.FindInput(S("Stored")), &manager.GetInputs()[0]);
    manager.Reset();
    EXPECT_TRUE(manager.GetInputs().empty());
    EXPECT_TRUE(manager.GetRuntimeInputs().empty());
}

// A second manager beside the one in the slot, as another machine's would be.
class SecondManager
{
public:
    SecondManager()
        : m_Manager(static_cast<ClusterInputManager*>(
              ProduceObject(TypeOf<ClusterInputManager>(), 0, kMemManager, kCreateObjectDefault)))
    {
    }
    ~SecondManager() { DeleteObject(m_Manager); }
    SecondManager(const SecondManager&) = delete;
    SecondManager& operator=(const SecondManager&) = delete;
    ClusterInputManager& Get() { return *m_Manager; }

private:
    ClusterInputManager* m_Manager;
};

// Adapters for the one-call stream helpers.
struct ManagerSync
{
    ClusterInputManager& manager;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsReading())
            manager.ReadSyncState(transfer);
        else
            manager.WriteSyncState(transfer);
    }
};

TEST(ClusterInputSyncState, EveryInputIsA33ByteBlockStoredThenAddedAndReadsBackIntoTheSameOrder)
{
    ScopedClusterInput cluster(true);
    ASSERT_TRUE(cluster.IsReady());
    ClusterInputManager& manager = cluster.Get();
    manager.GetInputs().push_back(ClusterInput(S("A"), S("d"), S(""), 0, kClusterInputCustom));
    ASSERT_TRUE(manager.AddInput(S("B"), S("d"), S(""), 0, kClusterInputCustom));
    ClusterInput& a = manager.GetInputs()[0];
    a.m_ButtonState = 1;
    a.m_AxisValue = -2.5f;
    a.m_TrackerPosition = Vector3f(1, 2, 3);
    a.m_TrackerRotation = Quaternionf(0.1f, 0.2f, 0.3f, 0.4f);
    manager.FindInput(S("B"))->m_AxisValue = 9.0f;

    ManagerSync writer{manager};
    const TestBytes bytes = WriteToBytes(writer);
    ASSERT_EQ(bytes.size(), 66u);
    EXPECT_EQ(manager.GetSyncStateSize(), 66u);
    float value;
    EXPECT_EQ(bytes[0], 1);
    std::memcpy(&value, &bytes[1], 4);
    EXPECT_EQ(value, -2.5f);
    std::memcpy(&value, &bytes[13], 4);
    EXPECT_EQ(value, 3.0f);
    std::memcpy(&value, &bytes[29], 4);
    EXPECT_EQ(value, 0.4f);
    std::memcpy(&value, &bytes[33 + 1], 4);
    EXPECT_EQ(value, 9.0f);

    // Another manager with the same inputs gets every value.
    SecondManager other;
    ClusterInputManager& slave = other.Get();
    slave.GetInputs().push_back(ClusterInput(S("A"), S("d"), S(""), 0, kClusterInputCustom));
    ASSERT_TRUE(slave.AddInput(S("B"), S("d"), S(""), 0, kClusterInputCustom));
    ManagerSync reader{slave};
    const TestReadResult read = ReadFromBytes(reader, bytes);
    EXPECT_EQ(read.consumed, 66u);
    EXPECT_FALSE(read.outOfBounds);
    const ClusterInput& got = slave.GetInputs()[0];
    EXPECT_EQ(got.m_ButtonState, 1);
    EXPECT_EQ(got.m_AxisValue, -2.5f);
    EXPECT_EQ(got.m_TrackerPosition.y, 2.0f);
    EXPECT_EQ(got.m_TrackerRotation.x, 0.1f);
    EXPECT_EQ(slave.FindInput(S("B"))->m_AxisValue, 9.0f);
}

struct ManagerStore
{
    ClusterInputManager& manager;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        manager.Transfer(transfer);
    }
};

TEST(ClusterInputStoredForm, TheStoredInputsAreWrittenFieldByFieldAndTheAddedOnesNever)
{
    ScopedClusterInput cluster(true);
    ASSERT_TRUE(cluster.IsReady());
    ClusterInputManager& manager = cluster.Get();
    manager.GetInputs().push_back(ClusterInput(S("Head"), S("Tracker0"), S("localhost"), 3, kClusterInputTracker));
    ASSERT_TRUE(manager.AddInput(S("Runtime"), S("x"), S("y"), 0, kClusterInputAxis));
    ManagerStore store{manager};
    const TestBytes bytes = WriteToBytes(store);
    // count | "Head" | "Tracker0" | "localhost" + 3 pad | index | type
    const std::uint8_t expected[] = {1, 0, 0, 0, 4, 0, 0, 0, 'H', 'e', 'a', 'd', 8, 0, 0, 0, 'T', 'r', 'a', 'c',
                                     'k', 'e', 'r', '0', 9, 0, 0, 0, 'l', 'o', 'c', 'a', 'l', 'h', 'o', 's', 't',
                                     0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0};
    ASSERT_EQ(bytes, TestBytes(std::begin(expected), std::end(expected)));

    SecondManager other;
    ManagerStore load{other.Get()};
    const TestReadResult read = ReadFromBytes(load, bytes);
    EXPECT_EQ(read.consumed, bytes.size());
    ASSERT_EQ(other.Get().GetInputs().size(), 1u);
    const ClusterInput& input = other.Get().GetInputs()[0];
    EXPECT_EQ(input.m_ServerUrl, S("localhost"));
    EXPECT_EQ(input.m_Index, 3);
    EXPECT_EQ(input.m_Type, kClusterInputTracker);
    EXPECT_TRUE(other.Get().GetRuntimeInputs().empty());
}
} // namespace
