#pragma once
// The configuration records of the Kest transport: one connection's (packet and fragment sizes,
// time-outs and its channels, each with a quality of service), a host's topology (that
// configuration and how many connections the host takes), and the transport's global settings.
// Plain values, filled on one thread before the transport is given them.

#include <cstdint>
#include <vector>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/STLAllocator.h"

// Qualities of service of a channel (0 to 10); the transport delivers 0 at most once and 3 and 4
// exactly once and in order, 4 also in fragments of FragmentSize bytes. The other types are taken
// as 3 (reliable) when sent unfragmented and 4 when fragmented.
enum KestQosType : std::uint8_t
{
    kKestUnreliable = 0,
    kKestUnreliableFragmented = 1,
    kKestUnreliableSequenced = 2,
    kKestReliable = 3,
    kKestReliableFragmented = 4,
    kKestReliableSequenced = 5,
    kKestStateUpdate = 6,
    kKestReliableStateUpdate = 7,
    kKestAllCostDelivery = 8,
    kKestUnreliableFragmentedSequenced = 9,
    kKestReliableFragmentedSequenced = 10,
};

constexpr int kKestMaxChannels = 255;
// The largest message Send takes.
constexpr int kKestMaxMessageSize = 65527;

struct KestConnectionConfig
{
    std::uint16_t PacketSize = 1440;
    std::uint16_t FragmentSize = 500;
    std::uint32_t DisconnectTimeout = 2000;
    std::uint32_t MinUpdateTimeout = 10;
    std::uint32_t AcksType = 1;

    // The new channel's index, or -1 (reported) past 255 channels or for an unknown type.
    int AddChannel(int qosType);
    int GetChannelCount() const { return static_cast<int>(channels.size()); }
    bool IsFragmented(int channel) const;
    bool IsReliable(int channel) const;

    std::vector<std::uint8_t, stl_allocator<std::uint8_t, kMemKest>> channels;
};

struct KestHostTopology
{
    KestConnectionConfig defaultConfig;
    std::uint16_t maxDefaultConnections = 0;
};

struct KestGlobalConfig
{
    std::uint32_t ThreadAwakeTimeout = 10;
    std::uint8_t ReactorModel = 0;
    std::uint16_t ReactorMaximumReceivedMessages = 1024;
    std::uint16_t ReactorMaximumSentMessages = 1024;
    std::uint16_t MaxPacketSize = 2000;
    std::uint16_t MaxHosts = 16;
    std::uint8_t ThreadPoolSize = 1;
    std::uint32_t MinTimerTimeout = 1;
    std::uint32_t MaxTimerTimeout = 12000;
    std::uint32_t MinNetSimulatorTimeout = 1;
    std::uint32_t MaxNetSimulatorTimeout = 12000;
};
