// The capability pass over the scripted driver: version clamps, capability rows by level and
// extensions, GPU families and their workarounds, the identity strings and the video memory.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GLCapabilityDetection.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLExtraTokens.h"
#include "Runtime/GfxDevice/opengles/GLRendererInfo.h"
#include "Runtime/GfxDevice/opengles/GLVendorDetection.h"
#include "Runtime/GfxDevice/opengles/Tests/FakeGLDriver.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Tests/Support/ScratchFolder.h"
#include "Tests/Support/TestCommandLine.h"

namespace
{
struct Driver
{
    int major;
    int minor;
    bool embedded;
    std::vector<std::string> extensions;
    std::vector<std::pair<GLenum, GLint>> integers;
    const char* renderer = nullptr;
    const char* vendor = nullptr;
};

// Runs the pass through a layer's Init for the requested level; the level in use comes back.
int RunPass(const Driver& d, int requested, GraphicsCaps& caps, FakeGLDriver& driver)
{
    driver.SetVersion(d.major, d.minor, d.embedded);
    for (const std::string& extension : d.extensions)
        driver.extensions.push_back(extension);
    for (const auto& integer : d.integers)
        driver.integers[integer.first] = integer.second;
    if (d.renderer != nullptr)
        driver.renderer = d.renderer;
    if (d.vendor != nullptr)
        driver.vendor = d.vendor;
    CallLayerGLES layer;
    int level = requested;
    EXPECT_TRUE(layer.Init(level, caps));
    return level;
}

TEST(GLCapabilityDetectionTest, TheLevelIsLoweredToWhatTheDriverOffers)
{
    struct Case
    {
        int requested;
        int major;
        int minor;
        bool extensionPack;
        int expected;
    };
    const Case cases[] = {
        {kGLContextLevelCore45, 3, 1, false, kGLContextLevelCore32},
        {kGLContextLevelCore33, 3, 0, false, kGLContextLevelCore32},
        {kGLContextLevelCore45, 3, 3, false, kGLContextLevelCore33},
        {kGLContextLevelCore32, 3, 3, false, kGLContextLevelCore32},
        {kGLContextLevelCore45, 4, 2, false, kGLContextLevelCore42},
        {kGLContextLevelCore41, 4, 6, false, kGLContextLevelCore41},
        {kGLContextLevelCore45, 5, 0, false, kGLContextLevelCore45},
        {kGLContextLevelES31AEP, 3, 0, false, kGLContextLevelES30},
        {kGLContextLevelES30, 3, 2, false, kGLContextLevelES30},
        {kGLContextLevelES31AEP, 2, 0, false, kGLContextLevelES20},
        {kGLContextLevelES31AEP, 3, 2, false, kGLContextLevelES31AEP},
        // A bare ES 3.1 lacks the stages of the extension pack.
        {kGLContextLevelES31AEP, 3, 1, false, kGLContextLevelES31},
        {kGLContextLevelES31AEP, 3, 1, true, kGLContextLevelES31AEP},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClampGLContextLevel(c.requested, c.major, c.minor, c.extensionPack), c.expected)
            << c.requested << " on " << c.major << "." << c.minor;

    // Through the pass: the extension pack comes from the driver's list, and ES 2.0 never asks the
    // version.
    FakeGLDriver withPack;
    GraphicsCaps caps;
    EXPECT_EQ(RunPass({3, 1, true, {"GL_ANDROID_extension_pack_es31a"}, {}, nullptr, nullptr},
                      kGLContextLevelES31AEP, caps, withPack),
              kGLContextLevelES31AEP);
    EXPECT_EQ(caps.gles.glContextLevel, kGLContextLevelES31AEP);
    FakeGLDriver es2;
    es2.StartRecording();
    GraphicsCaps es2Caps;
    EXPECT_EQ(RunPass({3, 2, true, {}, {}, nullptr, nullptr}, kGLContextLevelES20, es2Caps, es2),
              kGLContextLevelES20);
    for (const FakeGLCall& call : es2.CallsOf("glGetIntegerv"))
        EXPECT_TRUE(call.args[0] != GL_MAJOR_VERSION && call.args[0] != GL_MINOR_VERSION);
    EXPECT_EQ(es2Caps.gles.glMajorVersion, 2);
    EXPECT_EQ(es2Caps.shaderFeatureBits & ~0x800u, 0x000e3u & ~0x800u);
}

TEST(GLCapabilityDetectionTest, CapabilityRowsFollowTheLevelAndTheExtensions)
{
    struct Case
    {
        const char* what;
        Driver driver;
        int level;
        bool clamped;
        void (*check)(const GraphicsCaps&, const char*);
    };
    const Case cases[] = {
        {"ES 2.0 with NV draw buffers and 12 attachments",
         {2,
          0,
          true,
          {"GL_NV_draw_buffers", "GL_NV_fbo_color_attachments"},
          {{GL_MAX_COLOR_ATTACHMENTS, 12}}},
         kGLContextLevelES20,
         false,
         [](const GraphicsCaps& caps, const char* what)
         {
             EXPECT_EQ(caps.colorTargetLimit, 8) << what;
             EXPECT_EQ(caps.shaderFeatureBits & 0x200010u, 0x200010u) << what;
             EXPECT_TRUE(caps.gles.glHasDrawBuffers) << what;
         }},
        {"ES 2.0 with 4 attachments",
         {2, 0, true, {"GL_NV_draw_buffers", "GL_NV_fbo_color_attachments"}, {{GL_MAX_COLOR_ATTACHMENTS, 4}}},
         kGLContextLevelES20,
         false,
         [](const GraphicsCaps& caps, const char* what)
         {
             EXPECT_EQ(caps.colorTargetLimit, 4) << what;
             EXPECT_EQ(caps.shaderFeatureBits & 0x200010u, 0x10u) << what;
         }},
        {"ES 2.0 with 3 attachments",
         {2, 0, true, {"GL_NV_draw_buffers", "GL_NV_fbo_color_attachments"}, {{GL_MAX_COLOR_ATTACHMENTS, 3}}},
         kGLContextLevelES20,
         true,
         [](const GraphicsCaps& caps, const char* what)
         {
             EXPECT_EQ(caps.colorTargetLimit, 3) << what << " (tested also when clamped)";
             EXPECT_EQ(caps.shaderFeatureBits & 0x200010u, 0u) << what;
         }},
        {"bare ES 2.0",
         {2, 0, true, {}, {}},
         kGLContextLevelES20,
         false,
         [](const GraphicsCaps& caps, const char* what)
         {
             EXPECT_EQ(caps.colorTargetLimit, 1) << what;
             EXPECT_FALSE(caps.has3DTextures) << what;
             EXPECT_FALSE(caps.hasDepthTextures) << what;
             EXPECT_FALSE(caps.gles.glHasPackedDepthStencil) << what;
             EXPECT_FALSE(caps.gles.glHasVertexArrayObjects) << what;
             EXPECT_EQ(caps.nonPowerOfTwoTextures, 1) << what;
             EXPECT_EQ(caps.gles.glMaxTransformFeedbackBuffers, 0) << what;
             EXPECT_FALSE(caps.hasShadowMaps) << what;
             EXPECT_EQ(caps.shaderFeatureBits & 0x800u, 0u) << "no uniform buffers, no instancing";
             ASSERT_EQ(caps.gles.glGpuProgramTypeCount, 1) << what;
             EXPECT_EQ(caps.gles.glGpuProgramTypes[0], 5) << what;
             EXPECT_EQ(caps.vertexFormatDimensions[1], 0u) << "no half-float attributes";
             EXPECT_FALSE(caps.gles.glHasHighPrecisionFragment) << "the precision query answered zero";
         }},
        {"compute without image units",
         {4, 5, false, {}, {{GL_MAX_IMAGE_UNITS, 0}, {GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, 90}}},
         kGLContextLevelCore45,
         false,
         [](const GraphicsCaps& caps, const char* what)
         {
             EXPECT_EQ(caps.maxRandomWriteTargets, 0) << what;
             EXPECT_EQ(caps.shaderFeatureBits & 0x8000u, 0u) << what;
             EXPECT_EQ(caps.gles.glMaxStorageBufferBindings, 24) << what;
         }},
        {"a driver reporting no samples",
         {4, 5, false, {}, {{GL_MAX_SAMPLES, 0}}},
         kGLContextLevelCore45,
         false,
         [](const GraphicsCaps& caps, const char* what)
         {
             EXPECT_FALSE(caps.hasMultiSample) << what;
             EXPECT_EQ(caps.gles.glMaxSamples, 1) << what;
         }},
        {"clamped ES 3.0 keeps its core features only",
         {3,
          0,
          true,
          {"GL_EXT_texture_sRGB_decode", "GL_EXT_geometry_shader", "GL_OES_vertex_array_object"},
          {}},
         kGLContextLevelES30,
         true,
         [](const GraphicsCaps& caps, const char* what)
         {
             EXPECT_TRUE(caps.gles.glForceClamped) << what;
             EXPECT_FALSE(caps.gles.glHasSRGBDecode) << what;
             EXPECT_EQ(caps.shaderFeatureBits & 0x1000u, 0u) << what;
             EXPECT_TRUE(caps.gles.glHasVertexArrayObjects) << "tested even when clamped";
             EXPECT_TRUE(caps.gles.glHasUniformBuffers) << what;
             EXPECT_EQ(caps.currentTier, 1) << what;
         }},
        {"clamped ES 3.1 AEP still tests its stages",
         {3,
          2,
          true,
          {"GL_EXT_geometry_shader", "GL_EXT_tessellation_shader", "GL_KHR_blend_equation_advanced"},
          {}},
         kGLContextLevelES31AEP,
         true,
         [](const GraphicsCaps& caps, const char* what)
         {
             EXPECT_EQ(caps.shaderFeatureBits & 0x31000u, 0x31000u) << what;
             EXPECT_TRUE(caps.hasAdvancedBlend) << what;
             EXPECT_FALSE(caps.hasAdvancedBlendCoherent) << what;
             EXPECT_EQ(caps.copyTextureSupport, 31) << what;
         }},
        {"desktop 3.3 with old extensions",
         {3,
          3,
          false,
          {"GL_ARB_compute_shader", "GL_ARB_shader_image_load_store", "GL_ARB_shader_storage_buffer_object",
           "GL_ARB_draw_indirect", "GL_ARB_texture_cube_map_array"},
          {{GL_MAX_IMAGE_UNITS, 8}, {GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, 16}}},
         kGLContextLevelCore45,
         false,
         [](const GraphicsCaps& caps, const char* what)
         {
             EXPECT_EQ(caps.gles.glContextLevel, kGLContextLevelCore33) << what;
             EXPECT_EQ(caps.shaderFeatureBits & 0xe000u, 0xe000u) << "compute, random writes, cube arrays";
             EXPECT_EQ(caps.maxRandomWriteTargets, 8) << what;
             EXPECT_TRUE(caps.gles.glHasDrawIndirect) << what;
             EXPECT_FALSE(caps.gles.glHasTextureBuffer) << what;
             EXPECT_FALSE(caps.hasMirrorOnceWrap) << what;
             ASSERT_EQ(caps.gles.glGpuProgramTypeCount, 1) << what;
         }},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> arguments;
        if (c.clamped)
            arguments.push_back("-force-clamped");
        TestCommandLine commandLine(arguments);
        FakeGLDriver driver;
        GraphicsCaps caps;
        RunPass(c.driver, c.level, caps, driver);
        c.check(caps, c.what);
    }
}

TEST(GLCapabilityDetectionTest, GPUFamiliesComeFromCaseSensitiveNames)
{
    struct Case
    {
        const char* renderer;
        const char* vendor;
        int level;
        bool (*flag)(const GraphicsCapsGLES&);
        int tier;
    };
#define MOXEL_FLAG(field) [](const GraphicsCapsGLES& gl) { return gl.field; }
    const Case cases[] = {
        {"PowerVR Rogue GE8320", "Imagination", kGLContextLevelES30, MOXEL_FLAG(glIsPowerVR), 1},
        {"Mali-G76", "ARM", kGLContextLevelES30, MOXEL_FLAG(glIsMali), 1},
        {"Adreno (TM) 640", "Qualcomm", kGLContextLevelES30, MOXEL_FLAG(glIsAdreno), 1},
        {"NVIDIA Tegra X1", "NVIDIA", kGLContextLevelES30, MOXEL_FLAG(glIsTegra), 1},
        {"Mesa Intel(R) UHD Graphics", "Intel", kGLContextLevelCore45, MOXEL_FLAG(glIsIntel), 2},
        {"NVIDIA GeForce GTX 1080", "NVIDIA Corporation", kGLContextLevelCore45, MOXEL_FLAG(glIsNvidia), 2},
        {"AMD Radeon RX 580", "AMD", kGLContextLevelCore45, MOXEL_FLAG(glIsAMD), 2},
        {"GC7000", "Vivante Corporation", kGLContextLevelES30, MOXEL_FLAG(glIsVivante), 1},
        {"Mali-400 MP", "ARM", kGLContextLevelES20, MOXEL_FLAG(glIsLowEndES20Gpu), 0},
    };
#undef MOXEL_FLAG
    for (const Case& c : cases)
    {
        FakeGLDriver driver;
        GraphicsCaps caps;
        const bool es = IsGLESContextLevel(c.level);
        RunPass({es ? 3 : 4, es ? 0 : 5, es, {}, {}, c.renderer, c.vendor}, c.level, caps, driver);
        EXPECT_TRUE(c.flag(caps.gles)) << c.renderer;
        EXPECT_EQ(caps.currentTier, c.tier) << c.renderer;
    }

    struct Negative
    {
        const char* renderer;
        const char* vendor;
        int level;
    };
    const Negative negatives[] = {
        {"nvidia geforce", "nvidia", kGLContextLevelCore45},    // lower case names nothing
        {"Vivante GC7000", "Some Vendor", kGLContextLevelES30}, // Vivante is asked of the vendor
        {"Mali-400 MP", "ARM", kGLContextLevelES30},            // low-end only at ES 2.0
    };
    for (const Negative& n : negatives)
    {
        FakeGLDriver driver;
        GraphicsCaps caps;
        const bool es = IsGLESContextLevel(n.level);
        RunPass({es ? 3 : 4, es ? 0 : 5, es, {}, {}, n.renderer, n.vendor}, n.level, caps, driver);
        const GraphicsCapsGLES& gl = caps.gles;
        EXPECT_FALSE(gl.glIsNvidia || gl.glIsVivante || gl.glIsLowEndES20Gpu) << n.renderer;
    }
    EXPECT_EQ(DefaultGraphicsTier(kGLContextLevelES30, "Mali-400 MP"), 1);

    // An early Radeon loses texture swizzling even at 3.3; the Adreno 3 depth-cube quirk at ES 2.0.
    FakeGLDriver radeon;
    GraphicsCaps radeonCaps;
    RunPass({3, 3, false, {"GL_ARB_texture_swizzle"}, {}, "ATI Radeon HD 4850", "ATI"}, kGLContextLevelCore33,
            radeonCaps, radeon);
    EXPECT_TRUE(radeonCaps.gles.glIsAMD);
    EXPECT_FALSE(radeonCaps.gles.glHasTextureSwizzle);
    EXPECT_TRUE(radeonCaps.gles.glDesktopES2CompatQuirk);
    FakeGLDriver adreno;
    GraphicsCaps adrenoCaps;
    RunPass({2,
             0,
             true,
             {"GL_OES_depth_texture", "GL_OES_packed_depth_stencil"},
             {},
             "Adreno (TM) 305",
             "Qualcomm"},
            kGLContextLevelES20, adrenoCaps, adreno);
    EXPECT_TRUE(adrenoCaps.gles.glAdrenoDepthCubemapQuirk);
    EXPECT_FALSE(adrenoCaps.hasDepthStencilTextures);
    EXPECT_TRUE(adrenoCaps.isMobileGpu);
    // The disjoint timer is ignored on NVIDIA.
    FakeGLDriver nvidia;
    GraphicsCaps nvidiaCaps;
    RunPass({3, 0, true, {"GL_EXT_disjoint_timer_query"}, {}, "NVIDIA Tegra", "NVIDIA"}, kGLContextLevelES30,
            nvidiaCaps, nvidia);
    EXPECT_FALSE(nvidiaCaps.gles.glHasDisjointTimerQuery);
    EXPECT_FALSE(nvidiaCaps.hasTimerQuery);
}

TEST(GLCapabilityDetectionTest, VersionStringsSplitIntoTheirParts)
{
    struct Case
    {
        const char* version;
        const char* display;
        const char* driver;
        int esMajor;
    };
    const Case cases[] = {
        {"OpenGL ES 3.2 build 1.10 rev 5", "OpenGL ES 3.2 build 1.10 rev 5", "build 1.10 rev 5", 3},
        {"OpenGL ES 2.0", "OpenGL ES 2.0", "n/a", 2},
        {"OpenGL  ES  3.1   Mesa 22.3.6", "OpenGL  ES  3.1   Mesa 22.3.6", "Mesa 22.3.6", 3},
        {"4.5.0 NVIDIA 384.90", "OpenGL 4.5.0 NVIDIA 384.90", "n/a", 0},
        {"", "OpenGL ", "n/a", 0},
        {"OpenGL 4.6", "OpenGL 4.6", "n/a", 0},
    };
    for (const Case& c : cases)
    {
        const GLVersionStringParts parts = SplitGLVersionString(c.version);
        EXPECT_STREQ(parts.displayVersion.c_str(), c.display) << c.version;
        EXPECT_STREQ(parts.driverVersion.c_str(), c.driver) << c.version;
        EXPECT_EQ(parts.esMajorVersion, c.esMajor) << c.version;
    }
}

TEST(GLCapabilityDetectionTest, VideoMemoryComesFromTheMemoryQueries)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> extensions;
        std::vector<std::pair<GLenum, GLint>> integers;
        bool glxQuery;
        float expected;
    };
    const Case cases[] = {
        {"nothing answers", {}, {}, false, 512.0f},
        {"NVIDIA in kilobytes",
         {"GL_NVX_gpu_memory_info"},
         {{kGL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX, 4194304}},
         false,
         4096.0f},
        {"the GLX query wins",
         {"GL_NVX_gpu_memory_info"},
         {{kGL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX, 1048576}, {kGLX_RENDERER_VIDEO_MEMORY_MESA, 4096}},
         true,
         4096.0f},
        {"a small figure is raised", {}, {{kGLX_RENDERER_VIDEO_MEMORY_MESA, 64}}, true, 128.0f},
        {"a GLX query that does not answer counts for nothing", {}, {}, true, 512.0f},
    };
    for (const Case& c : cases)
    {
        FakeGLDriver driver;
        if (c.glxQuery)
            driver.Offer("glXQueryCurrentRendererIntegerMESA");
        GraphicsCaps caps;
        RunPass({4, 5, false, c.extensions, c.integers, nullptr, nullptr}, kGLContextLevelCore45, caps,
                driver);
        EXPECT_EQ(caps.videoMemoryMegabytes, c.expected) << c.what;
    }
}

