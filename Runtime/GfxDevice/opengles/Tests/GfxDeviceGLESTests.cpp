// The OpenGL device over a real context: SDL2's offscreen video driver gives a GL core context on
// Mesa's llvmpipe through EGL, and these tests install platform services over it the way the
// player's window layer does over its own windows.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceCreation.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLContextFixture.h"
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
class GfxDeviceGLESTest : public GLContextTest<false>
{
protected:
    // The driver's own answer, asked without the device.
    static std::string DriverString(GLenum name)
    {
        auto getString = reinterpret_cast<PFNGLGETSTRINGPROC>(SDL_GL_GetProcAddress("glGetString"));
        return reinterpret_cast<const char*>(getString(name));
    }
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
    EXPECT_TRUE(caps.gles.glHasFramebufferBlit);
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

    // A level past the table is capped by the context's version; an embedded level cannot be
    // served by a desktop context at all: Init fails and nothing is left behind.
    SetForcedGLContextLevel(13);
    GfxDevice* capped = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
    ASSERT_NE(capped, nullptr);
    EXPECT_EQ(capped->GetContextLevel(), kGLContextLevelCore45);
    EXPECT_EQ(capped->GetRenderer(), kGfxRendererOpenGLCore);
    MOXEL_DELETE(capped, kMemGfxDevice);
    const int destroysBefore = m_Platform.destroys;
    LogCapture log;
    SetForcedGLContextLevel(kGLContextLevelES31AEP);
    EXPECT_EQ(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x), nullptr);
    EXPECT_EQ(m_Platform.destroys, destroysBefore)
        << "a device that never initialised destroys no platform context";
    EXPECT_NE(log.Output().find("OpenGL: the context cannot serve the level <OpenGL ES 3.1 AEP>"),
              std::string::npos)
        << log.Output();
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

