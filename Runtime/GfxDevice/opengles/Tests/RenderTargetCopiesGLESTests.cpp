// Copies out of the bound render target on llvmpipe: a grab gives the same pixels whether it is
// drawn by the blitter, copied by glCopyTexSubImage2D, blitted or moved through the CPU; a
// multisampled target resolves (straight into a destination of its format, else through a
// temporary copy that is gone afterwards); depth is copied into a depth texture; float targets
// read back their values; the draw and read bindings are what they were before.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLImageReadback.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLDeviceTargetsFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
constexpr int kSourceWidth = 8;
constexpr int kSourceHeight = 4;
constexpr int kRTFormatRGB565 = 4;

// The quadrant colours the sources are painted with, exact in every 8-bit and 5-6-5 format.
std::vector<std::uint8_t> QuadrantColor(int x, int y)
{
    const bool right = x >= kSourceWidth / 2;
    const bool top = y >= kSourceHeight / 2;
    if (!right && !top)
        return {255, 0, 0, 255};
    if (right && !top)
        return {0, 255, 0, 255};
    if (!right && top)
        return {0, 0, 255, 255};
    return {255, 255, 0, 255};
}

std::vector<std::uint8_t> QuadrantRect(int x0, int y0, int width, int height)
{
    std::vector<std::uint8_t> pixels;
    for (int y = y0; y < y0 + height; ++y)
        for (int x = x0; x < x0 + width; ++x)
        {
            const std::vector<std::uint8_t> color = QuadrantColor(x, y);
            pixels.insert(pixels.end(), color.begin(), color.end());
        }
    return pixels;
}

// Counts the GL calls that tell the copy paths apart and passes them on.
struct CopyCallCounter
{
    static inline GLEntryPointTable original;
    static inline int blits = 0;
    static inline int copies = 0;
    static inline int reads = 0;
    static inline int draws = 0;

    static void APIENTRY Blit(GLint a, GLint b, GLint c, GLint d, GLint e, GLint f, GLint g, GLint h,
                              GLbitfield mask, GLenum filter)
    {
        ++blits, original.glBlitFramebuffer(a, b, c, d, e, f, g, h, mask, filter);
    }
    static void APIENTRY Copy(GLenum target, GLint level, GLint xo, GLint yo, GLint x, GLint y, GLsizei w,
                              GLsizei h)
    {
        ++copies, original.glCopyTexSubImage2D(target, level, xo, yo, x, y, w, h);
    }
    static void APIENTRY Read(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,
                              void* pixels)
    {
        ++reads, original.glReadPixels(x, y, w, h, format, type, pixels);
    }
    static void APIENTRY Draw(GLenum mode, GLsizei count, GLenum type, const void* indices)
    {
        ++draws, original.glDrawElements(mode, count, type, indices);
    }
    static void Install(GLEntryPointTable& gl)
    {
        original = gl;
        Reset();
        gl.glBlitFramebuffer = &Blit;
        gl.glCopyTexSubImage2D = &Copy;
        gl.glReadPixels = &Read;
        gl.glDrawElements = &Draw;
    }
    static void Reset() { blits = copies = reads = draws = 0; }
};

// What the fake image writer was handed.
struct ReadbackCapture
{
    static inline std::vector<std::uint8_t> bytes;
    static inline bool floatPixels = false;
    static inline int destX = -1;
    static inline int destY = -1;
    static bool Write(ImageReference&, int x, int y, const void* pixels, bool isFloat, int width, int height)
    {
        const std::size_t size = static_cast<std::size_t>(width) * height * (isFloat ? 16 : 4);
        bytes.assign(static_cast<const std::uint8_t*>(pixels),
                     static_cast<const std::uint8_t*>(pixels) + size);
        floatPixels = isFloat;
        destX = x;
        destY = y;
        return true;
    }
};

// The fake writer never looks into the image; images live above the device.
ImageReference& FakeImage()
{
    alignas(16) static unsigned char storage[64];
    return *reinterpret_cast<ImageReference*>(storage);
}

