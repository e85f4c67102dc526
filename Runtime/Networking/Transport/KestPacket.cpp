#include "Runtime/Networking/Transport/KestPacket.h"

#include <cstring>

namespace
{
constexpr std::uint32_t kKestMagic = 0x3154534B; // "KST1"

template <typename T>
void Put(KestBytes& out, T value)
{
    std::uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

template <typename T>
T Get(const std::uint8_t* data, std::size_t& offset)
{
    T value;
    std::memcpy(&value, data + offset, sizeof(T));
    offset += sizeof(T);
    return value;
}
} // namespace

bool ParseKestPacket(const std::uint8_t* data, std::size_t size, KestPacket& packet)
{
    if (data == nullptr || size < kKestHeaderSize)
        return false;
    std::size_t offset = 0;
    if (Get<std::uint32_t>(data, offset) != kKestMagic)
        return false;
    packet = KestPacket();
    packet.kind = Get<std::uint8_t>(data, offset);
    packet.receiverSlot = Get<std::uint16_t>(data, offset);
    packet.senderSlot = Get<std::uint16_t>(data, offset);
    packet.token = Get<std::uint32_t>(data, offset);
    switch (packet.kind)
    {
    case kKestConnect:
    case kKestAccept:
    case kKestDisconnect:
    case kKestPing:
        return size == kKestHeaderSize;
    case kKestAck:
        if (size != kKestAckSize)
            return false;
        packet.channel = Get<std::uint8_t>(data, offset);
        packet.sequence = Get<std::uint32_t>(data, offset);
        packet.fragmentIndex = Get<std::uint16_t>(data, offset);
        return true;
    case kKestData:
        if (size <= kKestDataHeaderSize)
            return false;
        packet.channel = Get<std::uint8_t>(data, offset);
        packet.sequence = Get<std::uint32_t>(data, offset);
        packet.fragmentIndex = Get<std::uint16_t>(data, offset);
        packet.fragmentCount = Get<std::uint16_t>(data, offset);
        packet.payload = data + offset;
        packet.payloadSize = size - offset;
        return packet.fragmentCount >= 1 && packet.fragmentIndex < packet.fragmentCount;
    default:
        return false;
    }
}

void WriteKestPacket(const KestPacket& packet, KestBytes& out)
{
    out.clear();
    Put(out, kKestMagic);
    Put(out, packet.kind);
    Put(out, packet.receiverSlot);
    Put(out, packet.senderSlot);
    Put(out, packet.token);
    if (packet.kind == kKestAck || packet.kind == kKestData)
    {
        Put(out, packet.channel);
        Put(out, packet.sequence);
        Put(out, packet.fragmentIndex);
    }
    if (packet.kind == kKestData)
    {
        Put(out, packet.fragmentCount);
        out.insert(out.end(), packet.payload, packet.payload + packet.payloadSize);
    }
}
