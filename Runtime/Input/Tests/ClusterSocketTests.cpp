// The master's socket against slaves played by bare transports: the start byte on channel 0 and
// the payload on channel 2 reach every slave, a 0x01 on channel 1 acknowledges, and an
// acknowledgement counts once per slave: a slave that acknowledges twice does not stand in for one
// that never does.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Input/ClusterSockets.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Networking/Transport/KestTransportManager.h"

namespace
{
// A slave without the engine: one transport with the cluster's three channels.
class BareSlave
{
public:
    explicit BareSlave(int masterPort) : m_Transport(Config())
    {
        KestHostTopology topology;
        topology.defaultConfig.PacketSize = 3500;
        topology.defaultConfig.FragmentSize = 3000;
        topology.defaultConfig.AddChannel(kKestReliable);
        topology.defaultConfig.AddChannel(kKestReliable);
        topology.defaultConfig.AddChannel(kKestReliableFragmented);
        topology.maxDefaultConnections = 1;
        m_Host = m_Transport.AddHost(topology, "127.0.0.1", 0, 0, 0);
        std::uint8_t error = 0;
        m_Connection = m_Transport.Connect(m_Host, "127.0.0.1", masterPort, 0, &error);
    }

    // The next data message, skipping connect events; empty after a generous bound.
    std::vector<std::uint8_t> NextData(int& channel)
    {
        std::vector<std::uint8_t> buffer(4096);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline)
        {
            int connection = 0, size = 0;
            std::uint8_t error = 0;
            const int event = m_Transport.ReceiveFromHost(m_Host, &connection, &channel, buffer.data(),
                                                          static_cast<int>(buffer.size()), &size, &error);
            if (event == kKestDataEvent && error == 0)
                return std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + size);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return {};
    }
    void Send(int channel, std::uint8_t byte)
    {
        std::uint8_t error = 0;
        m_Transport.Send(m_Host, m_Connection, channel, &byte, 1, &error);
    }

private:
    static KestGlobalConfig Config()
    {
        KestGlobalConfig config;
        config.ThreadAwakeTimeout = 1;
        config.MaxPacketSize = 3500;
        return config;
    }

    KestTransportManager m_Transport;
    int m_Host = -1;
    int m_Connection = 0;
};

TEST(MasterSocket, StartPayloadAndAcknowledgementsTravelOnTheirChannelsAndCountOncePerSlave)
{
    MasterSocket master(core::string("127.0.0.1:0"), 2, 3500, 3000);
    ASSERT_NE(master.GetHostId(), -1);
    BareSlave twice(master.GetBoundPort());
    BareSlave never(master.GetBoundPort());
    master.WaitForSubscribers(2);
    ASSERT_EQ(master.GetSlaveConnections().size(), 2u);
    master.SendStart();
    const std::vector<std::uint8_t> payload(300, 0x42);
    master.Publish(payload.data(), payload.size());
    for (BareSlave* slave : {&twice, &never})
    {
        int channel = -1;
        EXPECT_EQ(slave->NextData(channel), std::vector<std::uint8_t>{kClusterStartMessage});
        EXPECT_EQ(channel, kClusterStartChannel);
        EXPECT_EQ(slave->NextData(channel), payload);
        EXPECT_EQ(channel, kClusterSyncChannel);
    }
    EXPECT_EQ(kClusterStartMessage, 0x53);
    EXPECT_EQ(kClusterAckMessage, 0x01);

    // Two acknowledgements of one slave, a wrong byte of the other, and one on a wrong channel.
    twice.Send(kClusterAckChannel, kClusterAckMessage);
    twice.Send(kClusterAckChannel, kClusterAckMessage);
    never.Send(kClusterAckChannel, 0x02);
    never.Send(kClusterStartChannel, kClusterAckMessage);
    LogCapture log;
    master.WaitForAcknowledgements(300);
    ASSERT_EQ(master.GetSlaveConnections().size(), 1u);
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_NE(log.Entries().back().message.find("and left : 1 clients"), std::string::npos);

    // The one left acknowledges: the wait ends without a time-out.
    master.Publish(payload.data(), payload.size());
    int channel = -1;
    EXPECT_EQ(twice.NextData(channel), payload);
    twice.Send(kClusterAckChannel, kClusterAckMessage);
    LogCapture quiet;
    master.WaitForAcknowledgements(5000);
    EXPECT_TRUE(quiet.Entries().empty());
}
} // namespace
