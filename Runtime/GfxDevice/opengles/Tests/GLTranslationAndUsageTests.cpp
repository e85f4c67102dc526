// The translation tables, the per-format usage table and the GL forms of blend and stencil states,
// over the scripted driver at the levels and extension sets that decide them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GLBlendStencilStates.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLExtraTokens.h"
#include "Runtime/GfxDevice/opengles/GLTranslationTables.h"
#include "Runtime/GfxDevice/opengles/Tests/FakeGLDriver.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Tests/Support/TestCommandLine.h"

namespace
{
constexpr std::uint32_t S = 2;
constexpr std::uint32_t W = 4;
constexpr std::uint32_t R = 8;

struct LayerSetup
{
    int major;
    int minor;
    bool embedded;
    int level;
    std::vector<std::string> extensions;
    const char* renderer;
    bool clamped;
};

// A layer initialised over the scripted driver; the driver lives as long as the fixture.
struct InitialisedLayer
{
    explicit InitialisedLayer(const LayerSetup& setup)
        : commandLine(setup.clamped ? std::vector<std::string>{"-force-clamped"} : std::vector<std::string>{})
    {
        driver.SetVersion(setup.major, setup.minor, setup.embedded);
        for (const std::string& extension : setup.extensions)
            driver.extensions.push_back(extension);
        if (setup.renderer != nullptr)
            driver.renderer = setup.renderer;
        int level = setup.level;
        initialised = layer.Init(level, caps);
    }

