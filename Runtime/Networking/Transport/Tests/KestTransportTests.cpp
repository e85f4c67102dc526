// The transport between two hosts on loopback: connect events on both sides, reliable and
// fragmented messages delivered whole and in order, a message longer than the buffer left queued,
// the calls' refusals, disconnects and time-outs, and datagrams that are malformed, too long or
// not from the connection's peer dropped before they reach it.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Networking/Transport/KestPacket.h"
#include "Runtime/Networking/Transport/KestTransportManager.h"

namespace
{
struct Received
{
    int event = kKestNothingEvent;
    int connection = 0;
    int channel = -1;
    std::uint8_t error = 0;
    std::vector<std::uint8_t> data;
};

// Polls until an event other than nothing arrives, or a generous bound passes (a failure, not a
// measurement).
Received NextEvent(KestTransportManager& transport, int host, int bufferSize = 70000)
{
    Received r;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(bufferSize));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline)
    {
        int size = 0;
        r.event = transport.ReceiveFromHost(host, &r.connection, &r.channel, buffer.data(), bufferSize, &size,
                                            &r.error);
        if (r.event != kKestNothingEvent)
        {
            if (r.error == 0)
                r.data.assign(buffer.begin(), buffer.begin() + size);
            else
                r.data.resize(static_cast<std::size_t>(size));
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return r;
}

KestHostTopology Topology(int connections, std::uint32_t disconnectTimeout = 100000)
{
    KestHostTopology topology;
    topology.defaultConfig.PacketSize = 1400;
    topology.defaultConfig.FragmentSize = 1000;
    topology.defaultConfig.DisconnectTimeout = disconnectTimeout;
    topology.defaultConfig.AddChannel(kKestReliable);
    topology.defaultConfig.AddChannel(kKestReliable);
    topology.defaultConfig.AddChannel(kKestReliableFragmented);
    topology.maxDefaultConnections = static_cast<std::uint16_t>(connections);
    return topology;
}

KestGlobalConfig FastConfig()
{
    KestGlobalConfig config;
    config.ThreadAwakeTimeout = 1;
    config.MaxPacketSize = 1500;
    return config;
}

class KestPair : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Server = m_Transport.AddHost(Topology(2, m_Timeout), "127.0.0.1", 0, 0, 0);
        m_Client = m_Transport.AddHost(Topology(1, m_Timeout), "127.0.0.1", 0, 0, 0);
        ASSERT_GE(m_Server, 0);
        ASSERT_GE(m_Client, 0);
        std::uint8_t error = 0xff;
        m_ToServer = m_Transport.Connect(m_Client, "127.0.0.1", m_Transport.GetHostPort(m_Server), 0, &error);
        ASSERT_EQ(error, 0);
        const Received accepted = NextEvent(m_Transport, m_Server);
        ASSERT_EQ(accepted.event, kKestConnectEvent);
        m_ToClient = accepted.connection;
        ASSERT_EQ(NextEvent(m_Transport, m_Client).event, kKestConnectEvent);
    }

    std::uint32_t m_Timeout = 100000;
    KestTransportManager m_Transport{FastConfig()};
    int m_Server = -1;
    int m_Client = -1;
    int m_ToServer = 0;
    int m_ToClient = 0;
};