// The colour read back from the window's framebuffer, whatever the device has bound.
std::vector<std::uint8_t> ReadWindowPixels(int width, int height)
{
    auto bind = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(SDL_GL_GetProcAddress("glBindFramebuffer"));
    auto read = reinterpret_cast<PFNGLREADPIXELSPROC>(SDL_GL_GetProcAddress("glReadPixels"));
    auto get = reinterpret_cast<PFNGLGETINTEGERVPROC>(SDL_GL_GetProcAddress("glGetIntegerv"));
    GLint previous = 0;
    get(GL_READ_FRAMEBUFFER_BINDING, &previous);
    std::vector<std::uint8_t> pixels(width * height * 4, 0x11);
    bind(GL_READ_FRAMEBUFFER, 0);
    read(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The device's binding cache is not told: leave GL as it was.
    bind(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    return pixels;
}

TEST_F(GfxDeviceGLESTest, RenderbufferSurfacesBecomeTheBackBufferAndAreBlittedToTheWindow)
{
    auto* device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLCore));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetDefaultFramebuffer().name, 0u);
    RenderSurface* color = device->CreateRenderColorSurface(0, 16, 8, 1, 1, 2, 0, 2048);
    RenderSurface* depth = device->CreateRenderDepthSurface(0, 16, 8, 1, 1, 2, 2, 2048);
    ASSERT_EQ(color->flags & kRenderSurfaceFailed, 0u);
    ASSERT_EQ(depth->flags & kRenderSurfaceFailed, 0u);
    RenderSurface* savedColor = device->CloneRenderSurface(device->GetBackBufferColorSurface());
    RenderSurface* savedDepth = device->CloneRenderSurface(device->GetBackBufferDepthSurface());
    device->SetBackBufferColorDepthSurface(color, depth);
    EXPECT_NE(device->GetDefaultFramebuffer().name, 0u)
        << "the back buffer is a framebuffer over the surfaces";
    EXPECT_EQ(device->GetBackBufferColorSurface()->width, 16);
    EXPECT_EQ(device->GetBackBufferColorSurface()->backBuffer, 1);

    // The window shows blue; the small back buffer gets red.
    device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    device->GetApi().BindFramebuffer(kGLFramebufferDraw, device->GetApi().MakeHandle(0));
    device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    device->BeginFrame();
    device->Clear(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    std::uint8_t pixel[4] = {};
    ASSERT_TRUE(device->CaptureScreenshot(15, 7, 1, 1, pixel));
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_EQ(ReadWindowPixels(1, 1)[2], 255) << "the window was not drawn into";

    // Stretched over the whole window.
    device->GetApi().Blit(device->GetDefaultFramebuffer(), 3, device->GetApi().MakeHandle(0),
                          ContextBoundHandle{}, 0, 0, 16, 8, 0, 0, kWidth, kHeight, 0);
    const std::vector<std::uint8_t> window = ReadWindowPixels(kWidth, kHeight);
    for (int i = 0; i < kWidth * kHeight; ++i)
        ASSERT_EQ(window[i * 4], 255) << "pixel " << i;

    // The window's surfaces again: the window's framebuffer is the back buffer.
    device->SetBackBufferColorDepthSurface(savedColor, savedDepth);
    EXPECT_EQ(device->GetDefaultFramebuffer().name, 0u);
    device->DeallocRenderSurface(savedColor);
    device->DeallocRenderSurface(savedDepth);
    RenderSurfaceHandle colorHandle(color);
    RenderSurfaceHandle depthHandle(depth);
    device->DestroyRenderSurface(colorHandle);
    device->DestroyRenderSurface(depthHandle);

    // Formats the device does not render colour into (a shadow map is a depth format) fail and
    // say so in the surface.
    RenderSurface* unsupported = device->CreateRenderColorSurface(0, 4, 4, 1, 1, 2, 3, 0);
    EXPECT_NE(unsupported->flags & kRenderSurfaceFailed, 0u);
    RenderSurfaceHandle unsupportedHandle(unsupported);
    device->DestroyRenderSurface(unsupportedHandle);
    MOXEL_DELETE(device, kMemGfxDevice);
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

// The driver's own answer for a limit, asked without the device.
GLint DriverInteger(GLenum name)
{
    auto getIntegerv = reinterpret_cast<PFNGLGETINTEGERVPROC>(SDL_GL_GetProcAddress("glGetIntegerv"));
    GLint value = 0;
    getIntegerv(name, &value);
    return value;
}

TEST_F(GfxDeviceGLESTest, TheCapabilitiesOfTheCoreContextComeFromTheDriverWithTheCacheLimits)
{
    GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLCore);
    ASSERT_NE(device, nullptr);
    const GraphicsCaps& caps = *GetGraphicsCaps();
    const GraphicsCapsGLES& gl = caps.gles;
    EXPECT_EQ(gl.glContextLevel, kGLContextLevelCore45);
    EXPECT_EQ(caps.shaderFeatureBits, 0x23ffffu);
    EXPECT_EQ(caps.textureUnitLimit, std::min(32, DriverInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS)));
    EXPECT_EQ(gl.glMaxVertexAttributes, std::min(15, DriverInteger(GL_MAX_VERTEX_ATTRIBS)));
    EXPECT_EQ(gl.glMaxUniformBufferBindings, std::min(64, DriverInteger(GL_MAX_UNIFORM_BUFFER_BINDINGS)));
    EXPECT_EQ(gl.glMaxStorageBufferBindings,
              std::min(24, DriverInteger(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS)));
    EXPECT_EQ(gl.glMaxAtomicCounterBufferBindings,
              std::min(8, DriverInteger(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS)));
    EXPECT_EQ(caps.maxRandomWriteTargets,
              std::min(gl.glMaxStorageBufferBindings, DriverInteger(GL_MAX_IMAGE_UNITS)));
    EXPECT_EQ(gl.glMaxSamples, DriverInteger(GL_MAX_SAMPLES));
    EXPECT_EQ(gl.glMaxTransformFeedbackBuffers,
              std::min(4, DriverInteger(GL_MAX_TRANSFORM_FEEDBACK_BUFFERS)));
    EXPECT_EQ(gl.glMaxUniformBlockSize, DriverInteger(GL_MAX_UNIFORM_BLOCK_SIZE));
    EXPECT_EQ(caps.textureSizeLimit, DriverInteger(GL_MAX_TEXTURE_SIZE));
    EXPECT_EQ(caps.renderTextureSizeLimit, DriverInteger(GL_MAX_RENDERBUFFER_SIZE));
    EXPECT_EQ(caps.arraySliceLimit, DriverInteger(GL_MAX_ARRAY_TEXTURE_LAYERS));
    EXPECT_EQ(caps.colorTargetLimit, std::min(8, DriverInteger(GL_MAX_COLOR_ATTACHMENTS)));
    ASSERT_EQ(gl.glGpuProgramTypeCount, 3);
    EXPECT_EQ(gl.glGpuProgramTypes[0], 6);
    EXPECT_EQ(gl.glGpuProgramTypes[1], 7);
    EXPECT_EQ(gl.glGpuProgramTypes[2], 8);
    EXPECT_TRUE(gl.glIsDesktopLevel);
    EXPECT_TRUE(gl.glHasVertexArrayObjects);
    EXPECT_TRUE(gl.glHasClipCullDistance);
    EXPECT_TRUE(caps.hasMultiSample);
    EXPECT_EQ(caps.currentTier, 2);
    EXPECT_EQ(caps.copyTextureSupport, 31);
    EXPECT_EQ(gl.glMinBufferSize, 64u);
    // Format usage: sampled (2), load and store (4), rendered (8).
    const struct
    {
        int format;
        std::uint32_t usage;
    } usages[] = {{8, 14}, {7, 10}, {5, 14}, {102, 2}, {90, 2}, {85, 10}, {0, 0}};
    for (const auto& usage : usages)
        EXPECT_EQ(caps.formatSupportBits[usage.format], usage.usage) << usage.format;
    // The translation tables of the level.
    const GLTranslationTables& tables = static_cast<GfxDeviceGLES*>(device)->GetApi().GetTranslationTables();
    EXPECT_EQ(tables.GetFormatDesc(8).internalFormat, static_cast<GLenum>(GL_RGBA8));
    EXPECT_EQ(tables.GetFramebufferTarget(0), static_cast<GLenum>(GL_DRAW_FRAMEBUFFER));
    MOXEL_DELETE(device, kMemGfxDevice);
}

