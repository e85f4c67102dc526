#include "Runtime/Networking/Transport/KestTransportManager.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Networking/Transport/KestPacket.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// How often an unanswered connect is repeated, a lost reliable fragment sent again, and an idle
// connection shows it is alive (milliseconds).
constexpr std::int64_t kConnectRetry = 100;
constexpr std::int64_t kResendInterval = 30;
constexpr std::int64_t kPingInterval = 200;
// How far ahead of the next message to deliver a reliable channel takes messages, and how many
// incomplete messages an unreliable channel holds.
constexpr std::uint32_t kReceiveWindow = 256;
constexpr std::size_t kUnreliablePending = 64;
// Messages queued on a connection and not yet acknowledged.
constexpr std::size_t kMaxQueuedFragments = 8192;

template <class T>
using KestList = std::list<T, stl_allocator<T, kMemKest>>;
template <class T>
using KestDeque = std::deque<T, stl_allocator<T, kMemKest>>;
template <class T>
using KestVector = std::vector<T, stl_allocator<T, kMemKest>>;
template <class K, class V>
using KestMap = std::map<K, V, std::less<K>, stl_allocator<std::pair<const K, V>, kMemKest>>;

std::int64_t NowMs()
{
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

bool SameAddress(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// Sequence a lies before b, across the wrap of 32 bits.
bool SequenceBefore(std::uint32_t a, std::uint32_t b)
{
    return static_cast<std::int32_t>(a - b) < 0;
}
} // namespace

struct KestOutgoing
{
    std::uint8_t channel;
    std::uint32_t sequence;
    std::uint16_t fragment;
    bool reliable;
    std::int64_t lastSent;
    KestBytes datagram;
};

struct KestReassembly
{
    std::uint16_t count = 0;
    std::uint16_t received = 0;
    std::size_t total = 0;
    KestVector<KestBytes> parts;
};

struct KestChannelState
{
    std::uint32_t nextSend = 0;
    std::uint32_t nextDeliver = 0;
    KestMap<std::uint32_t, KestReassembly> pending;
};

enum class KestConnectionState
{
    kFree,
    kConnecting,
    kConnected,
};

struct KestConnection
{
    KestConnectionState state = KestConnectionState::kFree;
    sockaddr_in peer = {};
    std::uint16_t peerSlot = 0;
    std::uint32_t token = 0;
    std::int64_t started = 0;
    std::int64_t lastHeard = 0;
    std::int64_t lastSent = 0;
    KestVector<KestChannelState> channels;
    KestList<KestOutgoing> outgoing;
};

struct KestEvent
{
    int type;
    int connectionId;
    int channel;
    KestBytes data;
};

struct KestHost
{
    int socket = -1;
    KestConnectionConfig config;
    KestVector<KestConnection> connections;
    KestDeque<KestEvent> events;
};

struct KestTransportState
{
    KestVector<KestHost> hosts;
    std::uint64_t refused = 0;
    std::mt19937 tokens{std::random_device{}()};
};

namespace
{
void SendDatagram(const KestHost& host, KestConnection& connection, const KestBytes& datagram, std::int64_t now)
{
    sendto(host.socket, datagram.data(), datagram.size(), MSG_NOSIGNAL,
           reinterpret_cast<const sockaddr*>(&connection.peer), sizeof(connection.peer));
    connection.lastSent = now;
}

void SendControl(const KestHost& host, KestConnection& connection, int slot, KestPacketKind kind, std::int64_t now)
{
    KestPacket packet;
    packet.kind = kind;
    packet.receiverSlot = connection.peerSlot;
    packet.senderSlot = static_cast<std::uint16_t>(slot);
    packet.token = connection.token;
    KestBytes datagram;
    WriteKestPacket(packet, datagram);
    SendDatagram(host, connection, datagram, now);
}

void ResetConnection(KestConnection& connection)
{
    connection = KestConnection();
}

void OpenConnection(KestHost& host, KestConnection& connection, KestConnectionState state)
{
    connection.state = state;
    connection.channels.assign(host.config.channels.size(), KestChannelState());
    connection.outgoing.clear();
}

void PushEvent(KestHost& host, int type, int slot, int channel, KestBytes data = KestBytes())
{
    host.events.push_back({type, slot + 1, channel, std::move(data)});
}

// The fragments of one message of a channel are complete: joined and handed out.
void DeliverMessage(KestHost& host, int slot, int channel, KestReassembly& message)
{
    KestBytes joined;
    joined.reserve(message.total);
    for (const KestBytes& part : message.parts)
        joined.insert(joined.end(), part.begin(), part.end());
    PushEvent(host, kKestDataEvent, slot, channel, std::move(joined));
}

void Acknowledge(const KestHost& host, KestConnection& connection, int slot, const KestPacket& data, std::int64_t now)
{
    KestPacket ack;
    ack.kind = kKestAck;
    ack.receiverSlot = connection.peerSlot;
    ack.senderSlot = static_cast<std::uint16_t>(slot);
    ack.token = connection.token;
    ack.channel = data.channel;
    ack.sequence = data.sequence;
    ack.fragmentIndex = data.fragmentIndex;
    KestBytes datagram;
    WriteKestPacket(ack, datagram);
    SendDatagram(host, connection, datagram, now);
}

// The most payload one datagram of the channel carries: the packet less the data header, and for a
// fragmented channel no more than a fragment.
std::size_t GetPiecePayload(const KestConnectionConfig& config, int channel)
{
    const std::size_t packet = config.PacketSize > kKestDataHeaderSize ? config.PacketSize - kKestDataHeaderSize : 1;
    if (!config.IsFragmented(channel))
        return packet;
    const std::size_t fragment = config.FragmentSize == 0 ? 1 : config.FragmentSize;
    return fragment < packet ? fragment : packet;
}

// Whether the fragment fits what its channel allows; one that does not is refused.
bool IsFragmentAllowed(const KestHost& host, const KestPacket& data)
{
    const KestConnectionConfig& config = host.config;
    if (data.channel >= config.channels.size())
        return false;
    const std::size_t piece = GetPiecePayload(config, data.channel);
    if (!config.IsFragmented(data.channel))
        return data.fragmentCount == 1 && data.payloadSize <= piece;
    const std::size_t maxFragments = (kKestMaxMessageSize + piece - 1) / piece;
    return data.payloadSize <= piece && data.fragmentCount <= maxFragments;
}

// Stores one fragment of a message; false when it contradicts what was stored for the message.
bool StoreFragment(KestReassembly& message, const KestPacket& data)
{
    if (message.count == 0)
    {
        message.count = data.fragmentCount;
        message.parts.assign(data.fragmentCount, KestBytes());
    }
    if (message.count != data.fragmentCount)
        return false;
    KestBytes& part = message.parts[data.fragmentIndex];
    if (!part.empty())
        return true;
    if (message.total + data.payloadSize > static_cast<std::size_t>(kKestMaxMessageSize))
        return false;
    part.assign(data.payload, data.payload + data.payloadSize);
    message.total += data.payloadSize;
    ++message.received;
    return true;
}

bool ReceiveData(KestHost& host, KestConnection& connection, int slot, const KestPacket& data, std::int64_t now)
{
    if (!IsFragmentAllowed(host, data))
        return false;
    KestChannelState& channel = connection.channels[data.channel];
    if (!host.config.IsReliable(data.channel))
    {
        if (channel.pending.size() >= kUnreliablePending && channel.pending.count(data.sequence) == 0)
            channel.pending.erase(channel.pending.begin());
        KestReassembly& message = channel.pending[data.sequence];
        if (!StoreFragment(message, data))
        {
            channel.pending.erase(data.sequence);
            return false;
        }
        if (message.received == message.count)
        {
            DeliverMessage(host, slot, data.channel, message);
            channel.pending.erase(data.sequence);
        }
        return true;
    }
    if (SequenceBefore(data.sequence, channel.nextDeliver))
    {
        // Delivered already: its acknowledgement was lost.
        Acknowledge(host, connection, slot, data, now);
        return true;
    }
    if (data.sequence - channel.nextDeliver >= kReceiveWindow)
        return false;
    if (!StoreFragment(channel.pending[data.sequence], data))
        return false;
    Acknowledge(host, connection, slot, data, now);
    for (auto next = channel.pending.find(channel.nextDeliver);
         next != channel.pending.end() && next->second.received == next->second.count;
         next = channel.pending.find(channel.nextDeliver))
    {
        DeliverMessage(host, slot, data.channel, next->second);
        channel.pending.erase(next);
        ++channel.nextDeliver;
    }
    return true;
}

void RemoveAcknowledged(KestConnection& connection, const KestPacket& ack)
{
    for (auto it = connection.outgoing.begin(); it != connection.outgoing.end(); ++it)
    {
        if (it->channel == ack.channel && it->sequence == ack.sequence && it->fragment == ack.fragmentIndex)
        {
            connection.outgoing.erase(it);
            return;
        }
    }
}

// A connect from a peer: the existing connection answered again, or a free slot taken.
bool AcceptConnect(KestHost& host, const sockaddr_in& from, const KestPacket& packet, std::int64_t now)
{
    int freeSlot = -1;
    for (std::size_t slot = 0; slot < host.connections.size(); ++slot)
    {
        KestConnection& connection = host.connections[slot];
        if (connection.state == KestConnectionState::kFree)
        {
            freeSlot = freeSlot < 0 ? static_cast<int>(slot) : freeSlot;
            continue;
        }
        if (SameAddress(connection.peer, from) && connection.token == packet.token)
        {
            SendControl(host, connection, static_cast<int>(slot), kKestAccept, now);
            return true;
        }
    }
    if (freeSlot < 0)
        return false;
    KestConnection& connection = host.connections[static_cast<std::size_t>(freeSlot)];
    OpenConnection(host, connection, KestConnectionState::kConnected);
    connection.peer = from;
    connection.peerSlot = packet.senderSlot;
    connection.token = packet.token;
    connection.started = now;
    connection.lastHeard = now;
    PushEvent(host, kKestConnectEvent, freeSlot, 0);
    SendControl(host, connection, freeSlot, kKestAccept, now);
    return true;
}

bool HandlePacket(KestHost& host, const sockaddr_in& from, const KestPacket& packet, std::int64_t now)
{
    if (packet.kind == kKestConnect)
        return AcceptConnect(host, from, packet, now);
    if (packet.receiverSlot >= host.connections.size())
        return false;
    const int slot = packet.receiverSlot;
    KestConnection& connection = host.connections[packet.receiverSlot];
    // Only the connection's own peer, with its session's token, speaks on it.
    if (connection.state == KestConnectionState::kFree || !SameAddress(connection.peer, from) ||
        connection.token != packet.token)
        return false;
    if (connection.state == KestConnectionState::kConnecting)
    {
        if (packet.kind != kKestAccept)
            return false;
        connection.state = KestConnectionState::kConnected;
        connection.peerSlot = packet.senderSlot;
        connection.lastHeard = now;
        PushEvent(host, kKestConnectEvent, slot, 0);
        return true;
    }
    if (connection.peerSlot != packet.senderSlot)
        return false;
    connection.lastHeard = now;
    switch (packet.kind)
    {
    case kKestDisconnect:
        PushEvent(host, kKestDisconnectEvent, slot, 0);
        ResetConnection(connection);
        return true;
    case kKestAck:
        RemoveAcknowledged(connection, packet);
        return true;
    case kKestData:
        return ReceiveData(host, connection, slot, packet, now);
    default:
        // Pings and repeated accepts only show the peer is alive.
        return true;
    }
}

void TickConnection(KestHost& host, KestConnection& connection, int slot, std::int64_t now)
{
    const std::int64_t timeout = host.config.DisconnectTimeout;
    if (connection.state == KestConnectionState::kConnecting)
    {
        if (now - connection.started > timeout)
        {
            PushEvent(host, kKestDisconnectEvent, slot, 0);
            ResetConnection(connection);
        }
        else if (now - connection.lastSent >= kConnectRetry)
            SendControl(host, connection, slot, kKestConnect, now);
        return;
    }
    if (now - connection.lastHeard > timeout)
    {
        PushEvent(host, kKestDisconnectEvent, slot, 0);
        ResetConnection(connection);
        return;
    }
    for (auto it = connection.outgoing.begin(); it != connection.outgoing.end();)
    {
        if (it->lastSent >= 0 && now - it->lastSent < kResendInterval)
        {
            ++it;
            continue;
        }
        SendDatagram(host, connection, it->datagram, now);
        it->lastSent = now;
        it = it->reliable ? std::next(it) : connection.outgoing.erase(it);
    }
    if (now - connection.lastSent >= kPingInterval)
        SendControl(host, connection, slot, kKestPing, now);
}

KestHost* FindHost(KestTransportState& state, int hostId)
{
    if (hostId < 0 || static_cast<std::size_t>(hostId) >= state.hosts.size() || state.hosts[hostId].socket < 0)
        return nullptr;
    return &state.hosts[static_cast<std::size_t>(hostId)];
}

KestConnection* FindConnection(KestHost& host, int connectionId)
{
    if (connectionId < 1 || static_cast<std::size_t>(connectionId) > host.connections.size())
        return nullptr;
    KestConnection& connection = host.connections[static_cast<std::size_t>(connectionId - 1)];
    return connection.state == KestConnectionState::kFree ? nullptr : &connection;
}

void SetError(std::uint8_t* error, KestError value)
{
    if (error != nullptr)
        *error = value;
}
} // namespace

KestTransportManager::KestTransportManager(const KestGlobalConfig& config) : m_Config(config)
{
    m_State = MOXEL_NEW(KestTransportState, kMemKest);
    if (m_State != nullptr)
        m_State->hosts.resize(config.MaxHosts);
    m_WakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_Worker.SetName("KestTransport");
    m_Worker.Run(&KestTransportManager::WorkerMain, this);
}

KestTransportManager::~KestTransportManager()
{
    m_Worker.SignalQuit();
    Wake();
    m_Worker.WaitForExit(false);
    if (m_State != nullptr)
    {
        for (KestHost& host : m_State->hosts)
        {
            if (host.socket >= 0)
                close(host.socket);
        }
        MOXEL_DELETE(m_State, kMemKest);
    }
    if (m_WakeFd >= 0)
        close(m_WakeFd);
}

void* KestTransportManager::WorkerMain(void* self)
{
    static_cast<KestTransportManager*>(self)->RunWorker();
    return nullptr;
}

void KestTransportManager::Wake()
{
    if (m_WakeFd >= 0)
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(m_WakeFd, &one, sizeof(one));
    }
}

