#include "Platform/Linux/Webcam/Tests/FakeV4L2Camera.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>

namespace
{
constexpr std::uint32_t kPage = 4096;

std::uint32_t BytesPerPixel(std::uint32_t format)
{
    return format == V4L2_PIX_FMT_YUYV ? 2 : 4;
}

bool NodeIndexOfPath(const char* path, int& index)
{
    return std::sscanf(path, "/dev/video%d", &index) == 1;
}
} // namespace

FakeV4L2Camera* FakeV4L2Camera::s_Current = nullptr;

const V4L2DeviceOps FakeV4L2Camera::kOps = {
    [](const char* path)
    {
        int index = 0;
        return NodeIndexOfPath(path, index) && s_Current->nodes.count(index) != 0;
    },
    [](const char* path, int)
    {
        int index = 0;
        if (!NodeIndexOfPath(path, index) || s_Current->nodes.count(index) == 0 || s_Current->nodes[index].openFails)
            return s_Current->Fail(ENOENT);
        const int fd = s_Current->m_NextDescriptor++;
        s_Current->m_OpenNodes[fd] = index;
        ++s_Current->openDescriptors;
        return fd;
    },
    [](int fd)
    {
        if (s_Current->m_OpenNodes.erase(fd) == 0)
            return s_Current->Fail(EBADF);
        --s_Current->openDescriptors;
        return 0;
    },
    [](int fd, unsigned long request, void* argument) { return s_Current->Ioctl(fd, request, argument); },
    [](std::size_t length, int, off_t offset) -> void*
    {
        const std::size_t index = static_cast<std::size_t>(offset) / kPage;
        if (index >= s_Current->m_Buffers.size() || length > s_Current->m_Buffers[index].bytes.size())
        {
            errno = EINVAL;
            return MAP_FAILED;
        }
        s_Current->mappedLengths.push_back(length);
        return s_Current->m_Buffers[index].bytes.data();
    },
    [](void*, std::size_t)
    {
        ++s_Current->unmapped;
        return 0;
    },
};

FakeV4L2Camera::FakeV4L2Camera()
{
    s_Current = this;
    SetV4L2DeviceOps(&kOps);
}

FakeV4L2Camera::~FakeV4L2Camera()
{
    SetV4L2DeviceOps(nullptr);
    s_Current = nullptr;
}

int FakeV4L2Camera::Fail(int error)
{
    errno = error;
    return -1;
}

void FakeV4L2Camera::Adjust(const FakeCameraNode& node, v4l2_pix_format& pix) const
{
    if (std::find(node.formats.begin(), node.formats.end(), pix.pixelformat) == node.formats.end())
        pix.pixelformat = node.formats.front();
    pix.width = std::min(pix.width, node.maxWidth) & ~1u;
    pix.height = std::min(pix.height, node.maxHeight);
    pix.bytesperline = pix.width * BytesPerPixel(pix.pixelformat);
    pix.sizeimage = pix.bytesperline * pix.height;
}

bool FakeV4L2Camera::DeliverFrame(const std::vector<std::uint8_t>& bytes, std::uint32_t sequence)
{
    for (std::uint32_t i = 0; i < m_Buffers.size(); ++i)
    {
        Buffer& buffer = m_Buffers[i];
        if (!buffer.queued)
            continue;
        std::memcpy(buffer.bytes.data(), bytes.data(), std::min(bytes.size(), buffer.bytes.size()));
        buffer.queued = false;
        m_Ready.push_back(Ready{i, static_cast<std::uint32_t>(bytes.size()), sequence});
        return true;
    }
    return false;
}

int FakeV4L2Camera::Ioctl(int fd, unsigned long request, void* argument)
{
    auto open = m_OpenNodes.find(fd);
    if (open == m_OpenNodes.end())
        return Fail(EBADF);
    FakeCameraNode& node = nodes[open->second];
    switch (request)
    {
    case VIDIOC_QUERYCAP:
    {
        if (node.queryCapFails)
            return Fail(EIO);
        auto* capability = static_cast<v4l2_capability*>(argument);
        std::strncpy(reinterpret_cast<char*>(capability->card), node.card.c_str(), sizeof(capability->card));
        capability->capabilities = node.capabilities;
        return 0;
    }
    case VIDIOC_G_PARM:
        static_cast<v4l2_streamparm*>(argument)->parm.capture.timeperframe = {1, 30};
        return 0;
    case VIDIOC_S_PARM:
        ++setParameterCalls;
        timePerFrame = static_cast<v4l2_streamparm*>(argument)->parm.capture.timeperframe;
        return 0;
    case VIDIOC_G_FMT:
    {
        auto* format = static_cast<v4l2_format*>(argument);
        format->fmt.pix.width = node.width;
        format->fmt.pix.height = node.height;
        format->fmt.pix.pixelformat = node.formats.front();
        Adjust(node, format->fmt.pix);
        return 0;
    }
    case VIDIOC_TRY_FMT:
        Adjust(node, static_cast<v4l2_format*>(argument)->fmt.pix);
        return 0;
    case VIDIOC_S_FMT:
    {
        v4l2_pix_format& pix = static_cast<v4l2_format*>(argument)->fmt.pix;
        Adjust(node, pix);
        node.width = pix.width;
        node.height = pix.height;
        std::iter_swap(node.formats.begin(), std::find(node.formats.begin(), node.formats.end(), pix.pixelformat));
        return 0;
    }
    case VIDIOC_REQBUFS:
    {
        if (node.requestBuffersFails)
            return Fail(EINVAL);
        auto* request = static_cast<v4l2_requestbuffers*>(argument);
        request->count = node.grantedBuffers;
        const std::uint32_t frame = node.width * node.height * BytesPerPixel(node.formats.front());
        m_Buffers.assign(node.grantedBuffers, Buffer{std::vector<std::uint8_t>(frame + node.bufferSlack), false});
        return 0;
    }
    case VIDIOC_QUERYBUF:
    {
        auto* buffer = static_cast<v4l2_buffer*>(argument);
        if (buffer->index >= m_Buffers.size())
            return Fail(EINVAL);
        buffer->length = static_cast<std::uint32_t>(m_Buffers[buffer->index].bytes.size());
        buffer->m.offset = buffer->index * kPage;
        return 0;
    }
    case VIDIOC_QBUF:
    {
        auto* buffer = static_cast<v4l2_buffer*>(argument);
        if (buffer->index >= m_Buffers.size())
            return Fail(EINVAL);
        m_Buffers[buffer->index].queued = true;
        ++queued;
        return 0;
    }
    case VIDIOC_DQBUF:
    {
        auto* buffer = static_cast<v4l2_buffer*>(argument);
        if (forcedDequeueIndex >= 0)
        {
            buffer->index = static_cast<std::uint32_t>(forcedDequeueIndex);
            forcedDequeueIndex = -1;
            return 0;
        }
        if (m_Ready.empty())
            return Fail(EAGAIN);
        const Ready ready = m_Ready.front();
        m_Ready.pop_front();
        buffer->index = ready.index;
        buffer->bytesused = ready.bytesUsed;
        buffer->sequence = ready.sequence;
        return 0;
    }
    case VIDIOC_STREAMON:
        streaming = true;
        return 0;
    case VIDIOC_STREAMOFF:
        streaming = false;
        return 0;
    default:
        return Fail(ENOTTY);
    }
}