TEST_F(KestPair, MessagesArriveWholeAndInOrderOnTheirChannels)
{
    std::vector<std::uint8_t> big(10000);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint8_t>(i * 7);
    const std::uint8_t start = 0x53;
    std::uint8_t error = 0xff;
    ASSERT_TRUE(m_Transport.Send(m_Server, m_ToClient, 0, &start, 1, &error));
    ASSERT_TRUE(m_Transport.Send(m_Server, m_ToClient, 2, big.data(), static_cast<int>(big.size()), &error));
    for (std::uint8_t i = 0; i < 20; ++i)
        ASSERT_TRUE(m_Transport.Send(m_Server, m_ToClient, 1, &i, 1, &error));

    Received first = NextEvent(m_Transport, m_Client);
    ASSERT_EQ(first.event, kKestDataEvent);
    EXPECT_EQ(first.channel, 0);
    EXPECT_EQ(first.connection, m_ToServer);
    EXPECT_EQ(first.data, std::vector<std::uint8_t>{0x53});
    std::vector<std::uint8_t> ordered;
    bool gotBig = false;
    while (ordered.size() < 20 || !gotBig)
    {
        Received r = NextEvent(m_Transport, m_Client);
        ASSERT_EQ(r.event, kKestDataEvent);
        if (r.channel == 2)
        {
            EXPECT_EQ(r.data, big);
            gotBig = true;
        }
        else
            ordered.push_back(r.data.at(0));
    }
    for (std::uint8_t i = 0; i < 20; ++i)
        EXPECT_EQ(ordered[i], i);
}

TEST_F(KestPair, AMessageLongerThanTheBufferStaysQueuedWithItsLength)
{
    std::vector<std::uint8_t> message(300, 0x2a);
    std::uint8_t error = 0;
    ASSERT_TRUE(m_Transport.Send(m_Server, m_ToClient, 2, message.data(), 300, &error));
    const Received tooLong = NextEvent(m_Transport, m_Client, 64);
    EXPECT_EQ(tooLong.event, kKestDataEvent);
    EXPECT_EQ(tooLong.error, kKestMessageToLong);
    EXPECT_EQ(tooLong.data.size(), 300u);
    const Received whole = NextEvent(m_Transport, m_Client, 330);
    EXPECT_EQ(whole.error, 0);
    EXPECT_EQ(whole.data, message);
}

TEST_F(KestPair, TheCallsRefuseWhatTheyCannotDo)
{
    LogCapture log;
    const std::uint8_t byte = 1;
    std::vector<std::uint8_t> huge(kKestMaxMessageSize + 1);
    std::vector<std::uint8_t> overPacket(1401);
    struct Case
    {
        int host, connection, channel;
        const std::uint8_t* data;
        int length;
        std::uint8_t error;
    };
    const Case cases[] = {
        {m_Server, m_ToClient, 0, &byte, 0, kKestBadMessage},
        {m_Server, m_ToClient, 2, huge.data(), static_cast<int>(huge.size()), kKestMessageToLong},
        {m_Server, m_ToClient, 0, overPacket.data(), 1401, kKestMessageToLong},
        {7, m_ToClient, 0, &byte, 1, kKestWrongHost},
        {m_Server, 2, 0, &byte, 1, kKestWrongConnection},
        {m_Server, m_ToClient, 3, &byte, 1, kKestWrongChannel},
    };
    for (const Case& c : cases)
    {
        std::uint8_t error = 0;
        EXPECT_FALSE(m_Transport.Send(c.host, c.connection, c.channel, c.data, c.length, &error));
        EXPECT_EQ(error, c.error);
    }
    const std::string output = log.Output();
    EXPECT_NE(output.find("Cannot send message of 0 bytes length"), std::string::npos);
    EXPECT_NE(output.find("Max message size cannot be greater than 65527"), std::string::npos);

    int connection = 0, channel = 0, size = 0;
    std::uint8_t error = 0;
    EXPECT_EQ(m_Transport.ReceiveFromHost(9, &connection, &channel, nullptr, 0, &size, &error), kKestNothingEvent);
    EXPECT_EQ(error, kKestWrongHost);
    m_Transport.Connect(9, "127.0.0.1", 1000, 0, &error);
    EXPECT_EQ(error, kKestWrongHost);
    m_Transport.Connect(m_Client, "127.0.0.1", 1000, 0, &error);
    EXPECT_EQ(error, kKestNoResources);

    KestHostTopology bigPackets = Topology(1);
    bigPackets.defaultConfig.PacketSize = 1501;
    EXPECT_EQ(m_Transport.AddHost(bigPackets, nullptr, 0, 0, 0), -1);
    EXPECT_EQ(m_Transport.AddHost(Topology(0), nullptr, 0, 0, 0), -1);
    EXPECT_EQ(m_Transport.AddHost(Topology(1), "not-an-ip", 0, 0, 0), -1);
    EXPECT_EQ(m_Transport.AddHost(Topology(1), nullptr, 70000, 0, 0), -1);
}

