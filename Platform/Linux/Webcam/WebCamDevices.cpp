#include "Platform/Linux/Webcam/WebCamDevices.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <map>

#include "Platform/Linux/Webcam/V4L2DeviceOps.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// strcmp compares the bytes as unsigned char: "/dev/video10" sorts before "/dev/video2".
struct PathLess
{
    bool operator()(const core::string& a, const core::string& b) const
    {
        return std::strcmp(a.c_str(), b.c_str()) < 0;
    }
};

using WebCamDeviceTable =
    std::map<core::string, core::string, PathLess, stl_allocator<std::pair<const core::string, core::string>, kMemWebCam>>;

WebCamDeviceTable& GetWebCamDeviceTable()
{
    static WebCamDeviceTable s_Table;
    return s_Table;
}

constexpr std::uint32_t kCaptureAndStreaming = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;

// The card name up to its terminating NUL, or the whole field when a driver fills it.
core::string CardName(const v4l2_capability& capability)
{
    const char* card = reinterpret_cast<const char*>(capability.card);
    return core::string(card, strnlen(card, sizeof(capability.card)), kMemWebCam);
}

// Probes one node: false when it does not exist, which ends the enumeration.
bool ProbeDevice(int index)
{
    const V4L2DeviceOps& ops = GetV4L2DeviceOps();
    const core::string path = FormatString("/dev/video%d", index);
    if (!ops.exists(path.c_str()))
        return false;
    const int fd = ops.open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;
    v4l2_capability capability;
    std::memset(&capability, 0, sizeof(capability));
    if (ops.ioctl(fd, VIDIOC_QUERYCAP, &capability) < 0)
    {
        WarningString(FormatString("Error querying %s: %s", path.c_str(), std::strerror(errno)).c_str());
        ops.close(fd);
        return true;
    }
    ops.close(fd);
    if ((capability.capabilities & kCaptureAndStreaming) != kCaptureAndStreaming)
        return true;
    const core::string card = CardName(capability);
    LogString(FormatString("Camera %d: %s (%s)", index, card.c_str(), path.c_str()).c_str());
    GetWebCamDeviceTable()[path] = card;
    return true;
}

// The listed name of every table entry, in path order, beside its path.
template <class Visit>
void VisitListedNames(Visit visit)
{
    dynamic_array<core::string> listed(kMemWebCam);
    for (const auto& [path, card] : GetWebCamDeviceTable())
    {
        core::string name = card;
        int counter = 0;
        // The suffixes accumulate: the third "Cam" is "Cam 1 2".
        while (std::find(listed.begin(), listed.end(), name) != listed.end())
            name += FormatString(" %d", ++counter);
        listed.push_back(name);
        if (visit(path, name))
            return;
    }
}
} // namespace

void EnumerateWebCamDevices()
{
    for (int index = 0; index < 0x7fffffff && ProbeDevice(index); ++index)
    {
    }
}

void GetWebCamDevices(dynamic_array<WebCamDevice>& devices, bool forceRefresh)
{
    if (forceRefresh || GetWebCamDeviceTable().empty())
        EnumerateWebCamDevices();
    devices.clear();
    VisitListedNames(
        [&devices](const core::string&, const core::string& name)
        {
            devices.push_back(WebCamDevice{name, 1});
            return false;
        });
}

core::string FindWebCamDevicePath(const core::string& name)
{
    core::string found(kMemWebCam);
    VisitListedNames(
        [&](const core::string& path, const core::string& listedName)
        {
            if (listedName == name)
                found = path;
            return listedName == name;
        });
    return found;
}

void ReleaseWebCamDevices()
{
    GetWebCamDeviceTable().clear();
}
