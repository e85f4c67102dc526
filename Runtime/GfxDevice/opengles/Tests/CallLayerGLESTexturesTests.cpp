// Textures and samplers: storage levels, compressed levels at their real sizes, the unit and sampler
// caches and sampling state over the scripted driver, and on llvmpipe every samplable uncompressed
// format uploading and reading back unchanged.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GLCompressedFormats.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/Tests/FakeGLDriver.h"
#include "Runtime/GfxDevice/opengles/Tests/RealGLLayerFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
constexpr int kFormatRGBA8 = 8;
constexpr int kFormatDXT5 = 94;

class GLTextureCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Driver.integers[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = 8;
        ASSERT_TRUE(m_Layer.Init(m_Level, m_Caps));
        m_Layer.ApplyDefaultState(m_Context);
        m_Driver.StartRecording();
    }

    // The values of the recorded glTexParameteri calls of that parameter.
    std::vector<double> ParameterValues(GLenum parameter, const char* call = "glTexParameteri") const
    {
        std::vector<double> values;
        for (const FakeGLCall& c : m_Driver.CallsOf(call))
        {
            if (c.args[1] == parameter)
                values.push_back(c.args[2]);
        }
        return values;
    }

    FakeGLDriver m_Driver;
    GraphicsCaps m_Caps;
    CallLayerGLES m_Layer;
    ContextRecordGLES m_Context;
    int m_Level = kGLContextLevelCore45;
};

TEST_F(GLTextureCacheTest, StorageLevelsDropMipsSmallerThanABlock)
{
    ASSERT_EQ(m_Layer.GetTranslationTables().GetFormatDesc(kFormatDXT5).internalFormat,
              GLenum(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT));
    struct Case
    {
        int format;
        int mips;
        int levels;
    };
    const Case cases[] = {
        {kFormatDXT5, 10, 8}, {kFormatDXT5, 1, 1}, {kFormatDXT5, 3, 1}, {kFormatRGBA8, 10, 10}};
    for (const Case& c : cases)
    {
        m_Driver.StartRecording();
        const GLuint texture = m_Layer.CreateTexture(GL_TEXTURE_2D, c.format, c.mips, 512, 512, 1);
        EXPECT_NE(texture, 0u);
        const std::vector<FakeGLCall> storage = m_Driver.CallsOf("glTexStorage2D");
        ASSERT_EQ(storage.size(), 1u) << m_Driver.Describe();
        EXPECT_EQ(storage[0].args[1], c.levels) << c.format << " with " << c.mips;
        EXPECT_EQ(ParameterValues(GL_TEXTURE_MAX_LEVEL), std::vector<double>{double(c.levels - 1)});
        // The unit's binding is what it was.
        EXPECT_EQ(m_Layer.GetBoundTexture(0), 0u);
    }
}

TEST_F(GLTextureCacheTest, CompressedLevelsWithoutStorageGetTheirRealSizesAndNoGeneratedChain)
{
    m_Caps.gles.glHasTextureStorage = false;
    m_Layer.GetTranslationTables().Init(m_Caps, m_Level);
    ASSERT_EQ(m_Layer.GetTranslationTables().GetFormatDesc(kFormatDXT5).useTextureStorage, 0u);
    m_Driver.StartRecording();
    const GLuint texture = m_Layer.GenTexture();
    EXPECT_EQ(m_Layer.AllocateTextureStorage(texture, GL_TEXTURE_2D, kFormatDXT5, 5, 64, 32, 1), 3);
    const std::vector<FakeGLCall> images = m_Driver.CallsOf("glCompressedTexImage2D");
    ASSERT_EQ(images.size(), 3u) << m_Driver.Describe();
    // level, width, height, image size: 16 bytes per 4x4 block.
    const double expected[3][4] = {{0, 64, 32, 2048}, {1, 32, 16, 512}, {2, 16, 8, 128}};
    for (int level = 0; level < 3; ++level)
    {
        EXPECT_EQ(images[level].args[1], expected[level][0]);
        EXPECT_EQ(images[level].args[3], expected[level][1]);
        EXPECT_EQ(images[level].args[4], expected[level][2]);
        EXPECT_EQ(images[level].args[6], expected[level][3]);
    }
    EXPECT_TRUE(m_Driver.CallsOf("glGenerateMipmap").empty());

    // An uncompressed format without storage: level 0 and a generated chain.
    m_Driver.StartRecording();
    m_Layer.AllocateTextureStorage(m_Layer.GenTexture(), GL_TEXTURE_2D, kFormatRGBA8, 5, 64, 32, 1);
    EXPECT_EQ(m_Driver.CallsOf("glTexImage2D").size(), 1u);
    EXPECT_EQ(m_Driver.CallsOf("glGenerateMipmap").size(), 1u);
}