TEST(GLCapabilityDetectionTest, TheIdentityIsStoredAndLogged)
{
    FakeGLDriver driver;
    LogCapture log;
    GraphicsCaps caps;
    RunPass({3, 2, true, {"GL_A", "GL_B"}, {}, "Fake GPU", "Fake Inc"}, kGLContextLevelES31AEP, caps, driver);
    EXPECT_STREQ(caps.rendererText.c_str(), "Fake GPU");
    EXPECT_STREQ(caps.vendorText.c_str(), "Fake Inc");
    EXPECT_STREQ(caps.driverVersionText.c_str(), "OpenGL ES 3.2 Fake 1.0");
    EXPECT_STREQ(caps.apiVersionText.c_str(), "OpenGL ES 3.2 Fake 1.0");
    EXPECT_STREQ(caps.driverDetailsText.c_str(), "Fake 1.0");
    const std::string output = log.Output();
    EXPECT_NE(output.find(
                  "Renderer: Fake GPU\nVendor:   Fake Inc\nVersion:  OpenGL ES 3.2 Fake 1.0\nGLES:     3\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find(" GL_A GL_B\n"), std::string::npos) << output;

    FakeGLDriver empty;
    LogCapture emptyLog;
    GraphicsCaps emptyCaps;
    RunPass({4, 5, false, {}, {}, nullptr, nullptr}, kGLContextLevelCore45, emptyCaps, empty);
    EXPECT_NE(emptyLog.Output().find("glGetString(GL_EXTENSIONS) - failure\n"), std::string::npos);
}

TEST(GLCapabilityDetectionTest, DrmIdentifiersAreHexadecimalFirstLines)
{
    ScratchFolder folder;
    const std::string path = folder.Path();
    const auto write = [&path](const char* name, const char* text)
    {
        FILE* file = std::fopen((path + "/" + name).c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs(text, file);
        std::fclose(file);
    };
    write("vendor", "0x1002\n");
    write("device", "0x10de\nsecond line\n");
    int vendor = 7;
    int device = 7;
    ReadDrmDeviceIDs(path.c_str(), vendor, device);
    EXPECT_EQ(vendor, 4098);
    EXPECT_EQ(device, 4318);
    int untouched = 9;
    int alsoUntouched = 9;
    ReadDrmDeviceIDs((path + "/missing").c_str(), untouched, alsoUntouched);
    EXPECT_EQ(untouched, 9);
    EXPECT_EQ(alsoUntouched, 9);
}
} // namespace
