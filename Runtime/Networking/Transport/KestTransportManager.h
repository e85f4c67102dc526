#pragma once
// KestTransportManager: the engine's low-level transport over UDP. A host is a socket with a
// connection configuration (its channels) and room for a number of connections; a connection is
// made by Connect from one host to another's address and accepted by the other host, and both see
// a connect event. Messages are sent on a channel of a connection; reliable channels deliver each
// message once and in order, fragmented channels also carry messages longer than a datagram. The
// caller polls each host for its next event (data, connect, disconnect or nothing).
//
// Threads: one worker thread of the transport does all socket work, woken by Send and at least
// every ThreadAwakeTimeout milliseconds; the public calls may come from any one thread and lock the
// transport briefly. Every datagram is checked before it touches a connection: malformed ones, ones
// longer than MaxPacketSize, and ones that do not come from the connection's peer with its session
// token are dropped and counted (GetRefusedPacketCount).
//
// Error bytes of the calls: 0 none, 1 the host is not open, 2 the connection is not connected, 3 no
// such channel, 4 no room (connections or queue), 5 a message of 0 bytes, 7 a message too long (for
// ReceiveFromHost: longer than the buffer, which stays queued), 11 an address that does not parse.

#include <cstdint>

#include "Runtime/Networking/Transport/KestConfig.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

enum KestNetworkEvent
{
    kKestDataEvent = 0,
    kKestConnectEvent = 1,
    kKestDisconnectEvent = 2,
    kKestNothingEvent = 3,
};

enum KestError : std::uint8_t
{
    kKestOk = 0,
    kKestWrongHost = 1,
    kKestWrongConnection = 2,
    kKestWrongChannel = 3,
    kKestNoResources = 4,
    kKestBadMessage = 5,
    kKestMessageToLong = 7,
    kKestDNSFailure = 11,
};

struct KestTransportState;

class KestTransportManager
{
public:
    explicit KestTransportManager(const KestGlobalConfig& config);
    ~KestTransportManager();
    KestTransportManager(const KestTransportManager&) = delete;
    KestTransportManager& operator=(const KestTransportManager&) = delete;

    // A host bound to ip (null, or text starting with "*": every local address) and port (0: a free
    // one); the host id, or -1 (reported).
    int AddHost(const KestHostTopology& topology, const char* ip, int port, int, int);
    // The port a host is bound to; 0 for a host that is not open.
    int GetHostPort(int hostId);
    int Connect(int hostId, const char* ip, int port, int exceptionConfig, std::uint8_t* error);
    void Disconnect(int hostId, int connectionId, std::uint8_t* error);
    // Milliseconds of a monotonic clock.
    static int GetNetworkTimestamp();
    int ReceiveFromHost(int hostId, int* connectionId, int* channelId, std::uint8_t* buffer, int bufferSize,
                        int* receivedSize, std::uint8_t* error);
    bool Send(int hostId, int connectionId, int channelId, const std::uint8_t* data, int length, std::uint8_t* error);

    std::uint64_t GetRefusedPacketCount();

private:
    static void* WorkerMain(void* self);
    void RunWorker();
    void Wake();

    KestGlobalConfig m_Config;
    KestTransportState* m_State = nullptr;
    Mutex m_Mutex;
    Thread m_Worker;
    int m_WakeFd = -1;
};