void KestTransportManager::RunWorker()
{
    const int awake = m_Config.ThreadAwakeTimeout == 0 ? 1 : static_cast<int>(m_Config.ThreadAwakeTimeout);
    KestVector<pollfd> waits;
    KestVector<int> hostOfWait;
    std::uint8_t buffer[65536];
    while (!m_Worker.IsQuitSignaled() && m_State != nullptr)
    {
        waits.clear();
        hostOfWait.clear();
        waits.push_back({m_WakeFd, POLLIN, 0});
        hostOfWait.push_back(-1);
        {
            Mutex::AutoLock lock(m_Mutex);
            for (std::size_t i = 0; i < m_State->hosts.size(); ++i)
            {
                if (m_State->hosts[i].socket >= 0)
                {
                    waits.push_back({m_State->hosts[i].socket, POLLIN, 0});
                    hostOfWait.push_back(static_cast<int>(i));
                }
            }
        }
        poll(waits.data(), waits.size(), awake);
        std::uint64_t drained;
        while (read(m_WakeFd, &drained, sizeof(drained)) > 0)
        {
        }
        Mutex::AutoLock lock(m_Mutex);
        const std::int64_t now = NowMs();
        for (std::size_t w = 1; w < waits.size(); ++w)
        {
            KestHost& host = m_State->hosts[static_cast<std::size_t>(hostOfWait[w])];
            if (host.socket != waits[w].fd || (waits[w].revents & POLLIN) == 0)
                continue;
            for (int n = 0; n < m_Config.ReactorMaximumReceivedMessages; ++n)
            {
                sockaddr_in from = {};
                socklen_t fromLength = sizeof(from);
                const ssize_t got = recvfrom(host.socket, buffer, sizeof(buffer), 0,
                                             reinterpret_cast<sockaddr*>(&from), &fromLength);
                if (got < 0)
                    break;
                KestPacket packet;
                const bool accepted = static_cast<std::size_t>(got) <= m_Config.MaxPacketSize &&
                                      ParseKestPacket(buffer, static_cast<std::size_t>(got), packet) &&
                                      HandlePacket(host, from, packet, now);
                m_State->refused += accepted ? 0 : 1;
            }
        }
        for (KestHost& host : m_State->hosts)
        {
            if (host.socket < 0)
                continue;
            for (std::size_t slot = 0; slot < host.connections.size(); ++slot)
            {
                if (host.connections[slot].state != KestConnectionState::kFree)
                    TickConnection(host, host.connections[slot], static_cast<int>(slot), now);
            }
        }
    }
}

