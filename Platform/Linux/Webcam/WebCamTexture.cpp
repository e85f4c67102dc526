#include "Platform/Linux/Webcam/WebCamTexture.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/mman.h>
#include <time.h>

#include "Platform/Linux/Webcam/V4L2DeviceOps.h"
#include "Platform/Linux/Webcam/WebCamDevices.h"
#include "Runtime/BaseClasses/ModuleClassRegistration.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

TypeInfo WebCamTexture::s_TypeInfo;

namespace
{
constexpr int kRequestedBufferCount = 8;
constexpr int kBusyRetries = 1000;

template <class Record>
Record Zeroed()
{
    Record record;
    std::memset(&record, 0, sizeof(record));
    return record;
}

v4l2_buffer MappedBufferRecord(std::uint32_t index)
{
    v4l2_buffer buffer = Zeroed<v4l2_buffer>();
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.index = index;
    return buffer;
}

int Ioctl(int fd, unsigned long request, void* argument)
{
    return GetV4L2DeviceOps().ioctl(fd, request, argument);
}

bool ReadCaptureFormat(int fd, v4l2_format& format)
{
    format = Zeroed<v4l2_format>();
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    return Ioctl(fd, VIDIOC_G_FMT, &format) == 0;
}

// Tries and then sets pix; on success pix holds what the driver settled on. A driver that answers
// with another pixel format than the one asked for has refused that format.
bool TrySetCaptureFormat(int fd, v4l2_pix_format& pix)
{
    v4l2_format format = Zeroed<v4l2_format>();
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix = pix;
    if (Ioctl(fd, VIDIOC_TRY_FMT, &format) != 0)
        return false;
    for (int attempt = 0; attempt < kBusyRetries; ++attempt)
    {
        if (Ioctl(fd, VIDIOC_S_FMT, &format) == 0)
        {
            if (format.fmt.pix.pixelformat != pix.pixelformat)
                return false;
            pix = format.fmt.pix;
            return true;
        }
        if (errno != EBUSY)
            return false;
        const timespec pause = {0, 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return false;
}

// Bytes of one frame: 2 per pixel for YUYV, 4 for RGB32.
std::uint64_t FrameBytes(int width, int height, std::uint32_t pixelFormat)
{
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) *
           (pixelFormat == V4L2_PIX_FMT_YUYV ? 2u : 4u);
}
} // namespace

void WebCamTexture::RegisterClass()
{
    RegisterModuleObjectClass<WebCamTexture>(&s_TypeInfo, "WebCamTexture", 158);
}

V4L2DeviceHandle::~V4L2DeviceHandle()
{
    if (fd >= 0)
        GetV4L2DeviceOps().close(fd);
}

WebCamTexture::WebCamTexture(MemLabelIdentifier label) : WebCamTextureBase(label) {}

WebCamTexture::~WebCamTexture()
{
    UnmapBuffers(false);
    ReleaseDevice();
}

void WebCamTexture::ReleaseDevice()
{
    if (device != nullptr)
        MOXEL_DELETE(device, kMemWebCam);
    device = nullptr;
}

void WebCamTexture::UnmapBuffers(bool reportFailures)
{
    for (std::size_t i = 0; i < mappedBuffers.size(); ++i)
    {
        if (GetV4L2DeviceOps().munmap(mappedBuffers[i], mappedLengths[i]) != 0 && reportFailures)
            ErrorString("Error releasing mapped webcam buffers");
    }
    mappedBuffers.clear();
    mappedLengths.clear();
}

void WebCamTexture::RequestFrameRate()
{
    if (!(requestedFPS > 0.0f))
        return;
    // A time per frame of 1 / 0 second is no rate: below one frame a second nothing is asked for.
    if (requestedFPS < 1.0f)
    {
        WarningString(FormatString("Frame rate %g is below 1; the camera keeps its rate", requestedFPS).c_str());
        return;
    }
    v4l2_streamparm parameters = Zeroed<v4l2_streamparm>();
    parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Ioctl(device->fd, VIDIOC_G_PARM, &parameters) != 0)
        return;
    parameters.parm.capture.timeperframe.numerator = 1;
    parameters.parm.capture.timeperframe.denominator =
        requestedFPS >= 4294967295.0f ? 0xffffffffu : static_cast<std::uint32_t>(requestedFPS);
    // The driver may refuse or adjust the rate; capture goes on either way.
    Ioctl(device->fd, VIDIOC_S_PARM, &parameters);
}

