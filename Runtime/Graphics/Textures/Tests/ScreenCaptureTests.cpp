// Screen capture over a device whose back buffer the test paints (rows bottom first, as OpenGL
// reads them): the PNG the writer thread stores, read back with libpng, has the top of the screen
// first; super size interleaves its passes and puts the texture, anisotropy and sRGB state back;
// failures are reported and drop the request; the loop step waits while rendering is off.

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Graphics/Textures/ScreenCapture.h"
#include "Runtime/Graphics/Textures/ScreenManager.h"
#include "Runtime/Graphics/Textures/Tests/TextureTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Player/PlayerLoopState.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Local/LocalFileSystemPosix.h"
#include "Tests/Support/ScratchFolder.h"

namespace
{
class FixedScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }
    int width = 4;
    int height = 3;
};

// Pixel (x, y) of pass p, y counted from the bottom: (40 x, 50 y, 20 p, 255).
class BackBufferDevice : public RecordingGfxDevice
{
public:
    bool CaptureScreenshot(int left, int bottom, int width, int height, std::uint8_t* rgba32) override
    {
        const int pass = passes++;
        if (fail)
            return false;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                std::uint8_t* pixel = rgba32 + (static_cast<std::size_t>(y) * width + x) * 4;
                pixel[0] = static_cast<std::uint8_t>(40 * (left + x));
                pixel[1] = static_cast<std::uint8_t>(50 * (bottom + y));
                pixel[2] = static_cast<std::uint8_t>(20 * pass);
                pixel[3] = 255;
            }
        return true;
    }
    void SetSRGBWrite(bool enable) override { srgbWrite = enable; }
    bool GetSRGBWrite() override { return srgbWrite; }

    int passes = 0;
    bool fail = false;
    bool srgbWrite = true;
};

struct DecodedPNG
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // top row first
    bool valid = false;
    const std::uint8_t* At(int x, int y) const
    {
        return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    }
};

DecodedPNG ReadPNG(const std::string& path)
{
    DecodedPNG result;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return result;
    EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGB)) << "an 8-bit RGB file";
    image.format = PNG_FORMAT_RGB;
    result.rgb.resize(PNG_IMAGE_SIZE(image));
    result.valid = png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr) != 0;
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    return result;
}

class ScreenCaptureTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        m_Device.reset();
        m_Device = std::make_unique<BackBufferDevice>();
        SetScreenManager(&m_Screen);
        ASSERT_TRUE(m_Folder.IsValid());
        // The files are written through the engine's file system.
        m_OwnFileSystem = !HasFileSystem();
        if (m_OwnFileSystem)
        {
            ASSERT_NE(CreateFileSystem(MOXEL_NEW(LocalFileSystemPosix, kMemFile), nullptr), nullptr);
        }
    }
    void TearDown() override
    {
        WaitForScreenshotWriter();
        if (m_OwnFileSystem)
            DestroyFileSystem();
        SetScreenManager(nullptr);
        TextureTest::TearDown();
    }
    BackBufferDevice& Device() { return static_cast<BackBufferDevice&>(*m_Device); }
    std::string Capture(const std::string& name, int superSize)
    {
        const std::string path = m_Folder / name;
        RequestScreenshot(core::string(path.c_str()), superSize);
        PerformPendingScreenCapture();
        WaitForScreenshotWriter();
        return path;
    }

    FixedScreen m_Screen;
    ScratchFolder m_Folder;
    bool m_OwnFileSystem = false;
};

TEST_F(ScreenCaptureTest, TheFileHoldsTheScreenTopRowFirst)
{
    for (const int superSize : {0, 1, -3})
    {
        SCOPED_TRACE(superSize);
        const DecodedPNG png = ReadPNG(Capture("shot" + std::to_string(superSize), superSize));
        ASSERT_TRUE(png.valid);
        EXPECT_EQ(png.width, 4);
        EXPECT_EQ(png.height, 3);
        // The top row of the file is the screen's row 2 from the bottom.
        EXPECT_EQ(png.At(3, 0)[0], 120);
        EXPECT_EQ(png.At(3, 0)[1], 100);
        EXPECT_EQ(png.At(0, 2)[1], 0);
        EXPECT_FALSE(IsScreenshotRequested());
    }
}

