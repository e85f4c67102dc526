// The cluster synchronisation on loopback: a master and two slaves on threads of their own (each
// with its own managers and generator) run frames in lock step, and after every frame each slave's
// whole synchronised state equals the master's; the first message outgrows the slave's buffer; a
// silent slave is dropped after the acknowledgement time-out; a slave whose master falls silent
// disconnects for good; payloads that do not fit are refused; addresses and command-line roles.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Input/ClusterAddress.h"
#include "Runtime/Input/ClusterInputManager.h"
#include "Runtime/Input/ClusterRendererModule.h"
#include "Runtime/Input/ClusterRenderingSetting.h"
#include "Runtime/Input/ClusterSockets.h"
#include "Runtime/Input/ClusterSyncData.h"
#include "Runtime/Input/ClusterSynchronizer.h"
#include "Runtime/Input/Tests/ScopedInputManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Time/TimeManager.h"

namespace
{
using Bytes = std::vector<std::uint8_t>;

core::string S(const char* text)
{
    return core::string(text);
}

bool AttachSyncClasses()
{
    ClusterInputManager::RegisterClass();
    return TimeManager::RegisterFactory();
}

void DetachSyncClasses()
{
    AttachCoreClassFactory(5, nullptr, 0);
}

// A clock the master moves by hand, a frame at a time.
struct ManualClock
{
    double now = 100.0;
    TimeSource Source()
    {
        return {[](void* user) { return static_cast<ManualClock*>(user)->now; },
                [](double seconds, void* user) { static_cast<ManualClock*>(user)->now += seconds; }, this};
    }
};

// One machine's synchronised state: its own managers and generator.
class Node
{
public:
    Node()
        : m_Input(Make<InputManager>()), m_Time(Make<TimeManager>()), m_Cluster(Make<ClusterInputManager>()),
          m_Random(7)
    {
        m_Input->MakeDefault();
        m_Time->SetTimeSource(m_Clock.Source());
        m_Time->ResetTime(true);
        m_Cluster->AddInput(S("Wand"), S("Wand"), S(""), 0, kClusterInputCustom);
        m_Cluster->AddInput(S("Head"), S("Head"), S(""), 0, kClusterInputCustom);
    }
    ~Node()
    {
        DeleteObject(m_Input);
        DeleteObject(m_Time);
        DeleteObject(m_Cluster);
    }
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    ClusterSyncTargets Targets() { return {&m_Random, m_Input, m_Time, m_Cluster}; }
    Bytes State()
    {
        dynamic_array<std::uint8_t> payload(kMemTempAlloc);
        WriteClusterSyncData(Targets(), payload);
        return Bytes(payload.begin(), payload.end());
    }
    // The master's frame: time advances, input and cluster inputs change, a number is drawn.
    void Advance(int frame)
    {
        m_Clock.now += 0.02;
        m_Time->Update();
        m_Input->ClearFrameState();
        m_Input->SetKeyState(kKeySpace + frame % 3, true);
        m_Input->SetMousePosition(Vector2f(static_cast<float>(frame), 2.0f * static_cast<float>(frame)));
        m_Cluster->FindInput(S("Wand"))->m_AxisValue = 0.5f * static_cast<float>(frame);
        m_Cluster->FindInput(S("Head"))->m_TrackerPosition = Vector3f(1.0f, static_cast<float>(frame), 3.0f);
        m_Random.Get();
    }
    TimeManager& Time() { return *m_Time; }

private:
    template <class T>
    static T* Make()
    {
        return static_cast<T*>(ProduceObject(TypeOf<T>(), 0, kMemManager, kCreateObjectDefault));
    }

