#pragma once
// WebCamTexture (ClassID 158): the video texture whose frames come from a Video4Linux2 camera. The
// camera is chosen by its listed name (WebCamDevices.h), opened non-blocking, asked for the
// requested size and rate, negotiated to YUYV (else RGB32) and captured through eight
// memory-mapped streaming buffers; each player-loop step takes at most one frame into the frame
// buffer. The frame buffer follows the size the driver settles on, which may differ from the one
// asked for. Main thread only; never blocks on the camera.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Video/Movie/BaseVideoTexture.h"

// The open camera of one texture; closes its descriptor when it goes.
class V4L2DeviceHandle
{
public:
    V4L2DeviceHandle() = default;
    virtual ~V4L2DeviceHandle();
    V4L2DeviceHandle(const V4L2DeviceHandle&) = delete;
    V4L2DeviceHandle& operator=(const V4L2DeviceHandle&) = delete;

    // -1 while closed.
    std::int32_t fd = -1;
    // V4L2_PIX_FMT_YUYV or V4L2_PIX_FMT_RGB32.
    std::uint32_t pixelFormat = 0x56595559;
    // Bytes of one frame at the negotiated size and format.
    std::uint64_t bufferLength = 0;
};

// The requested values scripts set; a new texture has them zero and empty.
class WebCamTextureBase : public BaseVideoTexture
{
public:
    explicit WebCamTextureBase(MemLabelIdentifier label) : BaseVideoTexture(label) {}

    virtual bool HasNewFrame() const = 0;

    std::int32_t requestedWidth = 0;
    std::int32_t requestedHeight = 0;
    // Not above 0 keeps the camera's rate.
    float requestedFPS = 0.0f;
    core::string deviceName{kMemString};
};

class WebCamTexture : public WebCamTextureBase
{
    MOXEL_DECLARE_OBJECT_CLASS(WebCamTexture, WebCamTextureBase)

    explicit WebCamTexture(MemLabelIdentifier label);
    ~WebCamTexture() override;

    void UpdateVideoFrame() override;
    // Opens the camera when it is not open, then starts capture.
    void Play() override;
    // Clears the playing flag only: the camera keeps queueing frames.
    void Pause() override;
    // Unmaps the buffers and closes the camera; the handle object stays.
    void Stop() override;
    bool HasNewFrame() const override { return isDeviceOpen; }

    void OpenDevice();
    void StartCapture();
    // Deletes the device handle (which closes the camera), when there is one.
    void ReleaseDevice();

    bool isDeviceOpen = false;
    V4L2DeviceHandle* device = nullptr;
    // Position = V4L2 buffer index.
    dynamic_array<void*> mappedBuffers{kMemWebCam};
    // The length the driver gave each mapping.
    dynamic_array<std::size_t> mappedLengths = dynamic_array<std::size_t>(kMemWebCam);
    std::uint32_t lastSequence = 0;

private:
    void UnmapBuffers(bool reportFailures);
    bool NegotiateFormat();
    bool RequestBuffers();
    void RequestFrameRate();
    void TakeFrame(const void* frame, std::size_t bytesUsed);
};