class RenderTargetCopiesTest : public GLDeviceTargetsTest
{
protected:
    void SetUp() override
    {
        GLDeviceTargetsTest::SetUp();
        if (HasFatalFailure())
            return;
        CopyCallCounter::Install(Api().gl);
        SetGLImageReadbackWriter(&ReadbackCapture::Write);
    }
    void TearDown() override
    {
        SetGLImageReadbackWriter(nullptr);
        if (m_Device != nullptr)
            Api().gl = CopyCallCounter::original;
        GLDeviceTargetsTest::TearDown();
    }

    RenderSurface* MakeSource(bool texture, int format = kRTFormatARGB32, int samples = 1)
    {
        const TextureID id = texture ? m_Device->CreateTextureID() : 0;
        RenderSurface* surface =
            m_Device->CreateRenderColorSurface(id, kSourceWidth, kSourceHeight, samples, 1, 2, format, 0);
        m_Surfaces.push_back(surface);
        EXPECT_EQ(surface->flags & kRenderSurfaceFailed, 0u);
        return surface;
    }

    // Binds the surface and paints its four quadrants with scissored clears.
    void Paint(RenderSurface* surface)
    {
        Bind(surface, nullptr);
        m_Device->ApplyPendingRenderTarget();
        GLEntryPointTable& gl = Api().gl;
        gl.glEnable(GL_SCISSOR_TEST);
        for (int qy = 0; qy < 2; ++qy)
            for (int qx = 0; qx < 2; ++qx)
            {
                const std::vector<std::uint8_t> c =
                    QuadrantColor(qx * kSourceWidth / 2, qy * kSourceHeight / 2);
                gl.glScissor(qx * kSourceWidth / 2, qy * kSourceHeight / 2, kSourceWidth / 2,
                             kSourceHeight / 2);
                gl.glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
                gl.glClear(GL_COLOR_BUFFER_BIT);
            }
        gl.glDisable(GL_SCISSOR_TEST);
        m_Device->InvalidateState();
        Bind(surface, nullptr);
        m_Device->ApplyPendingRenderTarget();
    }

    struct Bindings
    {
        GLint draw;
        GLint read;
        bool operator==(const Bindings& other) const { return draw == other.draw && read == other.read; }
    };
    Bindings CurrentBindings()
    {
        return Bindings{Integer(GL_DRAW_FRAMEBUFFER_BINDING), Integer(GL_READ_FRAMEBUFFER_BINDING)};
    }

    // The destination's pixels, read through a framebuffer of its own.
    std::vector<std::uint8_t> Contents(RenderSurface* destination, int width, int height)
    {
        Bind(destination, nullptr);
        return ReadColor(0, 0, width, height);
    }
};

TEST_F(RenderTargetCopiesTest, GrabsByShaderCopyBlitAndCPUGiveTheSamePixels)
{
    struct Case
    {
        const char* name;
        bool texture;  // the source is a render texture (drawn by the blitter) or renderbuffers
        int format;    // of the source
        bool embedded; // an ES context level, where copies need the destination's channels
        bool framebufferBlit;
        int draws, copies, blits, reads;
    };
    const Case cases[] = {
        {"shader", true, kRTFormatARGB32, false, true, 1, 0, 0, 0},
        {"copy", false, kRTFormatARGB32, false, true, 0, 1, 0, 0},
        // RGB565 into RGBA8 on ES: no alpha to copy from, so a blit or the CPU.
        {"blit", false, kRTFormatRGB565, true, true, 0, 0, 1, 0},
        {"cpu", false, kRTFormatRGB565, true, false, 0, 0, 0, 1},
    };
    const std::vector<std::uint8_t> expected = QuadrantRect(2, 1, 4, 2);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        RenderSurface* source = MakeSource(test.texture, test.format);
        RenderSurface* destination = MakeColor(4, 2);
        Paint(source);
        Caps().glContextLevel = test.embedded ? kGLContextLevelES30 : m_SavedCaps.glContextLevel;
        Caps().glHasFramebufferBlit = test.framebufferBlit;
        const Bindings before = CurrentBindings();
        CopyCallCounter::Reset();
        m_Device->GrabIntoRenderTexture(destination, nullptr, 2, 1, 4, 2);
        EXPECT_EQ(CopyCallCounter::draws, test.draws);
        EXPECT_EQ(CopyCallCounter::copies, test.copies);
        EXPECT_EQ(CopyCallCounter::blits, test.blits);
        EXPECT_EQ(CopyCallCounter::reads, test.reads);
        EXPECT_TRUE(CurrentBindings() == before) << "draw and read bindings are restored";
        Caps() = m_SavedCaps;
        EXPECT_EQ(Contents(destination, 4, 2), expected);
    }
}