    TestCommandLine commandLine;
    FakeGLDriver driver;
    GraphicsCaps caps;
    CallLayerGLES layer;
    bool initialised = false;
};

TEST(GLFormatUsageTest, UsageFollowsTheLevelTheExtensionsAndTheGPU)
{
    struct Expect
    {
        int format;
        std::uint32_t usage;
    };
    struct Case
    {
        const char* what;
        LayerSetup setup;
        std::vector<Expect> expects;
    };
    const Case cases[] = {
        {"core 4.5 with compute",
         {4, 5, false, kGLContextLevelCore45, {}, nullptr, false},
         {{8, S | R | W},
          {7, S | R},
          {16, S | R | W},
          {5, S | R | W},
          {102, S},
          {90, S},
          {61, S},
          {85, S | R},
          {114, S},
          {124, 0},
          {137, R},
          {139, R},
          {140, R},
          {0, 0}}},
        {"bare ES 2.0",
         {2, 0, true, kGLContextLevelES20, {}, nullptr, false},
         {{8, S | R},
          {5, 0},
          {61, S},
          {83, S | R},
          {86, 0},
          {84, 0},
          {90, 0},
          {89, 0},
          {113, 0},
          {48, 0},
          {139, 0}}},
        {"Intel at ES 2.0 without S3TC has no sRGB S3TC either",
         {2, 0, true, kGLContextLevelES20, {}, "Mesa Intel(R) HD Graphics", false},
         {{89, 0}, {91, 0}, {93, 0}}},
        {"Intel at ES 2.0 with S3TC decodes its sRGB forms",
         {2,
          0,
          true,
          kGLContextLevelES20,
          {"GL_EXT_texture_compression_s3tc"},
          "Mesa Intel(R) HD Graphics",
          false},
         {{89, S}, {91, S}, {93, S}, {90, S}}},
        {"AMD offers no ETC2 or EAC",
         {4, 5, false, kGLContextLevelCore45, {}, "AMD Radeon RX 580", false},
         {{113, 0}, {114, 0}, {119, 0}, {123, 0}}},
        {"AMD with ETC1",
         {4,
          5,
          false,
          kGLContextLevelCore45,
          {"GL_OES_compressed_ETC1_RGB8_texture"},
          "AMD Radeon RX 580",
          false},
         {{113, S}, {115, 0}}},
        {"clamped ES 3.1 AEP keeps ASTC",
         {3, 2, true, kGLContextLevelES31AEP, {"GL_KHR_texture_compression_astc_ldr"}, nullptr, true},
         {{124, S}, {135, S}}},
        {"clamped ES 3.1 drops ASTC",
         {3, 1, true, kGLContextLevelES31, {"GL_KHR_texture_compression_astc_ldr"}, nullptr, true},
         {{124, 0}}},
        {"ES 3.0 with half-float colour buffers",
         {3, 0, true, kGLContextLevelES30, {"GL_EXT_color_buffer_half_float"}, nullptr, false},
         {{45, S | R}, {48, S | R}, {49, S}, {113, S}, {8, S | R}}},
        {"Adreno 3 at ES 3.0 loses small half-float targets",
         {3, 0, true, kGLContextLevelES30, {"GL_EXT_color_buffer_float"}, "Adreno (TM) 330", false},
         {{45, S}, {46, S}, {48, S | R}, {49, S | R}}},
    };
    for (const Case& c : cases)
    {
        InitialisedLayer gl(c.setup);
        ASSERT_TRUE(gl.initialised) << c.what;
        for (const Expect& expect : c.expects)
            EXPECT_EQ(gl.caps.formatSupportBits[expect.format], expect.usage)
                << c.what << ": format " << expect.format;
        for (int format = 0; format < kGraphicsFormatCount; ++format)
            EXPECT_EQ(gl.caps.formatSupportBits[format] & 0x70u, 0u)
                << "no multisampled usage, format " << format;
    }
}

TEST(GLFormatUsageTest, SupportTablesReadTheLinearFormatOfEachTextureAndRenderTextureFormat)
{
    // Texture formats by their sampling bit, render-texture formats by rendering and random writes:
    // RGBA32 (4) and BGRA32 (14) are their UNorm formats 8 and 66, ETC2 (45) is 115, RGBA half
    // (17) 48; render textures ARGB32 (0) 8, ARGB half (2) 48, R float (14) 49, depth (1) 139.
    struct Expect
    {
        int format;
        bool value;
    };
    struct Case
    {
        const char* what;
        LayerSetup setup;
        std::vector<Expect> sampled, rendered, randomWrite;
    };
    const Case cases[] = {
        {"core 4.5 with compute",
         {4, 5, false, kGLContextLevelCore45, {}, nullptr, false},
         {{4, true}, {14, true}, {45, true}, {17, true}, {0, false}},
         {{0, true}, {2, true}, {14, true}, {1, true}},
         {{0, true}, {14, true}, {1, false}}},
        {"AMD at core 4.5 offers no ETC2",
         {4, 5, false, kGLContextLevelCore45, {}, "AMD Radeon RX 580", false},
         {{45, false}, {4, true}},
         {},
         {}},
        {"ES 3.0 with half-float colour buffers and no compute",
         {3, 0, true, kGLContextLevelES30, {"GL_EXT_color_buffer_half_float"}, nullptr, false},
         {{17, true}, {4, true}},
         {{2, true}, {14, false}, {0, true}},
         {{0, false}, {2, false}}},
    };
    for (const Case& c : cases)
    {
        InitialisedLayer gl(c.setup);
        ASSERT_TRUE(gl.initialised) << c.what;
        for (const Expect& e : c.sampled)
            EXPECT_EQ(gl.caps.sampledFormatTable[e.format], e.value) << c.what << ": texture format " << e.format;
        for (const Expect& e : c.rendered)
            EXPECT_EQ(gl.caps.renderFormatTable[e.format], e.value) << c.what << ": render format " << e.format;
        for (const Expect& e : c.randomWrite)
            EXPECT_EQ(gl.caps.randomWriteFormatTable[e.format], e.value)
                << c.what << ": random-write format " << e.format;
    }
}

TEST(GLTranslationTablesTest, FormatsTranslateForTheLevelAndCapabilities)
{
    {
        InitialisedLayer gl({4, 5, false, kGLContextLevelCore45, {}, nullptr, false});
        ASSERT_TRUE(gl.initialised);
        const GLTranslationTables& tables = gl.layer.GetTranslationTables();
        const GLFormatDesc& rgba8 = tables.GetFormatDesc(8);
        EXPECT_EQ(rgba8.internalFormat, static_cast<GLenum>(GL_RGBA8));
        EXPECT_EQ(rgba8.externalFormat, static_cast<GLenum>(GL_RGBA));
        EXPECT_EQ(rgba8.type, static_cast<GLenum>(GL_UNSIGNED_BYTE));
        EXPECT_NE(rgba8.useTextureStorage, 0u);
        EXPECT_EQ(tables.GetFormatDesc(57).externalFormat, static_cast<GLenum>(GL_RGBA_INTEGER))
            << "an integer format takes integer data";
        EXPECT_EQ(tables.GetFormatDesc(66).internalFormat, static_cast<GLenum>(GL_RGBA8)) << "swizzled BGRA";
        EXPECT_EQ(tables.GetFormatDesc(66).externalFormat, static_cast<GLenum>(GL_RGBA));
        EXPECT_EQ(tables.GetFormatDesc(70).internalFormat, static_cast<GLenum>(GL_RGBA8UI));
        const std::uint8_t redBlueSwapped[4] = {kGLSwizzleBlue, kGLSwizzleGreen, kGLSwizzleRed, kGLSwizzleAlpha};
        EXPECT_TRUE(std::equal(redBlueSwapped, redBlueSwapped + 4, tables.GetFormatDesc(70).swizzle));
        EXPECT_EQ(tables.GetFormatDesc(94).internalFormat,
                  static_cast<GLenum>(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT));
        EXPECT_EQ(tables.GetFormatDesc(94).externalFormat, 0u);
        EXPECT_EQ(tables.GetFormatDesc(113).internalFormat, static_cast<GLenum>(GL_COMPRESSED_RGB8_ETC2));
        EXPECT_EQ(tables.GetFormatDesc(139).internalFormat, static_cast<GLenum>(GL_DEPTH24_STENCIL8))
            << "the automatic depth target is a depth format";
        EXPECT_EQ(tables.GetFormatDesc(137).internalFormat, static_cast<GLenum>(GL_RGBA8));
        EXPECT_EQ(tables.GetFormatDesc(138).internalFormat, static_cast<GLenum>(GL_RGBA16F));
        EXPECT_EQ(tables.GetFormatDesc(500).internalFormat, 0u) << "outside the table";
        EXPECT_EQ(tables.GetVertexFormat(1).type, static_cast<GLenum>(GL_HALF_FLOAT));
        EXPECT_EQ(tables.GetVertexFormat(7).kind, static_cast<std::uint32_t>(kGLVertexAttribInteger));
        EXPECT_EQ(tables.GetVertexFormat(4).kind, static_cast<std::uint32_t>(kGLVertexAttribNormalized));
        EXPECT_EQ(tables.GetLabelIdentifier(9), static_cast<GLenum>(GL_FRAMEBUFFER));
        EXPECT_EQ(tables.GetFramebufferTarget(0), static_cast<GLenum>(GL_DRAW_FRAMEBUFFER));
        EXPECT_EQ(tables.GetFramebufferTarget(1), static_cast<GLenum>(GL_READ_FRAMEBUFFER));
    }
    {
        InitialisedLayer gl(
            {2, 0, true, kGLContextLevelES20, {"GL_EXT_sRGB", "GL_NV_sRGB_formats"}, nullptr, false});
        ASSERT_TRUE(gl.initialised);
        const GLTranslationTables& tables = gl.layer.GetTranslationTables();
        EXPECT_EQ(tables.GetFormatDesc(4).internalFormat, kGL_SRGB_ALPHA_EXT);
        EXPECT_EQ(tables.GetFormatDesc(4).externalFormat, kGL_SRGB_ALPHA_EXT);
        EXPECT_EQ(tables.GetFormatDesc(4).type, static_cast<GLenum>(GL_UNSIGNED_BYTE));
        EXPECT_EQ(tables.GetFormatDesc(8).internalFormat, static_cast<GLenum>(GL_RGBA8));
        EXPECT_EQ(tables.GetFormatDesc(66).internalFormat, kGL_BGRA_EXT) << "no swizzle, no storage";
        EXPECT_EQ(tables.GetFormatDesc(61).internalFormat, static_cast<GLenum>(GL_ALPHA));
        EXPECT_EQ(tables.GetFormatDesc(113).internalFormat, kGL_ETC1_RGB8_OES);
        EXPECT_EQ(tables.GetFormatDesc(45).type, kGL_HALF_FLOAT_OES);
        EXPECT_EQ(tables.GetVertexFormat(1).type, kGL_HALF_FLOAT_OES);
        EXPECT_EQ(tables.GetFramebufferTarget(0), static_cast<GLenum>(GL_FRAMEBUFFER));
        EXPECT_EQ(tables.GetFormatDesc(139).internalFormat, static_cast<GLenum>(GL_DEPTH_COMPONENT16))
            << "without depth 24 or packed depth the automatic depth is 16-bit";
    }
    {
        // ES 3.0 with storage but without swizzle is impossible, so a clamped ES 2.0 with storage
        // shows the BGRA8 form; a desktop level keeps RGBA8 inside.
        InitialisedLayer gl({2,
                             0,
                             true,
                             kGLContextLevelES20,
                             {"GL_EXT_texture_storage", "GL_APPLE_texture_max_level"},
                             nullptr,
                             false});
        ASSERT_TRUE(gl.initialised);
        EXPECT_TRUE(gl.caps.gles.glHasTextureStorage);
        EXPECT_EQ(gl.layer.GetTranslationTables().GetFormatDesc(66).internalFormat,
                  static_cast<GLenum>(GL_BGRA8_EXT));
        EXPECT_EQ(gl.layer.GetTranslationTables().GetFormatDesc(66).externalFormat, kGL_BGRA_EXT);
        const GLFormatDesc identity;
        EXPECT_TRUE(std::equal(identity.swizzle, identity.swizzle + 4,
                               gl.layer.GetTranslationTables().GetFormatDesc(66).swizzle))
            << "GL takes the blue-first data itself";
    }
}

TEST(GLTranslationTablesTest, TargetsSamplerTypesAndTheReverseFormatMap)
{
    InitialisedLayer gl({3, 2, true, kGLContextLevelES31AEP, {}, nullptr, false});
    ASSERT_TRUE(gl.initialised);
    GLTranslationTables& tables = gl.layer.GetTranslationTables();
    EXPECT_EQ(tables.GetDimensionOfTarget(GL_TEXTURE_CUBE_MAP_ARRAY), 6);
    EXPECT_EQ(tables.GetDimensionOfTarget(GL_TEXTURE_BUFFER), 7);
    EXPECT_EQ(tables.GetDimensionOfTarget(kGL_TEXTURE_EXTERNAL_OES), -1);
    EXPECT_EQ(tables.GetDimensionOfSamplerType(GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE), 2);
    EXPECT_EQ(tables.GetDimensionOfSamplerType(GL_SAMPLER_CUBE_SHADOW), 4);
    EXPECT_EQ(tables.GetDimensionOfSamplerType(GL_FLOAT_VEC4), -1);
    EXPECT_EQ(GLSamplerTypeToTextureDimension(GL_SAMPLER_3D), 3) << "through the current layer";

    EXPECT_EQ(tables.GetTargetCount(2), 1);
    EXPECT_TRUE(tables.RegisterTextureTarget(2, kGL_TEXTURE_EXTERNAL_OES, kGL_SAMPLER_EXTERNAL_OES));
    EXPECT_EQ(tables.GetTargetCount(2), 2);
    EXPECT_EQ(tables.GetTarget(2, 0), static_cast<GLenum>(GL_TEXTURE_2D));
    EXPECT_EQ(tables.GetTarget(2, 1), kGL_TEXTURE_EXTERNAL_OES);
    EXPECT_EQ(tables.GetTarget(2, 2), 0u);
    EXPECT_EQ(tables.GetDimensionOfTarget(kGL_TEXTURE_EXTERNAL_OES), 2);
    EXPECT_EQ(tables.GetDimensionOfSamplerType(kGL_SAMPLER_EXTERNAL_OES), 2);
    EXPECT_TRUE(tables.RegisterTextureTarget(2, kGL_TEXTURE_EXTERNAL_OES, kGL_SAMPLER_EXTERNAL_OES))
        << "registering again for the same dimension changes nothing";
    EXPECT_EQ(tables.GetTargetCount(2), 2);
    EXPECT_FALSE(tables.RegisterTextureTarget(3, kGL_TEXTURE_EXTERNAL_OES, 0x9999));
    EXPECT_FALSE(tables.RegisterTextureTarget(3, 0x9998, GL_SAMPLER_2D)) << "the sampler type is 2D's";
    EXPECT_FALSE(tables.RegisterTextureTarget(9, 0x9997, 0x9996));
    EXPECT_EQ(tables.GetTargetCount(3), 1);

    struct Reverse
    {
        GLenum internalFormat;
        int format;
    };
    const Reverse reverses[] = {
        {GL_COMPRESSED_RGBA8_ETC2_EAC, 119},
        {GL_RGB8, 7},
        {kGL_ALPHA8, 61},
        {GL_SRGB8_ALPHA8, 4},
        {kGL_ETC1_RGB8_OES, 115},
        {GL_BGRA8_EXT, 66},
        {GL_COMPRESSED_RGBA_ASTC_12x12_KHR, 135},
    };
    for (const Reverse& reverse : reverses)
        EXPECT_EQ(GLTranslationTables::GfxFormatFromGLInternalFormat(reverse.internalFormat), reverse.format)
            << reverse.internalFormat;
    LogCapture log;
    EXPECT_EQ(GLTranslationTables::GfxFormatFromGLInternalFormat(GL_RGBA32UI), 0) << "unlisted: no format";
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("0x8d70"), std::string::npos) << log.Entries()[0].message;
}