    ManualClock m_Clock;
    InputManager* m_Input;
    TimeManager* m_Time;
    ClusterInputManager* m_Cluster;
    Rand m_Random;
};

class ClusterSync : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_World.IsReady()); }

    MasterSynchronizer* MakeMaster(int slaves, int ackTimeout, Node& node)
    {
        auto* socket = MOXEL_NEW(MasterSocket, kMemClusterRenderer, S("udp://127.0.0.1:0"), slaves, 3500, 3000);
        auto* master = MOXEL_NEW(MasterSynchronizer, kMemClusterRenderer, socket, slaves, ackTimeout);
        master->SetTargets(node.Targets());
        return master;
    }
    SlaveSynchronizer* MakeSlave(MasterSynchronizer& master, int index, int timeout, Node& node)
    {
        const std::string server = "127.0.0.1:" + std::to_string(master.GetSocket().GetBoundPort());
        auto* socket = MOXEL_NEW(SlaveSocket, kMemClusterRenderer, S("127.0.0.1:*"), core::string(server.c_str()),
                                 3500, 3000);
        auto* slave = MOXEL_NEW(SlaveSynchronizer, kMemClusterRenderer, socket, index, timeout);
        slave->SetTargets(node.Targets());
        return slave;
    }

    ScopedInputManager m_World{&AttachSyncClasses, &DetachSyncClasses};
};

TEST_F(ClusterSync, TwoSlavesReproduceTheMastersStateEveryFrame)
{
    constexpr int kFrames = 12;
    Node masterNode, slaveNode1, slaveNode2;
    MasterSynchronizer* master = MakeMaster(2, 5000, masterNode);
    ASSERT_NE(master->GetSocket().GetHostId(), -1);
    SlaveSynchronizer* slaves[2] = {MakeSlave(*master, 1, 5000, slaveNode1), MakeSlave(*master, 2, 5000, slaveNode2)};
    Node* slaveNodes[2] = {&slaveNode1, &slaveNode2};
    std::vector<Bytes> seen[2];
    std::vector<int> bufferSizes[2];
    std::vector<std::thread> threads;
    for (int s = 0; s < 2; ++s)
    {
        threads.emplace_back([&, s] {
            for (int frame = 0; frame < kFrames; ++frame)
            {
                slaves[s]->Synchronize();
                seen[s].push_back(slaveNodes[s]->State());
                bufferSizes[s].push_back(slaves[s]->GetSocket().GetReceiveBufferSize());
            }
        });
    }
    std::vector<Bytes> sent;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        masterNode.Advance(frame);
        master->Synchronize();
        sent.push_back(masterNode.State());
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(master->GetSocket().GetSlaveConnections().size(), 2u);
    for (int s = 0; s < 2; ++s)
    {
        EXPECT_FALSE(slaves[s]->IsDisconnected());
        EXPECT_EQ(slaves[s]->GetNodeIndex(), s + 1);
        ASSERT_EQ(seen[s].size(), sent.size());
        for (int frame = 0; frame < kFrames; ++frame)
            EXPECT_EQ(seen[s][frame], sent[frame]) << "slave " << s << " frame " << frame;
        // The first message is longer than the 64-byte buffer: it grows once to 1.1 times it.
        EXPECT_EQ(bufferSizes[s][0], static_cast<int>(1.1f * static_cast<float>(sent[0].size())));
        EXPECT_EQ(bufferSizes[s].back(), bufferSizes[s][0]);
    }
    EXPECT_EQ(slaveNode1.Time().GetFrameCount(), masterNode.Time().GetFrameCount());
    EXPECT_EQ(master->GetNodeIndex(), -1);
    EXPECT_FALSE(master->IsDisconnected());
    for (SlaveSynchronizer* slave : slaves)
        MOXEL_DELETE(slave, kMemClusterRenderer);
    MOXEL_DELETE(master, kMemClusterRenderer);
}

