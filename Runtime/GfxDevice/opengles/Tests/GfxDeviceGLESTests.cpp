// The OpenGL device over a real context: SDL2's offscreen video driver gives a GL core context on
// Mesa's llvmpipe through EGL, and these tests install platform services over it the way the
// player's window layer does over its own windows.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/SDLGLPlatform.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Tests/Support/DriverLeakSuppressions.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"

extern "C" const char* __lsan_default_suppressions()
{
    return MOXEL_DRIVER_LEAK_SUPPRESSIONS;
}

namespace
{
constexpr int kWidth = 64;
constexpr int kHeight = 32;

class GfxDeviceGLESTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_TRUE(m_Platform.Create(kWidth, kHeight)) << SDL_GetError();
        KeepDriverLibrariesLoaded();
        m_Platform.Install();
        SetForcedGLContextLevel(0);
    }

    void TearDown() override
    {
        SDLGLPlatform::Uninstall();
        SetForcedGLContextLevel(0);
        m_Platform.Destroy();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // The driver's own answer, asked without the device.
    static std::string DriverString(GLenum name)
    {
        auto getString = reinterpret_cast<PFNGLGETSTRINGPROC>(SDL_GL_GetProcAddress("glGetString"));
        return reinterpret_cast<const char*>(getString(name));
    }

    ScopedEnvironmentVariable m_Driver{"SDL_VIDEODRIVER", "offscreen"};
    SDLGLPlatform m_Platform;
};

TEST_F(GfxDeviceGLESTest, InitTakesTheMasterContextAndReportsWhatTheDriverOffers)
{
    LogCapture log;
    GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLCore);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLCore);
    EXPECT_EQ(device->GetContextLevel(), kGLContextLevelCore45);
    EXPECT_EQ(GetGLDeviceContextLevel(), kGLContextLevelCore45);
    EXPECT_EQ(m_Platform.current, m_Platform.Record()) << "the master became the current context";
    const GraphicsCaps& caps = *GetGraphicsCaps();
    EXPECT_EQ(std::string(caps.rendererText.c_str()), DriverString(GL_RENDERER));
    EXPECT_EQ(std::string(caps.vendorText.c_str()), DriverString(GL_VENDOR));
    EXPECT_EQ(caps.gles.glMajorVersion, 4);
    EXPECT_EQ(caps.gles.glMinorVersion, 5);
    EXPECT_TRUE(caps.glStyleClipSpace);
    EXPECT_TRUE(caps.gles.glHasBlitFramebuffer);
    EXPECT_GE(caps.textureSizeLimit, 1024);
    const std::string output = log.Output();
    EXPECT_NE(output.find("OPENGL LOG: GfxDeviceGLES::Init - CreateMasterGraphicsContext\n"),
              std::string::npos);
    EXPECT_NE(output.find("OPENGL LOG: Creating OpenGL 4.5 graphics device ; Context level  <OpenGL 4.5> ; "
                          "Context handle "),
              std::string::npos)
        << output;
    MOXEL_DELETE(device, kMemGfxDevice);
    EXPECT_EQ(m_Platform.destroys, 1) << "the platform's contexts go with the device";
}

TEST_F(GfxDeviceGLESTest, AForcedLevelBelowTheContextsVersionIsKept)
{
    SetForcedGLContextLevel(kGLContextLevelCore41);
    GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLCore);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetContextLevel(), kGLContextLevelCore41);
    EXPECT_EQ(GetGLDeviceContextLevel(), kGLContextLevelCore41);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLCore);
    MOXEL_DELETE(device, kMemGfxDevice);

    // Levels the desktop context cannot serve (an embedded one, one past the table) become the
    // highest level it does serve, and the renderer follows that level.
    for (int forced : {int(kGLContextLevelES31AEP), 13})
    {
        SetForcedGLContextLevel(forced);
        GfxDevice* lowered = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
        ASSERT_NE(lowered, nullptr);
        EXPECT_EQ(lowered->GetContextLevel(), kGLContextLevelCore45) << forced;
        EXPECT_EQ(lowered->GetRenderer(), kGfxRendererOpenGLCore) << forced;
        MOXEL_DELETE(lowered, kMemGfxDevice);
    }
}

TEST_F(GfxDeviceGLESTest, ClearedColourIsReadBackFromTheWindowFramebuffer)
{
    GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLCore);
    ASSERT_NE(device, nullptr);
    struct Case
    {
        ColorRGBAf color;
    };
    const Case cases[] = {
        {ColorRGBAf(0, 0, 0, 1)}, {ColorRGBAf(0.25f, 0.5f, 0.75f, 1)}, {ColorRGBAf(1, 0, 1, 0)}};
    for (const Case& c : cases)
    {
        device->BeginFrame();
        device->Clear(kGfxClearAll, c.color, 1.0f, 0);
        device->EndFrame();
        std::vector<std::uint8_t> pixels(kWidth * kHeight * 4, 0x11);
        ASSERT_TRUE(device->CaptureScreenshot(0, 0, kWidth, kHeight, pixels.data()));
        const std::uint8_t expected[4] = {
            static_cast<std::uint8_t>(std::lround(c.color.r * 255)),
            static_cast<std::uint8_t>(std::lround(c.color.g * 255)),
            static_cast<std::uint8_t>(std::lround(c.color.b * 255)),
            static_cast<std::uint8_t>(std::lround(c.color.a * 255)),
        };
        for (int i = 0; i < kWidth * kHeight; ++i)
        {
            ASSERT_EQ(std::memcmp(&pixels[i * 4], expected, 4), 0)
                << "pixel " << i << " is " << int(pixels[i * 4]) << "," << int(pixels[i * 4 + 1]) << ","
                << int(pixels[i * 4 + 2]) << "," << int(pixels[i * 4 + 3]);
        }
    }
    device->PresentFrame();
    EXPECT_EQ(m_Platform.presents, 1) << "presenting goes through the platform's current context";
    MOXEL_DELETE(device, kMemGfxDevice);
}