bool WebCamTexture::NegotiateFormat()
{
    const int fd = device->fd;
    v4l2_format current;
    bool resolved = ReadCaptureFormat(fd, current);
    if (resolved)
    {
        v4l2_pix_format pix = current.fmt.pix;
        if (requestedWidth != 0 && requestedHeight != 0)
        {
            pix.width = static_cast<std::uint32_t>(requestedWidth);
            pix.height = static_cast<std::uint32_t>(requestedHeight);
        }
        else
        {
            requestedWidth = static_cast<std::int32_t>(pix.width);
            requestedHeight = static_cast<std::int32_t>(pix.height);
        }
        resolved = TrySetCaptureFormat(fd, pix);
    }
    if (!resolved)
    {
        ErrorString(FormatString("Unable to set resolution %d x %d for %s", requestedWidth, requestedHeight,
                                 deviceName.c_str())
                        .c_str());
        GetV4L2DeviceOps().close(fd);
        device->fd = -1;
        return false;
    }

    std::uint32_t pixelFormat = V4L2_PIX_FMT_YUYV;
    v4l2_format format;
    bool formatSet = ReadCaptureFormat(fd, format);
    if (formatSet)
    {
        format.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
        formatSet = TrySetCaptureFormat(fd, format.fmt.pix);
    }
    if (!formatSet)
    {
        WarningString("YUYV unavailable - falling back to RGB32");
        pixelFormat = V4L2_PIX_FMT_RGB32;
        formatSet = ReadCaptureFormat(fd, format);
        if (formatSet)
        {
            format.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB32;
            formatSet = TrySetCaptureFormat(fd, format.fmt.pix);
        }
    }
    if (formatSet)
    {
        // The frame buffer follows the size the driver settled on, not the one asked for.
        InitVideoMemory(static_cast<int>(format.fmt.pix.width), static_cast<int>(format.fmt.pix.height));
        formatSet = GetImageBuffer() != nullptr;
    }
    if (!formatSet)
    {
        ErrorString("No usable formats available!");
        return false;
    }
    device->pixelFormat = pixelFormat;
    device->bufferLength = FrameBytes(GetDataWidth(), GetDataHeight(), pixelFormat);
    return true;
}

bool WebCamTexture::RequestBuffers()
{
    v4l2_requestbuffers request = Zeroed<v4l2_requestbuffers>();
    request.count = kRequestedBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (Ioctl(device->fd, VIDIOC_REQBUFS, &request) != 0)
    {
        ErrorString("Device doesn't support mmapped buffers");
        return false;
    }
    if (request.count != static_cast<std::uint32_t>(kRequestedBufferCount))
        WarningString(FormatString("Got %d buffers instead of expected %d, continuing...",
                                   static_cast<int>(request.count), kRequestedBufferCount)
                          .c_str());
    return true;
}

void WebCamTexture::OpenDevice()
{
    isDeviceOpen = false;
    lastSequence = 0;
    const core::string path = FindWebCamDevicePath(deviceName);
    if (path.empty())
        return;
    ReleaseDevice();
    device = MOXEL_NEW(V4L2DeviceHandle, kMemWebCam);
    device->fd = GetV4L2DeviceOps().open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (device->fd < 0)
        return;
    RequestFrameRate();
    if (!NegotiateFormat() || !RequestBuffers())
        return;
    isDeviceOpen = true;
}