TEST_F(ScreenCaptureTest, SuperSizeInterleavesItsPassesAndRestoresTheState)
{
    Texture2D* texture = MakeTexture(4, 4, kTexFormatRGBA32, {}, kTextureCreateMipmaps);
    ASSERT_NE(texture, nullptr);
    texture->GetSettings().m_MipBias = 0.25f;
    SetAnisoLimits(2, 8);
    const DecodedPNG png = ReadPNG(Capture("super", 2));
    ASSERT_TRUE(png.valid);
    ASSERT_EQ(png.width, 8);
    ASSERT_EQ(png.height, 6);
    EXPECT_EQ(Device().passes, 4);
    // Result pixel (2k + xi, 2j + yi), j counted from the bottom, comes from pass 2 yi + xi.
    auto pixel = [&](int x, int yFromBottom) { return png.At(x, png.height - 1 - yFromBottom); };
    EXPECT_EQ(pixel(2 * 1 + 1, 2 * 2 + 0)[2], 20) << "k 1, j 2 of the pass xi 1, yi 0";
    EXPECT_EQ(pixel(2 * 1 + 1, 2 * 2 + 0)[0], 40);
    EXPECT_EQ(pixel(2 * 1 + 1, 2 * 2 + 0)[1], 100);
    EXPECT_EQ(pixel(6, 1)[2], 40) << "xi 0, yi 1";
    EXPECT_EQ(pixel(7, 5)[2], 60) << "xi 1, yi 1";

    EXPECT_EQ(texture->GetSettings().m_MipBias, 0.25f);
    int minimum = 0, maximum = 0;
    GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 2);
    EXPECT_EQ(maximum, 8);
    EXPECT_TRUE(Device().GetSRGBWrite());
    SetAnisoLimits(1, 16);

    Device().passes = 0;
    EXPECT_EQ(ReadPNG(Capture("largest", 40)).width, 64) << "40 is taken as 16";
    EXPECT_EQ(Device().passes, 256);
}

TEST_F(ScreenCaptureTest, OnlyTheLatestRequestIsWritten)
{
    RequestScreenshot(core::string((m_Folder / "first").c_str()), 0);
    RequestScreenshot(core::string((m_Folder / "second").c_str()), 0);
    PerformPendingScreenCapture();
    WaitForScreenshotWriter();
    EXPECT_FALSE(ReadPNG(m_Folder / "first").valid);
    EXPECT_TRUE(ReadPNG(m_Folder / "second").valid);
}

TEST_F(ScreenCaptureTest, FailuresAreReportedAndDropTheRequest)
{
    struct Case
    {
        const char* name;
        bool deviceFails;
        int width, height, superSize;
        std::string file;
        std::string message;
    };
    const std::string missingFolder = m_Folder / "missing/shot.png";
    const Case cases[] = {
        {"read-back fails", true, 4, 3, 0, "a", "Failed to capture screen shot"},
        {"too large for memory", false, 40000, 40000, 1, "b", "Failed to capture screen shot"},
        {"super size too large", false, 4000, 4000, 16, "c", "Failed to capture screen shot"},
        {"file cannot be written", false, 4, 3, 0, "missing/shot.png",
         "Failed to store screen shot (" + missingFolder + ")"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Device().fail = c.deviceFails;
        Device().passes = 0;
        m_Screen.width = c.width;
        m_Screen.height = c.height;
        LogCapture log;
        Capture(c.file, c.superSize);
        std::vector<std::string> messages;
        for (const LogCapture::Entry& entry : log.Entries())
            messages.push_back(entry.message);
        EXPECT_NE(std::find(messages.begin(), messages.end(), c.message), messages.end()) << c.message;
        EXPECT_FALSE(IsScreenshotRequested()) << "a failed capture is not retried";
        EXPECT_FALSE(ReadPNG(m_Folder / c.file).valid);
        EXPECT_LE(Device().passes, 1) << "nothing is read when the image cannot be held";
    }
}

TEST_F(ScreenCaptureTest, TheLoopStepWaitsWhileRenderingIsOff)
{
    InstallScreenCaptureStep();
    PlayerLoopFunction step = GetPlayerLoopCallbacks().CaptureScreenshot;
    ASSERT_NE(step, nullptr);
    RequestScreenshot(core::string((m_Folder / "loop").c_str()), 0);
    SetPlayerRenderingEnabled(false);
    step();
    EXPECT_TRUE(IsScreenshotRequested());
    SetPlayerRenderingEnabled(true);
    step();
    EXPECT_FALSE(IsScreenshotRequested());
    RemoveScreenCaptureStep();
    EXPECT_EQ(GetPlayerLoopCallbacks().CaptureScreenshot, nullptr);
    EXPECT_TRUE(ReadPNG(m_Folder / "loop").valid) << "removing the step waits for the file";
}

TEST_F(ScreenCaptureTest, ARectangleIsWrittenOnTheCallingThread)
{
    const std::string path = m_Folder / "rect";
    CaptureScreenRectToFile(core::string(path.c_str()), 1, 1, 2, 2);
    const DecodedPNG png = ReadPNG(path);
    ASSERT_TRUE(png.valid);
    EXPECT_EQ(png.width, 2);
    EXPECT_EQ(png.At(0, 0)[0], 40);
    EXPECT_EQ(png.At(0, 0)[1], 100);
    Device().fail = true;
    LogCapture log;
    CaptureScreenRectToFile(core::string((m_Folder / "none").c_str()), 0, 0, 2, 2);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Failed to capture screen shot");
}
} // namespace
