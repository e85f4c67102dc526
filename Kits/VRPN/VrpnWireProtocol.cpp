#include "Kits/VRPN/VrpnWireProtocol.h"

#include <cstring>

namespace
{
// The engine runs on little-endian x86-64 only, so values go out in memory order.
template <typename T>
void Put(std::vector<std::uint8_t>& out, T value)
{
    // Grown, then copied into: GCC 12 at -O3 takes an insert of a byte range into a vector with
    // reserved room for an overflow (a false -Wstringop-overflow that fails the release build).
    const std::size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}

template <typename T>
T Get(const std::uint8_t* at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

std::vector<std::uint8_t> StartFrame(VrpnFrameKind kind, std::size_t payloadSize)
{
    std::vector<std::uint8_t> frame;
    frame.reserve(4 + 1 + payloadSize);
    Put<std::uint32_t>(frame, static_cast<std::uint32_t>(1 + payloadSize));
    frame.push_back(kind);
    return frame;
}

constexpr std::size_t kTrackerPayload = 4 + 7 * 8;
constexpr std::size_t kButtonPayload = 8;
} // namespace

std::vector<std::uint8_t> EncodeVrpnSubscribe(const std::string& device)
{
    std::vector<std::uint8_t> frame = StartFrame(kVrpnSubscribe, device.size());
    frame.insert(frame.end(), device.begin(), device.end());
    return frame;
}

std::vector<std::uint8_t> EncodeVrpnTracker(const VrpnTrackerReport& report)
{
    std::vector<std::uint8_t> frame = StartFrame(kVrpnTrackerReport, kTrackerPayload);
    Put(frame, report.sensor);
    for (double v : report.position)
        Put(frame, v);
    for (double v : report.rotation)
        Put(frame, v);
    return frame;
}

std::vector<std::uint8_t> EncodeVrpnAnalog(const VrpnAnalogReport& report)
{
    const std::int32_t count =
        report.count < 0 ? 0 : (report.count > kVrpnMaxAnalogChannels ? kVrpnMaxAnalogChannels : report.count);
    std::vector<std::uint8_t> frame = StartFrame(kVrpnAnalogReport, 4 + 8 * static_cast<std::size_t>(count));
    Put(frame, count);
    for (std::int32_t i = 0; i < count; ++i)
        Put(frame, report.channels[i]);
    return frame;
}

std::vector<std::uint8_t> EncodeVrpnButton(const VrpnButtonReport& report)
{
    std::vector<std::uint8_t> frame = StartFrame(kVrpnButtonReport, kButtonPayload);
    Put(frame, report.button);
    Put(frame, report.state);
    return frame;
}

bool DecodeVrpnSubscribe(const std::uint8_t* payload, std::size_t size, std::string& device)
{
    if (size == 0 || size > kVrpnMaxDeviceName)
        return false;
    device.assign(reinterpret_cast<const char*>(payload), size);
    return true;
}

bool DecodeVrpnTracker(const std::uint8_t* payload, std::size_t size, VrpnTrackerReport& report)
{
    if (size != kTrackerPayload)
        return false;
    report.sensor = Get<std::int32_t>(payload);
    for (int i = 0; i < 3; ++i)
        report.position[i] = Get<double>(payload + 4 + 8 * i);
    for (int i = 0; i < 4; ++i)
        report.rotation[i] = Get<double>(payload + 28 + 8 * i);
    return true;
}

bool DecodeVrpnAnalog(const std::uint8_t* payload, std::size_t size, VrpnAnalogReport& report)
{
    if (size < 4)
        return false;
    const std::int32_t count = Get<std::int32_t>(payload);
    if (count < 0 || count > kVrpnMaxAnalogChannels || size != 4 + 8 * static_cast<std::size_t>(count))
        return false;
    report.count = count;
    for (std::int32_t i = 0; i < count; ++i)
        report.channels[i] = Get<double>(payload + 4 + 8 * static_cast<std::size_t>(i));
    return true;
}

bool DecodeVrpnButton(const std::uint8_t* payload, std::size_t size, VrpnButtonReport& report)
{
    if (size != kButtonPayload)
        return false;
    report.button = Get<std::int32_t>(payload);
    report.state = Get<std::int32_t>(payload + 4);
    return true;
}

bool VrpnFrameReader::Append(const std::uint8_t* data, std::size_t size)
{
    if (m_Broken)
        return false;
    // Consumed bytes are dropped before the buffer grows, so it never holds more than a frame and
    // the last piece received.
    if (m_Offset > 0)
    {
        m_Pending.erase(m_Pending.begin(), m_Pending.begin() + static_cast<std::ptrdiff_t>(m_Offset));
        m_Offset = 0;
    }
    m_Pending.insert(m_Pending.end(), data, data + size);
    return true;
}

bool VrpnFrameReader::Next(std::vector<std::uint8_t>& body)
{
    if (m_Broken || m_Pending.size() - m_Offset < 4)
        return false;
    const std::uint32_t length = Get<std::uint32_t>(m_Pending.data() + m_Offset);
    if (length == 0 || length > kVrpnMaxFrameBody)
    {
        m_Broken = true;
        return false;
    }
    if (m_Pending.size() - m_Offset - 4 < length)
        return false;
    const std::uint8_t* start = m_Pending.data() + m_Offset + 4;
    body.assign(start, start + length);
    m_Offset += 4 + length;
    return true;
}

bool ParseVrpnDeviceName(const std::string& name, std::string& device, std::string& host, int& port)
{
    const std::size_t at = name.find('@');
    if (at == std::string::npos || at == 0 || at > kVrpnMaxDeviceName)
        return false;
    device = name.substr(0, at);
    std::string rest = name.substr(at + 1);
    for (const char* scheme : {"tcp://", "x-vrpn://"})
    {
        if (rest.rfind(scheme, 0) == 0)
            rest = rest.substr(std::strlen(scheme));
    }
    port = kVrpnDefaultPort;
    const std::size_t colon = rest.rfind(':');
    if (colon != std::string::npos)
    {
        const std::string portText = rest.substr(colon + 1);
        if (portText.empty() || portText.size() > 5)
            return false;
        int value = 0;
        for (char c : portText)
        {
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
        }
        if (value < 1 || value > 65535)
            return false;
        port = value;
        rest = rest.substr(0, colon);
    }
    host = rest;
    return !host.empty();
}