TEST_F(ClusterSync, ASilentSlaveIsDroppedAfterTheTimeoutAndTheOtherGoesOn)
{
    Node masterNode, talkative, silent;
    MasterSynchronizer* master = MakeMaster(2, 300, masterNode);
    SlaveSynchronizer* goesOn = MakeSlave(*master, 1, 5000, talkative);
    SlaveSynchronizer* stops = MakeSlave(*master, 2, 5000, silent);
    std::thread first([&] {
        for (int frame = 0; frame < 4; ++frame)
            goesOn->Synchronize();
    });
    std::thread second([&] { stops->Synchronize(); });
    LogCapture log;
    for (int frame = 0; frame < 4; ++frame)
    {
        masterNode.Advance(frame);
        master->Synchronize();
        if (frame == 0)
            second.join();
    }
    first.join();
    ASSERT_EQ(master->GetSocket().GetSlaveConnections().size(), 1u);
    int timeouts = 0;
    for (const LogCapture::Entry& entry : log.Entries())
    {
        if (entry.message.find("Server timed out waiting for client's acknowledgement. Waited : ") == 0)
        {
            ++timeouts;
            EXPECT_NE(entry.message.find("milliseconds and left : 1 clients"), std::string::npos) << entry.message;
        }
    }
    EXPECT_EQ(timeouts, 1);
    EXPECT_EQ(talkative.State(), masterNode.State());
    MOXEL_DELETE(goesOn, kMemClusterRenderer);
    MOXEL_DELETE(stops, kMemClusterRenderer);
    MOXEL_DELETE(master, kMemClusterRenderer);
}

TEST_F(ClusterSync, ASlaveWhoseMasterFallsSilentDisconnectsForGood)
{
    Node masterNode, slaveNode;
    MasterSynchronizer* master = MakeMaster(1, 5000, masterNode);
    SlaveSynchronizer* slave = MakeSlave(*master, 1, 200, slaveNode);
    std::thread slaveThread([&] { slave->Synchronize(); });
    masterNode.Advance(0);
    master->Synchronize();
    slaveThread.join();
    ASSERT_FALSE(slave->IsDisconnected());
    LogCapture log;
    slave->Synchronize();
    EXPECT_TRUE(slave->IsDisconnected());
    slave->Synchronize();
    int reports = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        reports += entry.message.find("Client timed out waiting for server's data. Waited : ") == 0 ? 1 : 0;
    EXPECT_EQ(reports, 1);
    MOXEL_DELETE(slave, kMemClusterRenderer);
    MOXEL_DELETE(master, kMemClusterRenderer);
}

TEST_F(ClusterSync, PayloadsThatDoNotFillTheirPartsExactlyAreRefused)
{
    Node master, slave;
    master.Advance(1);
    const Bytes payload = master.State();
    const Bytes before = slave.State();
    LogCapture log;
    Bytes longer = payload;
    longer.push_back(0);
    Bytes badInput = payload;
    badInput[16] = 0xff; // the axis count of the input block
    badInput[17] = 0xff;
    const Bytes cases[] = {
        Bytes(payload.begin(), payload.end() - 1),
        longer,
        Bytes(payload.begin(), payload.begin() + 15),
        badInput,
        Bytes(),
    };
    for (const Bytes& bytes : cases)
    {
        EXPECT_FALSE(ReadClusterSyncData(slave.Targets(), bytes.data(), bytes.size())) << bytes.size();
        EXPECT_EQ(slave.State(), before);
    }
    EXPECT_TRUE(ReadClusterSyncData(slave.Targets(), payload.data(), payload.size()));
    EXPECT_EQ(slave.State(), payload);
}