TEST_F(RenderTargetCopiesTest, AMultisampledTargetResolvesStraightOrThroughATemporaryCopy)
{
    ASSERT_TRUE(GetGraphicsCaps()->hasMultiSample);
    RenderSurface* single = MakeSource(false);
    RenderSurface* multi = MakeSource(false, kRTFormatARGB32, 4);
    ASSERT_EQ(multi->samples, 4);
    const auto* multiGL = static_cast<const RenderSurfaceGLES*>(multi);
    EXPECT_FALSE(Targets().NeedsIntermediateResolve(*static_cast<const RenderSurfaceGLES*>(single), nullptr));
    EXPECT_TRUE(Targets().NeedsIntermediateResolve(*multiGL, nullptr));
    GetGraphicsCaps()->hasMultiSampleAutoResolve = true;
    EXPECT_FALSE(Targets().NeedsIntermediateResolve(*multiGL, nullptr))
        << "targets that resolve themselves need no copy";
    GetGraphicsCaps()->hasMultiSampleAutoResolve = false;

    // The whole target into a destination of its format: one blit, no temporary surface.
    RenderSurface* whole = MakeColor(kSourceWidth, kSourceHeight);
    Paint(multi);
    const GLint draw = Integer(GL_DRAW_FRAMEBUFFER_BINDING);
    m_Device->GrabIntoRenderTexture(whole, nullptr, 0, 0, kSourceWidth, kSourceHeight);
    const std::size_t framebuffers = Targets().GetFramebufferCount();
    EXPECT_EQ(CopyCallCounter::blits, 1);
    EXPECT_EQ(CopyCallCounter::draws, 0);
    EXPECT_EQ(Integer(GL_DRAW_FRAMEBUFFER_BINDING), draw);
    EXPECT_EQ(Integer(GL_READ_FRAMEBUFFER_BINDING), draw)
        << "the direct resolve leaves the target bound for reading";
    EXPECT_EQ(Contents(whole, kSourceWidth, kSourceHeight), QuadrantRect(0, 0, kSourceWidth, kSourceHeight));

    // A sub-rectangle: the whole target resolved into a temporary texture, then drawn from it.
    RenderSurface* part = MakeColor(4, 2);
    Paint(multi);
    const Bindings before = CurrentBindings();
    const std::size_t framebuffersBefore = Targets().GetFramebufferCount();
    CopyCallCounter::Reset();
    m_Device->GrabIntoRenderTexture(part, nullptr, 2, 1, 4, 2);
    EXPECT_EQ(CopyCallCounter::blits, 1);
    EXPECT_EQ(CopyCallCounter::draws, 1);
    EXPECT_TRUE(CurrentBindings() == before);
    EXPECT_EQ(Targets().GetFramebufferCount(), framebuffersBefore + 1)
        << "only the destination's framebuffer stays; the temporary copy's is gone";
    EXPECT_EQ(Contents(part, 4, 2), QuadrantRect(2, 1, 4, 2));
    EXPECT_GE(framebuffers, 1u);

    // The device's resolve slot: into a render texture's surface.
    RenderSurface* resolved = MakeColor(kSourceWidth, kSourceHeight);
    Paint(multi);
    CopyCallCounter::Reset();
    m_Device->ResolveColorSurface(multi, resolved);
    EXPECT_EQ(CopyCallCounter::blits, 1);
    EXPECT_EQ(Contents(resolved, kSourceWidth, kSourceHeight),
              QuadrantRect(0, 0, kSourceWidth, kSourceHeight));

    // Read back from the multisampled target, through a temporary copy as well.
    Paint(multi);
    const std::size_t framebuffersBeforeRead = Targets().GetFramebufferCount();
    const Bindings beforeRead = CurrentBindings();
    EXPECT_TRUE(m_Device->ReadbackImage(FakeImage(), 1, 1, 2, 2, 5, 6));
    EXPECT_TRUE(CurrentBindings() == beforeRead);
    EXPECT_EQ(Targets().GetFramebufferCount(), framebuffersBeforeRead);
    EXPECT_FALSE(ReadbackCapture::floatPixels);
    EXPECT_EQ(ReadbackCapture::bytes, QuadrantRect(1, 1, 2, 2));
    EXPECT_EQ(ReadbackCapture::destX, 5);
    EXPECT_EQ(ReadbackCapture::destY, 6);
}