int KestTransportManager::AddHost(const KestHostTopology& topology, const char* ip, int port, int, int)
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_State == nullptr)
        return -1;
    if (topology.maxDefaultConnections == 0)
    {
        ErrorString("Cannot add a host that allows no connection");
        return -1;
    }
    if (topology.defaultConfig.PacketSize > m_Config.MaxPacketSize)
    {
        ErrorString(FormatString("Packet size %d is greater than the maximum packet size %d",
                                 topology.defaultConfig.PacketSize, m_Config.MaxPacketSize)
                        .c_str());
        return -1;
    }
    if (port < 0 || port > 65535)
    {
        ErrorString(FormatString("Invalid port %d", port).c_str());
        return -1;
    }
    int hostId = -1;
    for (std::size_t i = 0; i < m_State->hosts.size() && hostId < 0; ++i)
        hostId = m_State->hosts[i].socket < 0 ? static_cast<int>(i) : -1;
    if (hostId < 0)
    {
        ErrorString("No free host slot");
        return -1;
    }
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (ip != nullptr && ip[0] != '*' && inet_pton(AF_INET, ip, &address.sin_addr) != 1)
    {
        ErrorString(FormatString("Cannot open a host at %s: not an address", ip).c_str());
        return -1;
    }
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0 || bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    {
        ErrorString(FormatString("Cannot open a host at port %d: %s", port, std::strerror(errno)).c_str());
        if (socket >= 0)
            close(socket);
        return -1;
    }
    KestHost& host = m_State->hosts[static_cast<std::size_t>(hostId)];
    host = KestHost();
    host.socket = socket;
    host.config = topology.defaultConfig;
    host.connections.resize(topology.maxDefaultConnections);
    Wake();
    return hostId;
}

