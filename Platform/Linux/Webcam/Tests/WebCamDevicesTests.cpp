// Listing the cameras over fake Video4Linux2 nodes: which nodes count, their order, the names that
// tell cameras with the same card name apart and the messages of the probe.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Linux/Webcam/Tests/FakeV4L2Camera.h"
#include "Platform/Linux/Webcam/WebCamDevices.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class WebCamDevicesTest : public testing::Test
{
protected:
    void TearDown() override { ReleaseWebCamDevices(); }

    std::vector<std::string> ListedNames(bool forceRefresh = true)
    {
        dynamic_array<WebCamDevice> devices;
        GetWebCamDevices(devices, forceRefresh);
        std::vector<std::string> names;
        for (const WebCamDevice& device : devices)
        {
            EXPECT_EQ(device.flags, 1);
            names.push_back(device.name.c_str());
        }
        return names;
    }

    FakeV4L2Camera m_Camera;
};

TEST_F(WebCamDevicesTest, ListsCaptureNodesInPathOrderUpToTheFirstMissingNode)
{
    struct Case
    {
        const char* what;
        std::vector<int> indices;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"no node 0: nothing is found", {1, 2}, {}},
        {"a gap ends the probe", {0, 1, 3}, {"cam0", "cam1"}},
        {"byte order of the paths", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {"cam0", "cam1", "cam10", "cam2", "cam3", "cam4", "cam5", "cam6", "cam7", "cam8", "cam9"}},
    };
    for (const Case& c : cases)
    {
        ReleaseWebCamDevices();
        m_Camera.nodes.clear();
        for (int index : c.indices)
            m_Camera.nodes[index].card = "cam" + std::to_string(index);
        EXPECT_EQ(ListedNames(), c.expected) << c.what;
    }
    EXPECT_EQ(m_Camera.openDescriptors, 0) << "every probed node is closed again";
}

TEST_F(WebCamDevicesTest, CamerasSharingACardNameGetAccumulatingSuffixesAndOpenByThem)
{
    for (int index : {0, 1, 2})
        m_Camera.nodes[index].card = "Cam";
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Cam", "Cam 1", "Cam 1 2"}));
    EXPECT_EQ(std::string(FindWebCamDevicePath("Cam").c_str()), "/dev/video0");
    EXPECT_EQ(std::string(FindWebCamDevicePath("Cam 1").c_str()), "/dev/video1");
    EXPECT_EQ(std::string(FindWebCamDevicePath("Cam 1 2").c_str()), "/dev/video2");
    EXPECT_TRUE(FindWebCamDevicePath("Cam 2").empty());
}

TEST_F(WebCamDevicesTest, SkipsNodesThatCannotCaptureOrAnswerAndReportsEachCameraOnEveryListing)
{
    m_Camera.nodes[0].card = "Capture";
    m_Camera.nodes[1].card = "Output only";
    m_Camera.nodes[1].capabilities = V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING;
    m_Camera.nodes[2].card = "No streaming";
    m_Camera.nodes[2].capabilities = V4L2_CAP_VIDEO_CAPTURE;
    m_Camera.nodes[3].queryCapFails = true;
    m_Camera.nodes[4].openFails = true;
    m_Camera.nodes[5].card = "Last";
    LogCapture log;
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Capture", "Last"}));
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Capture", "Last"}));
    const std::vector<std::string> messages = log.Messages();
    const std::string queryError = "Error querying /dev/video3: " + std::string(std::strerror(EIO));
    EXPECT_EQ(messages, (std::vector<std::string>{"Camera 0: Capture (/dev/video0)", queryError,
                                                  "Camera 5: Last (/dev/video5)", "Camera 0: Capture (/dev/video0)",
                                                  queryError, "Camera 5: Last (/dev/video5)"}));
}

TEST_F(WebCamDevicesTest, AnUnpluggedCameraStaysListedAndAListingWithoutRefreshDoesNotProbe)
{
    m_Camera.nodes[0].card = "First";
    m_Camera.nodes[1].card = "Second";
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"First", "Second"}));
    m_Camera.nodes.erase(1);
    m_Camera.nodes[0].card = "Renamed";
    EXPECT_EQ(ListedNames(false), (std::vector<std::string>{"First", "Second"})) << "the table is not empty";
    EXPECT_EQ(ListedNames(true), (std::vector<std::string>{"Renamed", "Second"}));
}

TEST_F(WebCamDevicesTest, AFullCardFieldWithoutTerminatorIsTakenWhole)
{
    m_Camera.nodes[0].card = std::string(40, 'x');
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{std::string(32, 'x')}));
}
} // namespace