TEST_F(KestPair, DatagramsThatAreMalformedTooLongOrForeignNeverReachTheConnection)
{
    const int raw = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(raw, 0);
    sockaddr_in server = {};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<std::uint16_t>(m_Transport.GetHostPort(m_Server)));
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    auto sendRaw = [&](const std::vector<std::uint8_t>& bytes) {
        sendto(raw, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&server), sizeof(server));
    };
    // A data datagram for the real connection's slot, but from another address and with a guessed
    // token; one with a fragment index past its count; one longer than MaxPacketSize; a short one.
    KestPacket data;
    data.kind = kKestData;
    data.receiverSlot = static_cast<std::uint16_t>(m_ToClient - 1);
    data.token = 12345;
    data.channel = 2;
    data.fragmentCount = 1;
    const std::uint8_t payload[4] = {1, 2, 3, 4};
    data.payload = payload;
    data.payloadSize = sizeof(payload);
    KestBytes datagram;
    WriteKestPacket(data, datagram);
    sendRaw(std::vector<std::uint8_t>(datagram.begin(), datagram.end()));
    std::vector<std::uint8_t> badFragment(datagram.begin(), datagram.end());
    badFragment[kKestHeaderSize + 5] = 3; // index 3 of 1
    sendRaw(badFragment);
    std::vector<std::uint8_t> oversized(1600, 0);
    std::memcpy(oversized.data(), datagram.data(), kKestDataHeaderSize);
    sendRaw(oversized);
    sendRaw({'K', 'S', 'T'});
    sendRaw(std::vector<std::uint8_t>(40, 0xab));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m_Transport.GetRefusedPacketCount() < 5 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(m_Transport.GetRefusedPacketCount(), 5u);
    int connection = 0, channel = 0, size = 0;
    std::uint8_t error = 0;
    std::uint8_t buffer[64];
    EXPECT_EQ(m_Transport.ReceiveFromHost(m_Server, &connection, &channel, buffer, 64, &size, &error),
              kKestNothingEvent);
    close(raw);
}

TEST_F(KestPair, ADisconnectReachesThePeer)
{
    std::uint8_t error = 0xff;
    m_Transport.Disconnect(m_Client, m_ToServer, &error);
    EXPECT_EQ(error, 0);
    const Received gone = NextEvent(m_Transport, m_Server);
    EXPECT_EQ(gone.event, kKestDisconnectEvent);
    EXPECT_EQ(gone.connection, m_ToClient);
    m_Transport.Disconnect(m_Client, m_ToServer, &error);
    EXPECT_EQ(error, kKestWrongConnection);
}

TEST(KestTimeout, APeerThatFallsSilentIsDisconnectedAfterTheTimeout)
{
    KestTransportManager server(FastConfig());
    const int host = server.AddHost(Topology(1, 300), "127.0.0.1", 0, 0, 0);
    ASSERT_GE(host, 0);
    {
        KestTransportManager client(FastConfig());
        const int clientHost = client.AddHost(Topology(1, 300), "127.0.0.1", 0, 0, 0);
        std::uint8_t error = 0;
        client.Connect(clientHost, "127.0.0.1", server.GetHostPort(host), 0, &error);
        ASSERT_EQ(NextEvent(server, host).event, kKestConnectEvent);
        ASSERT_EQ(NextEvent(client, clientHost).event, kKestConnectEvent);
    }
    // The client's transport is gone without a word.
    EXPECT_EQ(NextEvent(server, host).event, kKestDisconnectEvent);
}
} // namespace