TEST_F(GfxDeviceGLESTest, AnEmbeddedRendererOnTheCoreContextFailsAndTheChoiceFallsBack)
{
    // The build lists OpenGL ES 3 first; the window's context is a core one.
    struct Settings : GfxDeviceGameSettings
    {
        bool Exist() const override { return true; }
        dynamic_array<int> GetGraphicsAPIs() const override
        {
            dynamic_array<int> list(kMemTempAlloc);
            list.push_back(kGfxRendererOpenGLES3x);
            list.push_back(kGfxRendererOpenGLCore);
            return list;
        }
        bool GetGraphicsJobs() const override { return false; }
        void SetGraphicsJobs(bool, int) override {}
    } settings;
    SetGfxDeviceGameSettings(&settings);
    LogCapture log;
    GfxDevice* device = CreateGfxDevice(kGfxCreateDirect);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLCore);
    EXPECT_EQ(device->GetContextLevel(), kGLContextLevelCore45);
    EXPECT_NE(log.Output().find("OpenGL: the context cannot serve the level <OpenGL ES 3.1 AEP>"),
              std::string::npos);
    DestroyGfxDevice();
    SetGfxDeviceGameSettings(nullptr);
}

using GfxDeviceGLESEmbeddedTest = GLContextTest<true>;