TEST_F(RenderTargetCopiesTest, FloatTargetsReadBackTheirValuesAndDepthCopiesIntoADepthTexture)
{
    RenderSurface* half = MakeSource(true, kRTFormatARGBHalf);
    Bind(half, nullptr);
    m_Device->Clear(kGfxClearColor, ColorRGBAf(2.5f, -1.0f, 0.25f, 1.0f), 1.0f, 0);
    ASSERT_TRUE(m_Device->ReadbackImage(FakeImage(), 0, 0, 1, 1, 0, 0));
    ASSERT_TRUE(ReadbackCapture::floatPixels);
    ASSERT_EQ(ReadbackCapture::bytes.size(), 16u);
    float values[4] = {};
    std::memcpy(values, ReadbackCapture::bytes.data(), sizeof(values));
    EXPECT_EQ(values[0], 2.5f);
    EXPECT_EQ(values[1], -1.0f);
    EXPECT_EQ(values[2], 0.25f);
    EXPECT_EQ(values[3], 1.0f);

    // The bound target's depth (renderbuffers) into a depth texture.
    RenderSurface* color = MakeColor(kSourceWidth, kSourceHeight, false);
    RenderSurface* depth = MakeDepth(kSourceWidth, kSourceHeight, false);
    RenderSurface* depthTexture = MakeDepth(kSourceWidth, kSourceHeight, true);
    Bind(color, depth);
    m_Device->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 0, 1), 0.25f, 0);
    const Bindings before = CurrentBindings();
    m_Device->ResolveDepthIntoTexture(nullptr, depthTexture);
    EXPECT_TRUE(CurrentBindings() == before);
    Bind(MakeColor(kSourceWidth, kSourceHeight), depthTexture);
    EXPECT_NEAR(ReadDepth(3, 2), 0.25f, 1e-6f);
}

TEST_F(RenderTargetCopiesTest, MisuseIsReportedAndNothingIsReadWithoutAWriterOrARectangle)
{
    RenderSurface* color = MakeColor(4, 4);
    RenderSurface* renderbuffer = MakeColor(4, 4, false);
    RenderSurface* depth = MakeDepth(4, 4);
    struct Case
    {
        RenderSurface* source;
        RenderSurface* destination;
        const char* message;
    };
    for (const Case& test : {Case{renderbuffer, depth, "RenderTexture: Resolving non-color surfaces."},
                             Case{color, color, "RenderTexture: Resolving NULL buffers."},
                             Case{nullptr, color, "RenderTexture: Resolving NULL buffers."},
                             Case{renderbuffer, nullptr, "RenderTexture: Resolving NULL buffers."}})
    {
        LogCapture log;
        m_Device->ResolveColorSurface(test.source, test.destination);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, test.message);
    }

    Bind(color, nullptr);
    {
        LogCapture log;
        EXPECT_FALSE(m_Device->ReadbackImage(FakeImage(), 0, 0, 0, 4, 0, 0));
        EXPECT_FALSE(m_Device->ReadbackImage(FakeImage(), -1, 0, 2, 2, 0, 0));
        EXPECT_EQ(log.Entries().size(), 2u);
    }
    SetGLImageReadbackWriter(nullptr);
    LogCapture log;
    CopyCallCounter::Reset();
    EXPECT_FALSE(m_Device->ReadbackImage(FakeImage(), 0, 0, 2, 2, 0, 0)) << "nothing written is not success";
    EXPECT_EQ(CopyCallCounter::reads, 0);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("no image writer"), std::string::npos);
}
} // namespace