TEST_F(GfxDeviceGLESTest, ReadingAnEmptyRectangleOrIntoNothingIsRefused)
{
    GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLCore);
    ASSERT_NE(device, nullptr);
    std::uint8_t pixel[4] = {};
    struct Case
    {
        int left, bottom, width, height;
        std::uint8_t* out;
    };
    const Case cases[] = {
        {0, 0, 0, 1, pixel}, {0, 0, 1, -2, pixel}, {-1, 0, 1, 1, pixel}, {0, 0, 1, 1, nullptr}};
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(device->CaptureScreenshot(c.left, c.bottom, c.width, c.height, c.out));
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
    }
    MOXEL_DELETE(device, kMemGfxDevice);
}

TEST_F(GfxDeviceGLESTest, InitFailsCleanlyWithoutContextOrEntryPoints)
{
    GetGraphicsCaps()->rendererText = "before";
    {
        m_Platform.provideMaster = false;
        EXPECT_EQ(CreateGfxDeviceGLES(kGfxRendererOpenGLCore), nullptr);
        EXPECT_STREQ(GetGraphicsCaps()->rendererText.c_str(), "before") << "nothing else changed";
        m_Platform.provideMaster = true;
    }
    {
        LogCapture log;
        m_Platform.missingEntryPoint = "glReadPixels";
        EXPECT_EQ(CreateGfxDeviceGLES(kGfxRendererOpenGLCore), nullptr);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "OpenGL: the driver has no entry point glReadPixels");
        m_Platform.missingEntryPoint = nullptr;
    }
    {
        LogCapture log;
        SetGLPlatformServices(nullptr);
        EXPECT_EQ(CreateGfxDeviceGLES(kGfxRendererOpenGLCore), nullptr);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "GfxDeviceGLES: no OpenGL context services are installed");
        SetGLPlatformServices(&SDLGLPlatform::kServices);
    }
    EXPECT_EQ(CreateGfxDeviceGLES(kGfxRendererNull), nullptr) << "only OpenGL renderers";
    EXPECT_EQ(m_Platform.destroys, 0) << "a device that never initialised destroys no platform context";
    GetGraphicsCaps()->ResetStrings();
}

TEST_F(GfxDeviceGLESTest, ThreadOwnershipMovesTheContext)
{
    GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLCore);
    ASSERT_NE(device, nullptr);
    device->ReleaseThreadOwnership();
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    EXPECT_TRUE(device->AcquireThreadOwnership());
    EXPECT_EQ(SDL_GL_GetCurrentContext(), m_Platform.context);
    EXPECT_TRUE(device->IsValidState());
    EXPECT_TRUE(device->HandleInvalidState());
    MOXEL_DELETE(device, kMemGfxDevice);
}
} // namespace

namespace
{
int s_PluginDeviceEvents[2];

void CountPluginDeviceEvent(int eventType)
{
    if (eventType >= 0 && eventType < 2)
        ++s_PluginDeviceEvents[eventType];
}
} // namespace

// Native plugins hear of the device: its renderer kind at initialisation, and its shutdown.
TEST_F(GfxDeviceGLESTest, PluginsHearTheDevicesInitialisationWithItsRendererAndItsShutdown)
{
    CreatePluginInterfaceRegistry();
    auto* graphics = static_cast<PluginGraphicsInterface*>(
        GetPluginInterfaces()->LookUpInterface(kPluginGraphicsInterfaceGUID));
    ASSERT_NE(graphics, nullptr);
    s_PluginDeviceEvents[0] = s_PluginDeviceEvents[1] = 0;
    graphics->AddDeviceEventCallback(&CountPluginDeviceEvent);
    EXPECT_EQ(graphics->GetPluginRenderer(), kGfxRendererNull);

    GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLCore);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(graphics->GetPluginRenderer(), kGfxRendererOpenGLCore);
    EXPECT_EQ(s_PluginDeviceEvents[0], 1);
    EXPECT_EQ(s_PluginDeviceEvents[1], 0);
    MOXEL_DELETE(device, kMemGfxDevice);
    EXPECT_EQ(s_PluginDeviceEvents[1], 1);

    graphics->RemoveDeviceEventCallback(&CountPluginDeviceEvent);
    DestroyPluginInterfaceRegistry();
}
