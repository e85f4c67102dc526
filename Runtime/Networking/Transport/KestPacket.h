#pragma once
// The Kest transport's datagrams. Every value is little-endian; a datagram is a header and, for
// data and acknowledgements, a body:
//
//   header (13 bytes)  u32 magic "KST1" | u8 kind | u16 receiver's slot | u16 sender's slot |
//                      u32 session token (chosen by the connecting side, the same both ways)
//   kKestData          u8 channel | u32 sequence | u16 fragment index | u16 fragment count | bytes
//   kKestAck           u8 channel | u32 sequence | u16 fragment index
//   kKestConnect, kKestAccept, kKestDisconnect, kKestPing: no body
//
// ParseKestPacket checks everything a datagram can hold by itself (size, magic, kind, exact body
// sizes, fragment index below count, count at least 1); what depends on the connection (the slot,
// token and address, the channel and size limits) the transport checks.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/STLAllocator.h"

using KestBytes = std::vector<std::uint8_t, stl_allocator<std::uint8_t, kMemKest>>;

enum KestPacketKind : std::uint8_t
{
    kKestConnect = 1,
    kKestAccept = 2,
    kKestData = 3,
    kKestAck = 4,
    kKestDisconnect = 5,
    kKestPing = 6,
};

constexpr std::size_t kKestHeaderSize = 13;
constexpr std::size_t kKestDataHeaderSize = kKestHeaderSize + 9;
constexpr std::size_t kKestAckSize = kKestHeaderSize + 7;

struct KestPacket
{
    std::uint8_t kind = 0;
    std::uint16_t receiverSlot = 0;
    std::uint16_t senderSlot = 0;
    std::uint32_t token = 0;
    std::uint8_t channel = 0;
    std::uint32_t sequence = 0;
    std::uint16_t fragmentIndex = 0;
    std::uint16_t fragmentCount = 0;
    // Data only: the fragment's bytes, inside the parsed datagram.
    const std::uint8_t* payload = nullptr;
    std::size_t payloadSize = 0;
};

// False for anything that is not a well-formed datagram of ours.
bool ParseKestPacket(const std::uint8_t* data, std::size_t size, KestPacket& packet);
// The datagram of a packet; data packets append payloadSize bytes of payload.
void WriteKestPacket(const KestPacket& packet, KestBytes& out);
