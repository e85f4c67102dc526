// Capturing from fake Video4Linux2 cameras into webcam textures: opening with the size the driver
// settles on, the rate asked for, the buffers mapped by the driver's lengths, YUYV frames converted
// (checked against libyuv), RGB32 frames copied, and the refusals: a buffer index the driver should
// not give, a rate below one frame a second, frames shorter than the format.

#include <gtest/gtest.h>

#include <libyuv/convert_argb.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Linux/Webcam/Tests/WebCamTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Graphics/Textures/TextureFormat.h"
#include "Runtime/Graphics/Textures/TextureUpload.h"
#include "Tests/Support/RandomBytes.h"

namespace
{
class WebCamTextureTest : public WebCamTest
{
protected:
    void SetUp() override
    {
        WebCamTest::SetUp();
        m_Camera.nodes[0].card = "Front";
        m_Camera.nodes[0].bufferSlack = 4096;
    }
};

TEST_F(WebCamTextureTest, OpensWithTheSizeTheDriverSettlesOnAndMapsTheDriversBufferLengths)
{
    struct Case
    {
        int width, height;
        int dataWidth, dataHeight;
        int storedWidth, storedHeight;
    };
    const Case cases[] = {
        {1280, 720, 640, 480, 1280, 720}, // larger than the camera: adjusted down, read back
        {0, 100, 320, 240, 320, 240},     // no size asked for: the camera's own, written back
        {161, 120, 160, 120, 161, 120},   // an odd width rounded by the driver
    };
    for (const Case& c : cases)
    {
        // The fake camera keeps the size it was set to, as a real one does: each case starts anew.
        m_Camera.nodes[0].width = 320;
        m_Camera.nodes[0].height = 240;
        WebCamTexture* texture = MakeTexture("Front", c.width, c.height);
        ASSERT_NE(texture, nullptr);
        dynamic_array<WebCamDevice> devices;
        GetWebCamDevices(devices, true);
        texture->Play();
        ASSERT_TRUE(texture->isDeviceOpen) << c.width;
        EXPECT_TRUE(texture->IsPlaying());
        EXPECT_TRUE(texture->HasNewFrame());
        EXPECT_EQ(texture->GetDataWidth(), c.dataWidth);
        EXPECT_EQ(texture->GetDataHeight(), c.dataHeight);
        EXPECT_EQ(texture->requestedWidth, c.storedWidth);
        EXPECT_EQ(texture->requestedHeight, c.storedHeight);
        EXPECT_EQ(texture->device->bufferLength, static_cast<std::uint64_t>(c.dataWidth) * c.dataHeight * 2);
        EXPECT_EQ(texture->GetImageBufferSize(), static_cast<std::size_t>(c.dataWidth) * c.dataHeight * 4);
        ASSERT_EQ(texture->mappedBuffers.size(), 8u);
        for (std::size_t length : m_Camera.mappedLengths)
            EXPECT_EQ(length, texture->device->bufferLength + 4096) << "mapped by the driver's length";
        EXPECT_TRUE(m_Camera.streaming);
        texture->Stop();
        EXPECT_EQ(m_Camera.unmapped, 8);
        EXPECT_FALSE(m_Camera.streaming);
        EXPECT_FALSE(texture->isDeviceOpen);
        EXPECT_FALSE(texture->IsPlaying());
        EXPECT_EQ(texture->GetImageBuffer(), nullptr);
        texture->Stop();
        EXPECT_EQ(m_Camera.unmapped, 8) << "a second stop changes nothing";
        m_Camera.mappedLengths.clear();
        m_Camera.unmapped = 0;
    }
}

TEST_F(WebCamTextureTest, AsksForTheRateTruncatedAndRefusesARateBelowOne)
{
    struct Case
    {
        float fps;
        int setCalls;
        std::uint32_t denominator;
        bool warned;
    };
    const Case cases[] = {{29.97f, 1, 29, false}, {60.0f, 1, 60, false}, {0.5f, 0, 0, true}, {0.0f, 0, 0, false},
                          {-3.0f, 0, 0, false}};
    for (const Case& c : cases)
    {
        ReleaseWebCamDevices();
        dynamic_array<WebCamDevice> devices;
        GetWebCamDevices(devices, true);
        m_Camera.setParameterCalls = 0;
        m_Camera.timePerFrame = {0, 0};
        WebCamTexture* texture = MakeTexture("Front", 0, 0, c.fps);
        LogCapture log;
        texture->OpenDevice();
        EXPECT_TRUE(texture->isDeviceOpen) << c.fps;
        EXPECT_EQ(m_Camera.setParameterCalls, c.setCalls) << c.fps;
        if (c.setCalls != 0)
        {
            EXPECT_EQ(m_Camera.timePerFrame.numerator, 1u);
            EXPECT_EQ(m_Camera.timePerFrame.denominator, c.denominator) << c.fps;
        }
        const std::vector<std::string> messages = log.Messages();
        EXPECT_EQ(messages.size(), c.warned ? 1u : 0u) << c.fps;
        texture->Stop();
    }
}

TEST_F(WebCamTextureTest, AYUYVFrameIsConvertedFlippedAndUploadedAsLibyuvConvertsIt)
{
    WebCamTexture* texture = MakeTexture("Front", 64, 48);
    dynamic_array<WebCamDevice> devices;
    GetWebCamDevices(devices, true);
    texture->Play();
    ASSERT_TRUE(texture->IsPlaying());
    const std::vector<std::uint8_t> frame = RandomBytes(64 * 48 * 2, 7);
    ASSERT_TRUE(m_Camera.DeliverFrame(frame, 1));
    m_Device->uploads.clear();

    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_TRUE(texture->DidUpdateThisFrame());
    ASSERT_EQ(m_Device->uploads.size(), 1u);
    const RecordingGfxDevice::Upload& upload = m_Device->uploads[0];
    EXPECT_EQ(upload.width, 64);
    EXPECT_EQ(upload.height, 48);
    EXPECT_EQ(upload.format, GetDeviceTextureFormat(kTexFormatARGB32, 0));
    EXPECT_EQ(upload.texture, texture->GetTextureID());
    std::vector<std::uint8_t> theirs(64 * 48 * 4);
    ASSERT_EQ(libyuv::YUY2ToARGB(frame.data(), 64 * 2, theirs.data(), 64 * 4, 64, -48), 0);
    ASSERT_EQ(upload.bytes.size(), theirs.size());
    int largest = 0;
    for (std::size_t pixel = 0; pixel < theirs.size() / 4; ++pixel)
    {
        const std::uint8_t* ours = &upload.bytes[pixel * 4];
        const std::uint8_t* bgra = &theirs[pixel * 4];
        ASSERT_EQ(ours[0], 255);
        largest = std::max({largest, std::abs(ours[1] - bgra[2]), std::abs(ours[2] - bgra[1]),
                            std::abs(ours[3] - bgra[0])});
    }
    EXPECT_LE(largest, 3);

    // The next step finds no frame: nothing changes, nothing is reported, the flag goes down.
    LogCapture log;
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_FALSE(texture->DidUpdateThisFrame());
    EXPECT_EQ(m_Device->uploads.size(), 1u);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(m_Camera.queued, 9) << "eight queued at the start and the taken buffer given back";
}

TEST_F(WebCamTextureTest, OneFramePerStepOldestFirstAndFramesQueuedDuringAPauseComeFirst)
{
    WebCamTexture* texture = MakeTexture("Front", 4, 2);
    dynamic_array<WebCamDevice> devices;
    GetWebCamDevices(devices, true);
    texture->Play();
    const std::vector<std::uint8_t> grey(4 * 2 * 2, 128);
    std::vector<std::uint8_t> white(4 * 2 * 2, 128);
    for (std::size_t i = 0; i < white.size(); i += 2)
        white[i] = 235;
    texture->Pause();
    ASSERT_TRUE(m_Camera.DeliverFrame(grey, 1));
    ASSERT_TRUE(m_Camera.DeliverFrame(white, 2));
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_FALSE(texture->DidUpdateThisFrame()) << "no frame is taken while paused";
    texture->Play();
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_EQ(texture->GetImageBuffer()[1], 130) << "grey first: y = (298 x 112) >> 8";
    EXPECT_EQ(texture->lastSequence, 1u);
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_EQ(texture->GetImageBuffer()[1], 254) << "then white";
    EXPECT_EQ(texture->lastSequence, 2u);
    // A frame numbered below the last is given back untaken.
    ASSERT_TRUE(m_Camera.DeliverFrame(grey, 1));
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_FALSE(texture->DidUpdateThisFrame());
    EXPECT_EQ(texture->GetImageBuffer()[1], 254);
}

TEST_F(WebCamTextureTest, ABufferIndexOutsideTheMappedBuffersOrAShortFrameIsRefused)
{
    m_Camera.nodes[0].grantedBuffers = 4;
    WebCamTexture* texture = MakeTexture("Front", 4, 2);
    dynamic_array<WebCamDevice> devices;
    GetWebCamDevices(devices, true);
    LogCapture log;
    texture->Play();
    const std::string queryError = "Error querying buffer status: " + std::string(std::strerror(EINVAL));
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Got 4 buffers instead of expected 8, continuing...",
                                                        queryError, "Only able to queue 4 buffers, continuing..."}));
    ASSERT_TRUE(texture->IsPlaying());
    ASSERT_EQ(texture->mappedBuffers.size(), 4u);
    const std::vector<std::uint8_t> before(texture->GetImageBuffer(),
                                           texture->GetImageBuffer() + texture->GetImageBufferSize());

    for (int index : {4, 7, 1000})
    {
        LogCapture refused;
        m_Camera.forcedDequeueIndex = index;
        BaseVideoTexture::UpdateVideoTextures();
        EXPECT_FALSE(texture->DidUpdateThisFrame()) << index;
        EXPECT_EQ(refused.Messages(), (std::vector<std::string>{"Dequeued image buffer " + std::to_string(index) +
                                                                " is not one of the 4 mapped buffers"}));
    }
    ASSERT_TRUE(m_Camera.DeliverFrame(std::vector<std::uint8_t>(4 * 2 * 2 - 1, 200), 3));
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_FALSE(texture->DidUpdateThisFrame()) << "a frame short of the format is skipped";
    EXPECT_EQ(std::vector<std::uint8_t>(texture->GetImageBuffer(),
                                        texture->GetImageBuffer() + texture->GetImageBufferSize()),
              before);
}

