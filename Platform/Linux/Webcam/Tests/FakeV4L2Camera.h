#pragma once
// Test helper: Video4Linux2 cameras that exist only in memory, served through the webcam code's
// device-operations table while the helper lives (one at a time). Each node has a card name,
// capabilities, the pixel formats it takes, the largest size it gives (larger requests are
// adjusted down, as drivers do), the number of buffers it grants and failures to inject. Buffers
// are plain memory "mapped" by offset; the test delivers frames into the next queued buffer and
// the code dequeues them.

#include <linux/videodev2.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "Platform/Linux/Webcam/V4L2DeviceOps.h"

struct FakeCameraNode
{
    std::string card = "Fake Camera";
    std::uint32_t capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    std::vector<std::uint32_t> formats = {V4L2_PIX_FMT_YUYV};
    std::uint32_t width = 320;
    std::uint32_t height = 240;
    std::uint32_t maxWidth = 640;
    std::uint32_t maxHeight = 480;
    std::uint32_t grantedBuffers = 8;
    // Bytes a buffer has beyond one frame (drivers round buffers up to pages).
    std::uint32_t bufferSlack = 0;
    bool openFails = false;
    bool queryCapFails = false;
    bool requestBuffersFails = false;
};

class FakeV4L2Camera
{
public:
    FakeV4L2Camera();
    ~FakeV4L2Camera();
    FakeV4L2Camera(const FakeV4L2Camera&) = delete;
    FakeV4L2Camera& operator=(const FakeV4L2Camera&) = delete;

    // Nodes by their index in "/dev/video%d".
    std::map<int, FakeCameraNode> nodes;

    // Copies bytes into the oldest queued buffer and makes it ready to dequeue with that sequence
    // number and bytesused; false when no buffer is queued.
    bool DeliverFrame(const std::vector<std::uint8_t>& bytes, std::uint32_t sequence);
    // The next dequeue reports this buffer index (once), whatever is ready.
    int forcedDequeueIndex = -1;

    // What the code did.
    int openDescriptors = 0;
    int setParameterCalls = 0;
    v4l2_fract timePerFrame = {0, 0};
    bool streaming = false;
    std::vector<std::size_t> mappedLengths;
    int unmapped = 0;
    int queued = 0;

private:
    static FakeV4L2Camera* s_Current;
    static const V4L2DeviceOps kOps;

    struct Buffer
    {
        std::vector<std::uint8_t> bytes;
        bool queued = false;
    };
    struct Ready
    {
        std::uint32_t index;
        std::uint32_t bytesUsed;
        std::uint32_t sequence;
    };

    int Ioctl(int fd, unsigned long request, void* argument);
    void Adjust(const FakeCameraNode& node, v4l2_pix_format& pix) const;
    int Fail(int error);

    std::map<int, int> m_OpenNodes; // descriptor -> node index
    int m_NextDescriptor = 100;
    std::vector<Buffer> m_Buffers;
    std::deque<Ready> m_Ready;
};