void WebCamTexture::StartCapture()
{
    if (mappedBuffers.empty())
    {
        int queued = 0;
        for (; queued < kRequestedBufferCount; ++queued)
        {
            v4l2_buffer buffer = MappedBufferRecord(static_cast<std::uint32_t>(queued));
            if (Ioctl(device->fd, VIDIOC_QUERYBUF, &buffer) != 0)
            {
                ErrorString(FormatString("Error querying buffer status: %s", std::strerror(errno)).c_str());
                break;
            }
            // Mapped by the length the driver gives the buffer, which may exceed one frame.
            void* address = GetV4L2DeviceOps().mmap(buffer.length, device->fd, buffer.m.offset);
            if (address == MAP_FAILED)
            {
                ErrorString(FormatString("Error mapping buffer (%lu): %s", static_cast<unsigned long>(buffer.length),
                                         std::strerror(errno))
                                .c_str());
                break;
            }
            if (address == nullptr)
                break;
            buffer.m.userptr = reinterpret_cast<unsigned long>(address);
            if (Ioctl(device->fd, VIDIOC_QBUF, &buffer) != 0)
            {
                GetV4L2DeviceOps().munmap(address, buffer.length);
                break;
            }
            mappedBuffers.push_back(address);
            mappedLengths.push_back(buffer.length);
        }
        if (queued == 0)
        {
            ErrorString("Unable to queue capture buffers!");
            return;
        }
        if (queued < kRequestedBufferCount)
            WarningString(FormatString("Only able to queue %d buffers, continuing...", queued).c_str());
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Ioctl(device->fd, VIDIOC_STREAMON, &type) == 0)
        m_IsPlaying = true;
    else
        ErrorString(FormatString("Error opening video stream: %s", std::strerror(errno)).c_str());
}

void WebCamTexture::Play()
{
    if (!isDeviceOpen)
        OpenDevice();
    if (!isDeviceOpen)
        return;
    StartCapture();
}

void WebCamTexture::Pause()
{
    m_IsPlaying = false;
}

void WebCamTexture::Stop()
{
    if (device != nullptr)
    {
        UnmapBuffers(true);
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (device->fd >= 0)
        {
            Ioctl(device->fd, VIDIOC_STREAMOFF, &type);
            GetV4L2DeviceOps().close(device->fd);
        }
        device->fd = -1;
        isDeviceOpen = false;
        lastSequence = 0;
        ReleaseVideoMemory();
    }
    m_IsPlaying = false;
}

void WebCamTexture::TakeFrame(const void* frame, std::size_t bytesUsed)
{
    // A frame shorter than the negotiated size would be read past its end: it is skipped.
    if (bytesUsed < device->bufferLength)
        return;
    if (device->pixelFormat == V4L2_PIX_FMT_YUYV)
        ConvertYUYVToImageBuffer(static_cast<const std::uint8_t*>(frame));
    else
        std::memcpy(GetImageBuffer(), frame, device->bufferLength);
    UploadTextureData();
}

void WebCamTexture::UpdateVideoFrame()
{
    if (!isDeviceOpen || device == nullptr)
        return;
    v4l2_buffer buffer = MappedBufferRecord(0);
    if (Ioctl(device->fd, VIDIOC_DQBUF, &buffer) != 0)
    {
        if (errno != EAGAIN)
            ErrorString(FormatString("Error dequeuing image buffer: %s", std::strerror(errno)).c_str());
        return;
    }
    if (buffer.index >= mappedBuffers.size())
    {
        ErrorString(FormatString("Dequeued image buffer %u is not one of the %u mapped buffers", buffer.index,
                                 static_cast<unsigned>(mappedBuffers.size()))
                        .c_str());
        return;
    }
    void* address = mappedBuffers[buffer.index];
    const std::size_t mappedLength = mappedLengths[buffer.index];
    if (buffer.sequence >= lastSequence)
    {
        lastSequence = buffer.sequence;
        TakeFrame(address, std::min<std::size_t>(buffer.bytesused, mappedLength));
    }
    buffer.m.userptr = reinterpret_cast<unsigned long>(address);
    buffer.length = static_cast<std::uint32_t>(mappedLength);
    Ioctl(device->fd, VIDIOC_QBUF, &buffer);
}