TEST_F(WebCamTextureTest, ACameraWithoutYUYVFallsBackToRGB32AndItsFramesAreCopiedUnchanged)
{
    m_Camera.nodes[0].formats = {V4L2_PIX_FMT_RGB32};
    WebCamTexture* texture = MakeTexture("Front", 8, 4);
    dynamic_array<WebCamDevice> devices;
    GetWebCamDevices(devices, true);
    LogCapture log;
    texture->Play();
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"YUYV unavailable - falling back to RGB32"}));
    ASSERT_TRUE(texture->IsPlaying());
    EXPECT_EQ(texture->device->pixelFormat, static_cast<std::uint32_t>(V4L2_PIX_FMT_RGB32));
    EXPECT_EQ(texture->device->bufferLength, 8u * 4 * 4);
    const std::vector<std::uint8_t> frame = RandomBytes(8 * 4 * 4, 3);
    ASSERT_TRUE(m_Camera.DeliverFrame(frame, 1));
    texture->UpdateVideoFrame();
    EXPECT_EQ(std::vector<std::uint8_t>(texture->GetImageBuffer(), texture->GetImageBuffer() + frame.size()), frame);
}

TEST_F(WebCamTextureTest, FailuresToOpenLeaveTheTextureClosedWithTheirMessages)
{
    struct Case
    {
        const char* what;
        const char* deviceName;
        void (*configure)(FakeCameraNode&);
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"unknown name", "Back", [](FakeCameraNode&) {}, {}},
        {"node cannot be opened", "Front", [](FakeCameraNode& node) { node.openFails = true; }, {}},
        {"no buffers", "Front", [](FakeCameraNode& node) { node.requestBuffersFails = true; },
         {"Device doesn't support mmapped buffers"}},
        {"a driver size of nothing", "Front",
         [](FakeCameraNode& node)
         {
             node.maxWidth = 0;
             node.maxHeight = 0;
         },
         {"Video texture size 0 x 0 is not usable.", "No usable formats available!"}},
    };
    for (const Case& c : cases)
    {
        m_Camera.nodes[0] = FakeCameraNode();
        m_Camera.nodes[0].card = "Front";
        ReleaseWebCamDevices();
        dynamic_array<WebCamDevice> devices;
        GetWebCamDevices(devices, true);
        c.configure(m_Camera.nodes[0]);
        WebCamTexture* texture = MakeTexture(c.deviceName);
        LogCapture log;
        texture->Play();
        EXPECT_FALSE(texture->isDeviceOpen) << c.what;
        EXPECT_FALSE(texture->IsPlaying()) << c.what;
        EXPECT_EQ(log.Messages(), c.messages) << c.what;
        texture->Stop();
    }
}
} // namespace

namespace
{
TEST_F(WebCamTextureTest, DestroyingAPlayingTextureUnmapsClosesAndDeletesItsGPUTexture)
{
    WebCamTexture* texture = MakeTexture("Front", 4, 2);
    dynamic_array<WebCamDevice> devices;
    GetWebCamDevices(devices, true);
    texture->Play();
    ASSERT_TRUE(texture->IsPlaying());
    const TextureID id = texture->GetTextureID();
    EXPECT_EQ(BaseVideoTexture::GetVideoTextureCount(), 1u);
    m_Made.clear();
    DeleteObject(texture);
    EXPECT_EQ(BaseVideoTexture::GetVideoTextureCount(), 0u);
    EXPECT_EQ(m_Camera.unmapped, 8);
    EXPECT_EQ(m_Camera.openDescriptors, 0);
    EXPECT_NE(std::find(m_Device->deleted.begin(), m_Device->deleted.end(), id), m_Device->deleted.end());
}
} // namespace