TEST_F(GfxDeviceGLESEmbeddedTest, TheESRenderersInitialiseOnAnES32Context)
{
    struct Case
    {
        int renderer;
        int level;
        const char* line;
    };
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, kGLContextLevelES31AEP,
         "OPENGL LOG: Creating OpenGL ES 3.2 graphics device ; Context level  <OpenGL ES 3.1 AEP> ; Context "
         "handle "},
        {kGfxRendererOpenGLES20, kGLContextLevelES20,
         "OPENGL LOG: Creating OpenGL ES 2.0 graphics device ; Context level  <OpenGL ES 2.0> ; Context "
         "handle "},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        GfxDevice* device = CreateGfxDeviceGLES(c.renderer);
        ASSERT_NE(device, nullptr) << c.renderer;
        EXPECT_EQ(device->GetRenderer(), c.renderer);
        EXPECT_EQ(device->GetContextLevel(), c.level);
        EXPECT_NE(log.Output().find(c.line), std::string::npos) << log.Output();
        const GraphicsCaps& caps = *GetGraphicsCaps();
        EXPECT_EQ(caps.gles.glVersionStringESMajor, 3);
        EXPECT_TRUE(caps.isGLES);
        EXPECT_FALSE(caps.gles.glIsDesktopLevel);

        // A cleared colour is read back.
        device->BeginFrame();
        device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
        std::uint8_t pixel[4] = {};
        ASSERT_TRUE(device->CaptureScreenshot(kWidth / 2, kHeight / 2, 1, 1, pixel));
        EXPECT_EQ(pixel[0], 0);
        EXPECT_EQ(pixel[1], 255);
        EXPECT_EQ(pixel[3], 255);
        device->EndFrame();
        MOXEL_DELETE(device, kMemGfxDevice);
    }

    // The ES 3 limits and program types.
    GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
    ASSERT_NE(device, nullptr);
    const GraphicsCaps& caps = *GetGraphicsCaps();
    ASSERT_EQ(caps.gles.glGpuProgramTypeCount, 3);
    EXPECT_EQ(caps.gles.glGpuProgramTypes[0], 4);
    EXPECT_EQ(caps.gles.glGpuProgramTypes[1], 3);
    EXPECT_EQ(caps.gles.glGpuProgramTypes[2], 2);
    EXPECT_EQ(caps.currentTier, 1);
    EXPECT_EQ(caps.gles.glMaxVertexAttributes, std::min(15, DriverInteger(GL_MAX_VERTEX_ATTRIBS)));
    EXPECT_NE(caps.shaderFeatureBits & 0x4000u, 0u) << "compute is part of ES 3.1";
    EXPECT_EQ(caps.formatSupportBits[8], 14u) << "RGBA8: sampled, written and rendered on ES 3.1";
    EXPECT_EQ(caps.formatSupportBits[5], 10u) << "R8: no random writes below desktop levels";
    EXPECT_EQ(caps.formatSupportBits[114], 2u) << "ETC2 is core on ES 3";
    const GLTranslationTables& tables = static_cast<GfxDeviceGLES*>(device)->GetApi().GetTranslationTables();
    EXPECT_EQ(tables.GetFormatDesc(113).internalFormat, static_cast<GLenum>(GL_COMPRESSED_RGB8_ETC2));
    MOXEL_DELETE(device, kMemGfxDevice);

    // A desktop level cannot be forced on it.
    SetForcedGLContextLevel(kGLContextLevelCore45);
    EXPECT_EQ(CreateGfxDeviceGLES(kGfxRendererOpenGLCore), nullptr);
}

// Mesa's version override gives the lower levels: the device asks for its renderer's highest
// level and is lowered to the version the driver reports.
class GfxDeviceGLESCore33Test : public GLContextTest<false, 3, 2>
{
    ScopedEnvironmentVariable m_Version{"MESA_GL_VERSION_OVERRIDE", "3.3"};
    ScopedEnvironmentVariable m_Shaders{"MESA_GLSL_VERSION_OVERRIDE", "330"};
};

TEST_F(GfxDeviceGLESCore33Test, ACore33DriverLowersTheLevelAndItsCapabilities)
{
    LogCapture log;
    GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLCore);
    ASSERT_NE(device, nullptr);
    const GraphicsCaps& caps = *GetGraphicsCaps();
    EXPECT_EQ(caps.gles.glMajorVersion, 3);
    EXPECT_EQ(caps.gles.glMinorVersion, 3);
    EXPECT_EQ(device->GetContextLevel(), kGLContextLevelCore33);
    EXPECT_NE(log.Output().find("Context level  <OpenGL 3.3>"), std::string::npos) << log.Output();
    ASSERT_EQ(caps.gles.glGpuProgramTypeCount, 1);
    EXPECT_EQ(caps.gles.glGpuProgramTypes[0], 6);
    EXPECT_EQ(caps.shaderFeatureBits & 0x201fffu, 0x201fffu) << "the features of the level itself";
    EXPECT_TRUE(caps.gles.glHasSamplerObjects);
    EXPECT_FALSE(caps.gles.glHasTextureBuffer) << "buffer textures from 4.3";
    device->BeginFrame();
    device->Clear(kGfxClearAll, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    std::uint8_t pixel[4] = {};
    ASSERT_TRUE(device->CaptureScreenshot(1, 1, 1, 1, pixel));
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    device->EndFrame();
    MOXEL_DELETE(device, kMemGfxDevice);
}