int KestTransportManager::GetHostPort(int hostId)
{
    Mutex::AutoLock lock(m_Mutex);
    KestHost* host = m_State != nullptr ? FindHost(*m_State, hostId) : nullptr;
    if (host == nullptr)
        return 0;
    sockaddr_in address = {};
    socklen_t length = sizeof(address);
    getsockname(host->socket, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

int KestTransportManager::Connect(int hostId, const char* ip, int port, int, std::uint8_t* error)
{
    Mutex::AutoLock lock(m_Mutex);
    KestHost* host = m_State != nullptr ? FindHost(*m_State, hostId) : nullptr;
    if (host == nullptr)
    {
        SetError(error, kKestWrongHost);
        return 0;
    }
    sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    if (ip == nullptr || inet_pton(AF_INET, ip, &peer.sin_addr) != 1 || port <= 0 || port > 65535)
    {
        SetError(error, kKestDNSFailure);
        return 0;
    }
    peer.sin_port = htons(static_cast<std::uint16_t>(port));
    for (std::size_t slot = 0; slot < host->connections.size(); ++slot)
    {
        KestConnection& connection = host->connections[slot];
        if (connection.state != KestConnectionState::kFree)
            continue;
        OpenConnection(*host, connection, KestConnectionState::kConnecting);
        connection.peer = peer;
        connection.token = static_cast<std::uint32_t>(m_State->tokens());
        connection.started = NowMs();
        connection.lastSent = connection.started - kConnectRetry;
        SetError(error, kKestOk);
        Wake();
        return static_cast<int>(slot) + 1;
    }
    SetError(error, kKestNoResources);
    return 0;
}

void KestTransportManager::Disconnect(int hostId, int connectionId, std::uint8_t* error)
{
    Mutex::AutoLock lock(m_Mutex);
    KestHost* host = m_State != nullptr ? FindHost(*m_State, hostId) : nullptr;
    if (host == nullptr)
    {
        SetError(error, kKestWrongHost);
        return;
    }
    KestConnection* connection = FindConnection(*host, connectionId);
    if (connection == nullptr)
    {
        SetError(error, kKestWrongConnection);
        return;
    }
    if (connection->state == KestConnectionState::kConnected)
        SendControl(*host, *connection, connectionId - 1, kKestDisconnect, NowMs());
    ResetConnection(*connection);
    SetError(error, kKestOk);
}

int KestTransportManager::GetNetworkTimestamp()
{
    return static_cast<int>(NowMs());
}

int KestTransportManager::ReceiveFromHost(int hostId, int* connectionId, int* channelId, std::uint8_t* buffer,
                                          int bufferSize, int* receivedSize, std::uint8_t* error)
{
    Mutex::AutoLock lock(m_Mutex);
    *receivedSize = 0;
    KestHost* host = m_State != nullptr ? FindHost(*m_State, hostId) : nullptr;
    if (host == nullptr)
    {
        SetError(error, kKestWrongHost);
        return kKestNothingEvent;
    }
    SetError(error, kKestOk);
    if (host->events.empty())
        return kKestNothingEvent;
    KestEvent& event = host->events.front();
    *connectionId = event.connectionId;
    *channelId = event.channel;
    if (event.type == kKestDataEvent)
    {
        const int length = static_cast<int>(event.data.size());
        *receivedSize = length;
        if (buffer == nullptr || length > bufferSize)
        {
            SetError(error, kKestMessageToLong);
            return kKestDataEvent;
        }
        std::memcpy(buffer, event.data.data(), event.data.size());
    }
    const int type = event.type;
    host->events.pop_front();
    return type;
}

bool KestTransportManager::Send(int hostId, int connectionId, int channelId, const std::uint8_t* data, int length,
                                std::uint8_t* error)
{
    if (length <= 0)
    {
        ErrorString("Cannot send message of 0 bytes length");
        SetError(error, kKestBadMessage);
        return false;
    }
    if (length > kKestMaxMessageSize)
    {
        ErrorString(FormatString("Max message size cannot be greater than %d", kKestMaxMessageSize).c_str());
        SetError(error, kKestMessageToLong);
        return false;
    }
    Mutex::AutoLock lock(m_Mutex);
    KestHost* host = m_State != nullptr ? FindHost(*m_State, hostId) : nullptr;
    if (host == nullptr)
    {
        SetError(error, kKestWrongHost);
        return false;
    }
    KestConnection* connection = FindConnection(*host, connectionId);
    if (connection == nullptr || connection->state != KestConnectionState::kConnected)
    {
        SetError(error, kKestWrongConnection);
        return false;
    }
    if (channelId < 0 || channelId >= host->config.GetChannelCount())
    {
        SetError(error, kKestWrongChannel);
        return false;
    }
    const bool fragmented = host->config.IsFragmented(channelId);
    const std::size_t piece = GetPiecePayload(host->config, channelId);
    const std::size_t size = static_cast<std::size_t>(length);
    if (!fragmented && size > piece)
    {
        SetError(error, kKestMessageToLong);
        return false;
    }
    const std::size_t count = (size + piece - 1) / piece;
    if (connection->outgoing.size() + count > kMaxQueuedFragments)
    {
        SetError(error, kKestNoResources);
        return false;
    }
    KestChannelState& channel = connection->channels[static_cast<std::size_t>(channelId)];
    const std::uint32_t sequence = channel.nextSend++;
    for (std::size_t i = 0; i < count; ++i)
    {
        KestPacket packet;
        packet.kind = kKestData;
        packet.receiverSlot = connection->peerSlot;
        packet.senderSlot = static_cast<std::uint16_t>(connectionId - 1);
        packet.token = connection->token;
        packet.channel = static_cast<std::uint8_t>(channelId);
        packet.sequence = sequence;
        packet.fragmentIndex = static_cast<std::uint16_t>(i);
        packet.fragmentCount = static_cast<std::uint16_t>(count);
        packet.payload = data + i * piece;
        packet.payloadSize = i + 1 < count ? piece : size - i * piece;
        KestOutgoing outgoing{packet.channel, sequence, packet.fragmentIndex, host->config.IsReliable(channelId), -1,
                              KestBytes()};
        WriteKestPacket(packet, outgoing.datagram);
        connection->outgoing.push_back(std::move(outgoing));
    }
    SetError(error, kKestOk);
    Wake();
    return true;
}

std::uint64_t KestTransportManager::GetRefusedPacketCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_State != nullptr ? m_State->refused : 0;
}