TEST_F(GLTextureCacheTest, DeletingATextureUnbindsEveryUnitAndKeepsTheActiveOne)
{
    m_Layer.BindTextureOnUnit(0, 40, GL_TEXTURE_2D);
    m_Layer.BindTextureOnUnit(5, 40, GL_TEXTURE_CUBE_MAP);
    m_Layer.BindTextureOnUnit(3, 41, GL_TEXTURE_2D);
    m_Layer.ActiveTexture(2);
    m_Driver.StartRecording();
    GLuint texture = 40;
    m_Layer.DeleteTexture(texture);
    EXPECT_EQ(texture, kInvalidGLName);
    const std::string calls = m_Driver.Describe();
    EXPECT_EQ(calls.substr(0, calls.find("glDeleteTextures")),
              "glActiveTexture(33984) glBindTexture(3553, 0) glActiveTexture(33989) "
              "glBindTexture(34067, 0) glActiveTexture(33986) ");
    EXPECT_EQ(m_Driver.CallsOf("glDeleteTextures").size(), 1u);
    EXPECT_EQ(m_Layer.GetActiveTexture(), 2u);
    EXPECT_EQ(m_Layer.GetBoundTexture(0), 0u);
    EXPECT_EQ(m_Layer.GetBoundTexture(5), 0u);
    EXPECT_EQ(m_Layer.GetBoundTexture(3), 41u);
    // Units past the cached set are refused.
    m_Driver.StartRecording();
    m_Layer.ActiveTexture(32);
    m_Layer.BindSampler(32, 1);
    EXPECT_TRUE(m_Driver.Calls().empty());
}

TEST_F(GLTextureCacheTest, ADeletedSamplerIsForgottenByItsUnits)
{
    GLuint sampler = m_Layer.CreateSampler(2, 3, 1, 0, 0);
    m_Layer.BindSampler(3, sampler);
    m_Layer.BindSampler(3, sampler);
    EXPECT_EQ(m_Driver.CallsOf("glBindSampler").size(), 1u);
    const GLuint name = sampler;
    m_Layer.DeleteSampler(sampler);
    EXPECT_EQ(sampler, kInvalidGLName);
    // GL hands the name out again: binding it must reach GL.
    m_Layer.BindSampler(3, name);
    EXPECT_EQ(m_Driver.CallsOf("glBindSampler").size(), 2u);
    // Trilinear without mip maps samples linearly; mirror-once without its support mirrors.
    EXPECT_EQ(ParameterValues(GL_TEXTURE_MIN_FILTER, "glSamplerParameteri"), std::vector<double>{GL_LINEAR});
    m_Caps.hasMirrorOnceWrap = false;
    m_Driver.StartRecording();
    m_Layer.CreateSampler(0, 3, 3, 3, 0);
    EXPECT_EQ(ParameterValues(GL_TEXTURE_WRAP_S, "glSamplerParameteri"),
              std::vector<double>{GL_MIRRORED_REPEAT});
}