TEST(ClusterAddress, AddressesParseOrAreRefusedWithTheirMessage)
{
    struct Case
    {
        const char* address;
        bool ok;
        const char* ip;
        int port;
        const char* message;
    };
    const Case cases[] = {
        {"udp://10.0.0.1:7000", true, "10.0.0.1", 7000, ""},
        {"*:7001", true, "*", 7001, ""},
        {"10.0.0.1:*", true, "10.0.0.1", 0, ""},
        {"a/b/127.0.0.1:65535", true, "127.0.0.1", 65535, ""},
        {"10.0.0.1", false, "", 0, "Invalid IP format"},
        {"host.example:7000", false, "", 0, "Invalid IP or Port"},
        {"10.0.0.1:70a0", false, "", 0, "Invalid IP or Port"},
        {"10.0.0.1:65536", false, "", 0, "Invalid IP or Port"},
        {"10.0.0.1:123456", false, "", 0, "Invalid IP or Port"},
        {"10.0.0.1:", false, "", 0, "Invalid IP or Port"},
        {":7000", false, "", 0, "Invalid IP or Port"},
        {"111111111111111111111111:7000", false, "", 0, "Invalid IP or Port"},
        {"10.0.0.1:7.0", false, "", 0, "Invalid IP or Port"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        core::string ip;
        int port = -1;
        EXPECT_EQ(ParseClusterAddress(S(c.address), ip, port), c.ok) << c.address;
        if (c.ok)
        {
            EXPECT_EQ(ip, S(c.ip)) << c.address;
            EXPECT_EQ(port, c.port) << c.address;
            EXPECT_TRUE(log.Entries().empty());
        }
        else
        {
            ASSERT_EQ(log.Entries().size(), 1u) << c.address;
            EXPECT_EQ(log.Entries()[0].message, c.message) << c.address;
        }
    }
    std::string tooLong = std::string(120, '/') + "10.0.0.1:7000";
    core::string ip;
    int port = 0;
    LogCapture log;
    EXPECT_FALSE(ParseClusterAddress(core::string(tooLong.c_str()), ip, port));
}

bool On()
{
    return true;
}

TEST(ClusterRendererRoles, AloneAMachineIsItsOwnDisconnectedMasterAndRolesWithTooFewValuesAreRefused)
{
    // Without cluster rendering nothing is made.
    SetClusterRenderingQuery(nullptr);
    InitializeClusterRenderer();
    EXPECT_EQ(GetClusterRendererModuleInterface(), nullptr);
    EXPECT_EQ(GetPlayerLoopCallbacks().ClusterRendererSync, nullptr);

    SetClusterRenderingQuery(&On);
    LogCapture log;
    InitializeClusterRenderer();
    ClusterRendererModuleInterface* cluster = GetClusterRendererModuleInterface();
    ASSERT_NE(cluster, nullptr);
    EXPECT_EQ(GetPlayerLoopCallbacks().ClusterRendererSync, &ClusterRendererSyncStep);
    EXPECT_TRUE(cluster->IsMasterOfCluster());
    EXPECT_TRUE(cluster->IsDisconnected());
    EXPECT_EQ(cluster->GetNodeIndex(), -1);
    cluster->SetNodeIndex(4);
    EXPECT_EQ(cluster->GetNodeIndex(), -1);
    cluster->Synchronize();
    EXPECT_TRUE(log.Entries().empty());

    auto* module = static_cast<ClusterRendererModule*>(cluster);
    CommandLineStrings one;
    one.push_back(S("2"));
    module->InitializeAsMaster(one);
    module->InitializeAsSlave(one);
    CommandLineStrings noSlaves;
    noSlaves.push_back(S("0"));
    noSlaves.push_back(S("*:0"));
    module->InitializeAsMaster(noSlaves);
    EXPECT_EQ(module->GetSynchronizer(), nullptr);
    EXPECT_EQ(log.Entries().size(), 3u);

    // A slave's role: its node index, its own host on a free port, not yet connected to a master.
    CommandLineStrings slave;
    for (const char* value : {"1", "127.0.0.1:7000", "*:0", "500"})
        slave.push_back(S(value));
    module->InitializeAsSlave(slave);
    ASSERT_NE(module->GetSynchronizer(), nullptr);
    EXPECT_FALSE(cluster->IsMasterOfCluster());
    EXPECT_FALSE(cluster->IsDisconnected());
    EXPECT_EQ(cluster->GetNodeIndex(), 1);
    EXPECT_NE(static_cast<SlaveSynchronizer*>(module->GetSynchronizer())->GetSocket().GetHostId(), -1);
    EXPECT_NE(log.Output().find("Cluster Renderer Log : ARG list\n"), std::string::npos);
    EXPECT_EQ(log.Entries().back().message, "ClusterReady");
    ShutdownClusterRendererOnQuit();
    EXPECT_EQ(module->GetSynchronizer(), nullptr);
    EXPECT_TRUE(cluster->IsMasterOfCluster());
    CleanupClusterRenderer();
    EXPECT_EQ(GetClusterRendererModuleInterface(), nullptr);
    EXPECT_EQ(GetPlayerLoopCallbacks().ClusterRendererSync, nullptr);
    SetClusterRenderingQuery(nullptr);
}
} // namespace