GfxBlendState DefaultBlend()
{
    GfxBlendState state = {};
    for (GfxBlendTargetState& target : state.renderTargets)
        target = GfxBlendTargetState{15, 1, 0, 1, 0, 0, 0, 0};
    return state;
}

TEST(GLBlendStencilStatesTest, BlendFormsSayWhetherBlendingIsNeeded)
{
    GfxBlendStateGL gl;
    MakeBlendStateGL(gl, DefaultBlend());
    EXPECT_FALSE(gl.blendingNeeded);
    for (const GfxBlendTargetStateGL& target : gl.gl)
    {
        EXPECT_EQ(target.operationKind, 0);
        EXPECT_EQ(target.srcColor, GL_ONE);
        EXPECT_EQ(target.dstAlpha, GL_ZERO);
        EXPECT_EQ(target.colorEquation, GL_FUNC_ADD);
    }

    GfxBlendState max = DefaultBlend();
    max.renderTargets[5].blendOp = 4;
    MakeBlendStateGL(gl, max);
    EXPECT_TRUE(gl.blendingNeeded);
    EXPECT_EQ(gl.gl[5].operationKind, kGLBlendOperationMinMax);
    EXPECT_EQ(gl.gl[5].colorEquation, GL_MAX);
    EXPECT_EQ(gl.gl[4].operationKind, 0);

    GfxBlendState flagged = DefaultBlend();
    flagged.flags = 1;
    MakeBlendStateGL(gl, flagged);
    EXPECT_TRUE(gl.blendingNeeded);
    EXPECT_EQ(gl.flags, 1u);

    GfxBlendState alpha = DefaultBlend();
    alpha.renderTargets[0] = GfxBlendTargetState{15, 5, 10, 1, 10, 0, 0, 0};
    alpha.renderTargets[1].blendOpAlpha = 21;
    alpha.renderTargets[2].blendOp = 15;
    MakeBlendStateGL(gl, alpha);
    EXPECT_EQ(gl.gl[0].srcColor, GL_SRC_ALPHA);
    EXPECT_EQ(gl.gl[0].dstColor, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(gl.gl[1].alphaEquation, GL_MULTIPLY_KHR);
    EXPECT_EQ(gl.gl[1].operationKind, kGLBlendOperationAdvanced);
    EXPECT_EQ(gl.gl[2].colorEquation, GL_XOR);
    EXPECT_EQ(gl.gl[2].operationKind, kGLBlendOperationLogic) << "a logic operation, not an equation";

    // Values outside the engine's tables are reported and pass through.
    GfxBlendState broken = DefaultBlend();
    broken.renderTargets[3].srcBlend = 200;
    broken.renderTargets[3].blendOp = 99;
    LogCapture log;
    MakeBlendStateGL(gl, broken);
    EXPECT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(gl.gl[3].srcColor, GL_ONE);
    EXPECT_EQ(gl.gl[3].colorEquation, GL_FUNC_ADD);
    EXPECT_FALSE(gl.blendingNeeded);
}

TEST(GLBlendStencilStatesTest, StencilFormsTranslateFunctionsAndOperations)
{
    GfxStencilState state = {};
    state.readMask = 255;
    state.writeMask = 255;
    state.front = {8, 0, 0, 0};
    state.back = {8, 0, 0, 0};
    GfxStencilStateGL gl;
    MakeStencilStateGL(gl, state);
    for (std::uint16_t function : {gl.frontFunc, gl.backFunc})
        EXPECT_EQ(function, GL_ALWAYS);
    for (std::uint16_t operation :
         {gl.frontPass, gl.frontFail, gl.frontDepthFail, gl.backPass, gl.backFail, gl.backDepthFail})
        EXPECT_EQ(operation, GL_KEEP);

    state.enabled = 1;
    state.front = {3, 2, 6, 7};
    state.back = {0, 1, 5, 200};
    MakeStencilStateGL(gl, state);
    EXPECT_EQ(gl.frontFunc, GL_EQUAL);
    EXPECT_EQ(gl.frontPass, GL_REPLACE);
    EXPECT_EQ(gl.frontFail, GL_INCR_WRAP);
    EXPECT_EQ(gl.frontDepthFail, GL_DECR_WRAP);
    EXPECT_EQ(gl.backFunc, GL_ALWAYS) << "0 is a disabled comparison";
    EXPECT_EQ(gl.backPass, GL_ZERO);
    EXPECT_EQ(gl.backFail, GL_INVERT);
    EXPECT_EQ(gl.backDepthFail, GL_KEEP) << "outside the table";
    EXPECT_EQ(gl.source.enabled, 1);
}
} // namespace