TEST_F(GLTextureCacheTest, SamplingStateFollowsTheTables)
{
    m_Caps.hasMirrorOnceWrap = false;
    m_Caps.hasShadowMaps = true;
    GfxTextureSamplingParams sampling = {};
    sampling.filter = 2;
    sampling.wrapU = 3;
    sampling.wrapV = 1;
    sampling.wrapW = 0;
    m_Layer.ApplySamplerState(GL_TEXTURE_2D, sampling, false, 0, 1);
    EXPECT_EQ(ParameterValues(GL_TEXTURE_MIN_FILTER), std::vector<double>{GL_LINEAR});
    EXPECT_EQ(ParameterValues(GL_TEXTURE_WRAP_S), std::vector<double>{GL_MIRRORED_REPEAT});
    EXPECT_EQ(ParameterValues(GL_TEXTURE_WRAP_T), std::vector<double>{GL_CLAMP_TO_EDGE});
    EXPECT_EQ(ParameterValues(GL_TEXTURE_COMPARE_MODE), std::vector<double>{GL_COMPARE_REF_TO_TEXTURE});
    m_Driver.StartRecording();
    m_Caps.hasMirrorOnceWrap = true;
    m_Layer.ApplySamplerState(GL_TEXTURE_2D, sampling, true, 1, 1);
    EXPECT_EQ(ParameterValues(GL_TEXTURE_MIN_FILTER), std::vector<double>{GL_LINEAR_MIPMAP_LINEAR});
    EXPECT_EQ(ParameterValues(GL_TEXTURE_WRAP_S), std::vector<double>{GL_MIRROR_CLAMP_TO_EDGE});
    EXPECT_EQ(ParameterValues(GL_TEXTURE_COMPARE_MODE), std::vector<double>{GL_NONE});
}

// A sparse-texture driver: pages of kSparsePage texels (0 for a format without pages) and
// kSparseLevels sparse levels; everything goes to the recording driver as well.
struct ScriptedSparseDriver
{
    static inline GLint page = 256;
    static inline GLint levels = 3;
    static void APIENTRY InternalFormat(GLenum target, GLenum format, GLenum name, GLsizei, GLint* out)
    {
        FakeGLDriver::Current()->Record("glGetInternalformativ", {double(target), double(format), double(name)});
        *out = page;
    }
    static void APIENTRY GetTexParameter(GLenum target, GLenum name, GLint* out)
    {
        FakeGLDriver::Current()->Record("glGetTexParameteriv", {double(target), double(name)});
        *out = name == GL_NUM_SPARSE_LEVELS_ARB ? levels : 0;
    }
    static void APIENTRY Commit(GLenum target, GLint level, GLint x, GLint y, GLint z, GLsizei w, GLsizei h,
                                GLsizei d, GLboolean commit)
    {
        FakeGLDriver::Current()->Record("glTexPageCommitment", {double(target), double(level), double(x), double(y),
                                                                double(z), double(w), double(h), double(d),
                                                                double(commit)});
    }
    static void Install(GLEntryPointTable& gl)
    {
        gl.glGetInternalformativ = &InternalFormat;
        gl.glGetTexParameteriv = &GetTexParameter;
        gl.glTexPageCommitment = &Commit;
    }
};

TEST_F(GLTextureCacheTest, ASparseTextureCommitsItsMipTailAtOnceAndSizesOffThePageAreRefused)
{
    ScriptedSparseDriver::Install(m_Layer.gl);
    ScriptedSparseDriver::page = 256;
    ScriptedSparseDriver::levels = 3;
    int tileWidth = 0;
    int tileHeight = 0;
    int sparseLevels = 0;
    ASSERT_TRUE(m_Layer.CreateSparseTexture(GL_TEXTURE_2D, kFormatRGBA8, 11, 1024, 1024, tileWidth, tileHeight,
                                            sparseLevels));
    EXPECT_EQ(tileWidth, 256);
    EXPECT_EQ(tileHeight, 256);
    EXPECT_EQ(sparseLevels, 3);
    EXPECT_EQ(ParameterValues(GL_TEXTURE_SPARSE_ARB), std::vector<double>{GL_TRUE});
    const std::vector<FakeGLCall> storage = m_Driver.CallsOf("glTexStorage2D");
    ASSERT_EQ(storage.size(), 1u);
    EXPECT_EQ(storage[0].args, (std::vector<double>{GL_TEXTURE_2D, 11, GL_RGBA8, 1024, 1024}));
    const std::vector<FakeGLCall> commits = m_Driver.CallsOf("glTexPageCommitment");
    ASSERT_EQ(commits.size(), 1u) << m_Driver.Describe();
    EXPECT_EQ(commits[0].args, (std::vector<double>{GL_TEXTURE_2D, 3, 0, 0, 0, 128, 128, 1, GL_TRUE}));

    m_Layer.CommitSparsePages(GL_TEXTURE_2D, 1, 256, 0, 0, 256, 256, 1, false);
    EXPECT_EQ(m_Driver.CallsOf("glTexPageCommitment").back().args,
              (std::vector<double>{GL_TEXTURE_2D, 1, 256, 0, 0, 256, 256, 1, GL_FALSE}));

    struct Refused
    {
        GLint page;
        int width, height;
        const char* message;
    };
    const Refused refused[] = {
        {256, 1000, 1000,
         "Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is 256x256; "
         "trying to create texture of size 1000x1000"},
        {0, 256, 256,
         "Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is 0x0; "
         "trying to create texture of size 256x256"},
    };
    for (const Refused& r : refused)
    {
        ScriptedSparseDriver::page = r.page;
        m_Driver.StartRecording();
        LogCapture log;
        EXPECT_FALSE(m_Layer.CreateSparseTexture(GL_TEXTURE_2D, kFormatRGBA8, 1, r.width, r.height, tileWidth,
                                                 tileHeight, sparseLevels));
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, r.message);
        EXPECT_TRUE(m_Driver.CallsOf("glTexStorage2D").empty()) << "no storage is made";
        EXPECT_TRUE(m_Driver.CallsOf("glTexPageCommitment").empty());
    }
}

