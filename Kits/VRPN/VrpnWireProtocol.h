#pragma once
// The wire protocol between our VRPN remotes and a server, a small protocol of our own over one TCP
// stream per remote (the library this layer stands in for is not available here, and nothing of
// its protocol is reproduced). Every integer and double is little-endian.
//
// A remote names its device as "Device@host[:port]" (an optional "tcp://" or "x-vrpn://" before
// the host is skipped; the port defaults to 3883). It connects to host:port and sends one frame,
// the subscription; the server then sends report frames of that device only.
//
// Frame:   u32 body length (1 to kVrpnMaxFrameBody) | body
// Body:    u8 kind | payload, where the payload of each kind is exactly:
//   kVrpnSubscribe (client -> server)   the device name, 1 to kVrpnMaxDeviceName bytes
//   kVrpnTrackerReport                  i32 sensor, f64 x, y, z, f64 qx, qy, qz, qw   (68 bytes)
//   kVrpnAnalogReport                   i32 count (0 to kVrpnMaxAnalogChannels), count x f64
//   kVrpnButtonReport                   i32 button, i32 state (0 released, otherwise pressed)
//
// A receiver drops the connection on a frame whose length is out of range; a complete frame whose
// payload does not have its kind's exact size, or of an unknown kind, is skipped.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::uint32_t kVrpnMaxFrameBody = 4096;
constexpr std::size_t kVrpnMaxDeviceName = 255;
constexpr int kVrpnMaxAnalogChannels = 128;
constexpr int kVrpnDefaultPort = 3883;

enum VrpnFrameKind : std::uint8_t
{
    kVrpnSubscribe = 1,
    kVrpnTrackerReport = 2,
    kVrpnAnalogReport = 3,
    kVrpnButtonReport = 4,
};

struct VrpnTrackerReport
{
    std::int32_t sensor = 0;
    double position[3] = {0, 0, 0};
    double rotation[4] = {0, 0, 0, 1};
};

struct VrpnAnalogReport
{
    std::int32_t count = 0;
    double channels[kVrpnMaxAnalogChannels] = {};
};

struct VrpnButtonReport
{
    std::int32_t button = 0;
    std::int32_t state = 0;
};

// A whole frame (length word included) ready to send.
std::vector<std::uint8_t> EncodeVrpnSubscribe(const std::string& device);
std::vector<std::uint8_t> EncodeVrpnTracker(const VrpnTrackerReport& report);
std::vector<std::uint8_t> EncodeVrpnAnalog(const VrpnAnalogReport& report);
std::vector<std::uint8_t> EncodeVrpnButton(const VrpnButtonReport& report);

// Reading the payload of a body of the kind: false when the payload's size is not the kind's.
bool DecodeVrpnSubscribe(const std::uint8_t* payload, std::size_t size, std::string& device);
bool DecodeVrpnTracker(const std::uint8_t* payload, std::size_t size, VrpnTrackerReport& report);
bool DecodeVrpnAnalog(const std::uint8_t* payload, std::size_t size, VrpnAnalogReport& report);
bool DecodeVrpnButton(const std::uint8_t* payload, std::size_t size, VrpnButtonReport& report);

// Collects frames from a byte stream that arrives in pieces.
class VrpnFrameReader
{
public:
    // Appends received bytes; false once a frame length is out of range (the stream is unusable).
    bool Append(const std::uint8_t* data, std::size_t size);
    // Takes the next complete body, if any.
    bool Next(std::vector<std::uint8_t>& body);

private:
    std::vector<std::uint8_t> m_Pending;
    std::size_t m_Offset = 0;
    bool m_Broken = false;
};

// Splits "Device@host[:port]" (see above) into its parts; false when a part is missing or the port
// is not a number from 1 to 65535.
bool ParseVrpnDeviceName(const std::string& name, std::string& device, std::string& host, int& port);