constexpr GLenum kTextureExternalOES = 0x8D65;
constexpr GLenum kSamplerExternalOES = 0x8D66;

TEST_F(GLTextureCacheTest, ATextureTargetOfASingleCandidateDimensionNeedsNoTestTextures)
{
    EXPECT_EQ(m_Layer.GetTextureTarget(3, 77), GLenum(GL_TEXTURE_3D));
    EXPECT_EQ(m_Layer.GetTextureTarget(4, 78), GLenum(GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(m_Layer.GetTextureTarget(7, 79), GLenum(GL_TEXTURE_BUFFER));
    EXPECT_EQ(m_Layer.GetTextureTarget(8, 80), 0u);
    EXPECT_EQ(m_Layer.GetTextureTarget(1, 80), 0u);
    EXPECT_TRUE(m_Driver.CallsOf("glGenTextures").empty()) << m_Driver.Describe();
    EXPECT_TRUE(m_Driver.CallsOf("glBindTexture").empty());
}

TEST_F(GLTextureCacheTest, ATextureTargetNoMethodTellsApartIsTheDimensionsOwnAndIsProbedOnce)
{
    // The scripted driver answers no target query, reports no binding error and finds every
    // framebuffer complete: no method tells GL_TEXTURE_2D from an external image.
    ASSERT_TRUE(m_Layer.GetTranslationTables().RegisterTextureTarget(2, kTextureExternalOES, kSamplerExternalOES));
    m_Layer.ActiveTexture(3);
    m_Layer.BindTexture(41, GL_TEXTURE_2D);
    m_Driver.StartRecording();
    EXPECT_EQ(m_Layer.GetTextureTarget(2, 500), GLenum(GL_TEXTURE_2D));
    EXPECT_EQ(m_Driver.CallsOf("glGenTextures").size(), 2u);
    // One 1x1 level of graphics format 7 for the 2D candidate; the external image is only bound.
    const std::vector<FakeGLCall> storage = m_Driver.CallsOf("glTexStorage2D");
    ASSERT_EQ(storage.size(), 1u) << m_Driver.Describe();
    EXPECT_EQ(storage[0].args, (std::vector<double>{GL_TEXTURE_2D, 1, GL_RGB8, 1, 1}));
    std::size_t externalBinds = 0;
    for (const FakeGLCall& call : m_Driver.CallsOf("glBindTexture"))
        externalBinds += call.args[0] == kTextureExternalOES ? 1 : 0;
    EXPECT_GE(externalBinds, 1u);
    EXPECT_EQ(m_Driver.CallsOf("glDeleteTextures").size(), 2u);
    EXPECT_EQ(m_Driver.CallsOf("glCheckFramebufferStatus").size(), 2u) << "the framebuffer method was tried";
    // The unit keeps its binding.
    EXPECT_EQ(m_Layer.GetActiveTexture(), 3u);
    EXPECT_EQ(m_Layer.GetBoundTexture(3), 41u);
    ASSERT_FALSE(m_Driver.CallsOf("glBindTexture").empty());
    EXPECT_EQ(m_Driver.CallsOf("glBindTexture").back().args, (std::vector<double>{GL_TEXTURE_2D, 41}));

    m_Driver.StartRecording();
    EXPECT_EQ(m_Layer.GetTextureTarget(2, 501), GLenum(GL_TEXTURE_2D));
    EXPECT_TRUE(m_Driver.CallsOf("glGenTextures").empty()) << "the dimension is resolved for good";
    EXPECT_TRUE(m_Driver.CallsOf("glBindTexture").empty());
}

TEST(GLCompressedFormats, BlocksAndImageSizes)
{
    struct Case
    {
        GLenum format;
        int width, height;
        std::uint32_t bytes;
    };
    const Case cases[] = {
        {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 1, 1, 8},      {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 5, 5, 64},
        {GL_COMPRESSED_RGBA_ASTC_12x12_KHR, 13, 12, 32}, {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x4_KHR, 5, 5, 32},
        {GL_COMPRESSED_RGBA_BPTC_UNORM, 8, 4, 32},       {GL_RGBA8, 4, 4, 0},
    };
    for (const Case& c : cases)
    {
        GLCompressedBlock block;
        EXPECT_EQ(GetGLCompressedBlock(c.format, block), c.bytes != 0) << c.format;
        EXPECT_EQ(GLCompressedImageSize(block, c.format, c.width, c.height), c.bytes) << c.format;
    }
}

using GLTextureTest = RealGLLayerTest<false>;

// Bytes of one pixel of a GL external format and type; 0 for combinations the test does not read.
int PixelBytes(GLenum format, GLenum type)
{
    int components = 0;
    switch (format)
    {
    case GL_RED:
    case GL_RED_INTEGER:
        components = 1;
        break;
    case GL_RG:
    case GL_RG_INTEGER:
        components = 2;
        break;
    case GL_RGB:
    case GL_RGB_INTEGER:
    case GL_BGR:
        components = 3;
        break;
    case GL_RGBA:
    case GL_RGBA_INTEGER:
    case GL_BGRA:
        components = 4;
        break;
    default:
        return 0;
    }
    switch (type)
    {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE:
        return components;
    case GL_UNSIGNED_SHORT:
    case GL_SHORT:
    case GL_HALF_FLOAT:
        return components * 2;
    case GL_UNSIGNED_INT:
    case GL_INT:
    case GL_FLOAT:
        return components * 4;
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1:
    case GL_UNSIGNED_SHORT_1_5_5_5_REV:
        return 2;
    case GL_UNSIGNED_INT_2_10_10_10_REV:
        return 4;
    default:
        return 0;
    }
}

// Values every type keeps exactly: small bytes (no signed minimum), halves and floats of exact
// binary fractions.
std::vector<std::uint8_t> ExactPixels(GLenum type, int bytes)
{
    std::vector<std::uint8_t> data(static_cast<size_t>(bytes));
    if (type == GL_FLOAT)
    {
        for (size_t i = 0; i < data.size() / 4; ++i)
        {
            const float value = static_cast<float>(i % 7) * 0.125f;
            std::memcpy(data.data() + i * 4, &value, 4);
        }
    }
    else if (type == GL_HALF_FLOAT)
    {
        const std::uint16_t halves[4] = {0x3C00, 0x3800, 0x0000, 0x4000};
        for (size_t i = 0; i < data.size() / 2; ++i)
            std::memcpy(data.data() + i * 2, &halves[i % 4], 2);
    }
    else
    {
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>((i * 37 + 11) & 0x7F);
    }
    return data;
}

TEST_F(GLTextureTest, EverySamplableUncompressedFormatUploadsAndReadsBackUnchanged)
{
    ASSERT_NE(m_Layer.gl.glGetTexImage, nullptr);
    constexpr int kSize = 4;
    int tested = 0;
    for (int format = 1; format < kGraphicsFormatCount; ++format)
    {
        const GLFormatDesc& desc = m_Layer.GetTranslationTables().GetFormatDesc(format);
        const int pixelBytes = PixelBytes(desc.externalFormat, desc.type);
        if ((m_Caps.formatSupportBits[format] & kFormatSupportFlag2) == 0 || pixelBytes == 0)
            continue;
        SCOPED_TRACE(testing::Message()
                     << "format " << format << " internal 0x" << std::hex << desc.internalFormat);
        const std::vector<std::uint8_t> pixels = ExactPixels(desc.type, pixelBytes * kSize * kSize);
        GLuint texture = m_Layer.CreateTexture(GL_TEXTURE_2D, format, 1, kSize, kSize, 1);
        m_Layer.UploadTextureImage(texture, GL_TEXTURE_2D, 0, format, 0, kSize, kSize, 1,
                                   static_cast<GLsizei>(pixels.size()), pixels.data());
        std::vector<std::uint8_t> back(pixels.size(), 0xEE);
        m_Layer.BindTexture(texture, GL_TEXTURE_2D);
        m_Layer.gl.glGetTexImage(GL_TEXTURE_2D, 0, desc.externalFormat, desc.type, back.data());
        EXPECT_EQ(back, pixels);
        EXPECT_EQ(m_Layer.gl.glGetError(), GLenum(GL_NO_ERROR));
        m_Layer.DeleteTexture(texture);
        ++tested;
    }
    // Mesa's core profile samples dozens of these formats; a handful would mean the table is wrong.
    EXPECT_GT(tested, 30);
}
} // namespace

namespace
{
TEST_F(GLTextureTest, ASampledTextureDrawsItsTexelsWithTheAppliedFilteringAndCopiesKeepThem)
{
    // Four texels: red, green, blue, white from the bottom left.
    const std::uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    GLuint texture = m_Layer.CreateTexture(GL_TEXTURE_2D, kFormatRGBA8, 1, 2, 2, 1);
    m_Layer.UploadTextureImage(texture, GL_TEXTURE_2D, 0, kFormatRGBA8, 0, 2, 2, 1, sizeof(texels), texels);
    GLuint copy = m_Layer.CreateTexture(GL_TEXTURE_2D, kFormatRGBA8, 1, 2, 2, 1);
    ASSERT_NE(m_Caps.copyTextureSupport, 0);
    m_Layer.CopyImage(texture, GL_TEXTURE_2D, 0, 0, 0, 0, 0, copy, GL_TEXTURE_2D, 0, 0, 0, 0, 0, 1, 1, 2, 2,
                      1);

    GLuint program =
        LinkProgram("#version 410\nout vec2 uv;\nvoid main() {\n"
                    "    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));\n"
                    "    uv = p * 0.5 + 0.5;\n    gl_Position = vec4(p, 0.0, 1.0);\n}\n",
                    "#version 420\nlayout(binding = 3) uniform sampler2D tex;\nin vec2 uv;\nout vec4 c;\n"
                    "void main() { c = texture(tex, uv); }\n");
    ASSERT_NE(program, kInvalidGLName);
    m_Layer.BindTextureOnUnit(3, copy, GL_TEXTURE_2D);
    GfxTextureSamplingParams sampling = {};
    sampling.filter = 0;
    sampling.wrapU = sampling.wrapV = sampling.wrapW = 1;
    m_Layer.ApplySamplerState(GL_TEXTURE_2D, sampling, false, 1, 1);
    GLuint renderbuffer = 0;
    ContextBoundHandle target = MakeColorTarget(8, 8, renderbuffer);
    m_Layer.SetCullMode(0);
    m_Layer.Disable(kGLCapDepthTest);
    m_Layer.UseProgram(program, false);
    m_Layer.DrawArrays(kPrimitiveTriangles, 0, 3, 1);
    std::vector<std::uint8_t> pixels = ReadPixels(8, 8);
    const auto pixel = [&pixels](int x, int y)
    { return std::vector<std::uint8_t>(&pixels[(y * 8 + x) * 4], &pixels[(y * 8 + x) * 4] + 4); };
    EXPECT_EQ(pixel(1, 1), std::vector<std::uint8_t>(texels, texels + 4));
    EXPECT_EQ(pixel(6, 1), std::vector<std::uint8_t>(texels + 4, texels + 8));
    EXPECT_EQ(pixel(1, 6), std::vector<std::uint8_t>(texels + 8, texels + 12));
    EXPECT_EQ(pixel(6, 6), std::vector<std::uint8_t>(texels + 12, texels + 16));
    // With bilinear filtering the middle blends the four texels.
    sampling.filter = 1;
    m_Layer.ApplySamplerState(GL_TEXTURE_2D, sampling, false, 1, 1);
    m_Layer.DrawArrays(kPrimitiveTriangles, 0, 3, 1);
    pixels = ReadPixels(8, 8);
    EXPECT_GT(pixel(3, 3)[0], 64);
    EXPECT_GT(pixel(3, 3)[1], 64);
    EXPECT_GT(pixel(3, 3)[2], 64);

    // A sampler object on the unit overrides the texture's own state: nearest again.
    GLuint sampler = m_Layer.CreateSampler(0, 1, 1, 1, 0);
    m_Layer.BindSampler(3, sampler);
    m_Layer.DrawArrays(kPrimitiveTriangles, 0, 3, 1);
    pixels = ReadPixels(8, 8);
    EXPECT_EQ(pixel(3, 3), std::vector<std::uint8_t>(texels, texels + 4));
    m_Layer.DeleteSampler(sampler);
    m_Layer.DeleteTexture(copy);
    m_Layer.DeleteTexture(texture);
    EXPECT_EQ(m_Layer.GetInteger(GL_TEXTURE_BINDING_2D), 0);
    m_Layer.DeleteProgram(program);
    m_Layer.DeleteFramebuffer(target, m_Context.defaultFramebuffer);
    m_Layer.DeleteRenderbuffer(renderbuffer);
}
} // namespace

// Rectangle textures stand in for a second 2D target, which llvmpipe has.
class GLTextureTargetTest : public GLTextureTest
{
protected:
    GLuint MakeOutside(GLenum target)
    {
        GLuint name = 0;
        m_Layer.gl.glGenTextures(1, &name);
        m_Layer.gl.glBindTexture(target, name);
        m_Layer.gl.glTexImage2D(target, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        m_Layer.gl.glBindTexture(target, 0);
        return name;
    }
    void ExpectTargetsTold()
    {
        ASSERT_TRUE(m_Layer.GetTranslationTables().RegisterTextureTarget(2, GL_TEXTURE_RECTANGLE, GL_SAMPLER_2D_RECT));
        const GLuint flat = MakeOutside(GL_TEXTURE_2D);
        const GLuint rectangle = MakeOutside(GL_TEXTURE_RECTANGLE);
        // The raw bindings above end as the layer's cache has them: nothing on unit 0.
        while (m_Layer.gl.glGetError() != GL_NO_ERROR)
        {
        }
        EXPECT_EQ(m_Layer.GetTextureTarget(2, rectangle), GLenum(GL_TEXTURE_RECTANGLE));
        EXPECT_EQ(m_Layer.GetTextureTarget(2, flat), GLenum(GL_TEXTURE_2D));
        EXPECT_EQ(m_Layer.GetTextureTarget(2, rectangle), GLenum(GL_TEXTURE_RECTANGLE));
        EXPECT_EQ(m_Layer.gl.glGetError(), GLenum(GL_NO_ERROR));
        GLint bound = -1;
        m_Layer.gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 0) << "the unit's binding is restored";
        m_Layer.gl.glDeleteTextures(1, &flat);
        m_Layer.gl.glDeleteTextures(1, &rectangle);
    }
};

TEST_F(GLTextureTargetTest, ATextureFromOutsideIsToldByTheTargetQuery)
{
    ASSERT_TRUE(m_Caps.gles.glHasDirectStateAccess);
    ExpectTargetsTold();
}

TEST_F(GLTextureTargetTest, ATextureFromOutsideIsToldByBindingAttemptsWithoutDirectStateAccess)
{
    m_Caps.gles.glHasDirectStateAccess = false;
    ExpectTargetsTold();
}
