// Framebuffers, renderbuffers, blits and resolves: the binding and blit rules over the scripted
// driver, and on llvmpipe the completeness report and a scaled multisample blit whose two-pass
// path (forced in a child process with MESA_EXTENSION_OVERRIDE) gives the pixels of the one-pass path.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLExtraTokens.h"
#include "Runtime/GfxDevice/opengles/Tests/FakeGLDriver.h"
#include "Runtime/GfxDevice/opengles/Tests/RealGLLayerFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class GLFramebufferCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Driver.integers[GL_MAX_SAMPLES] = 4;
        int level = kGLContextLevelCore45;
        ASSERT_TRUE(m_Layer.Init(level, m_Caps));
        m_Layer.ApplyDefaultState(m_Context);
        m_Driver.StartRecording();
    }

    // The (filter, x1, y1 of the destination) of each recorded blit.
    std::vector<std::vector<double>> Blits() const
    {
        std::vector<std::vector<double>> blits;
        for (const FakeGLCall& call : m_Driver.CallsOf("glBlitFramebuffer"))
            blits.push_back({call.args[9], call.args[6], call.args[4], call.args[5]});
        return blits;
    }

    FakeGLDriver m_Driver;
    GraphicsCaps m_Caps;
    CallLayerGLES m_Layer;
    ContextRecordGLES m_Context;
};

TEST_F(GLFramebufferCacheTest, BindingsAreSkippedByNameAndContextAndOtherContextsGetNoObject)
{
    m_Layer.BindFramebuffer(kGLFramebufferDraw, ContextBoundHandle{0, 1});
    m_Layer.BindFramebuffer(kGLFramebufferDraw, ContextBoundHandle{0, 2});
    EXPECT_TRUE(m_Driver.CallsOf("glBindFramebuffer").empty()) << "the reset bound framebuffer 0 already";
    const ContextBoundHandle foreign{12, m_Layer.GetCurrentContext() + 1};
    m_Layer.BindFramebuffer(kGLFramebufferRead, foreign);
    m_Layer.BindFramebuffer(kGLFramebufferRead, foreign);
    const std::vector<FakeGLCall> binds = m_Driver.CallsOf("glBindFramebuffer");
    ASSERT_EQ(binds.size(), 1u);
    EXPECT_EQ(binds[0].args, (std::vector<double>{GL_READ_FRAMEBUFFER, 0xFFFFFFFFu}));
    EXPECT_EQ(m_Layer.GetBoundFramebuffer(kGLFramebufferRead), foreign);
}

TEST_F(GLFramebufferCacheTest, DeletingABoundFramebufferBindsTheDefaultOneFirst)
{
    const ContextBoundHandle defaultFramebuffer = m_Layer.GenFramebuffer();
    ContextBoundHandle drawn = m_Layer.GenFramebuffer();
    m_Layer.BindFramebuffer(kGLFramebufferDraw, drawn);
    m_Driver.StartRecording();
    m_Layer.DeleteFramebuffer(drawn, defaultFramebuffer);
    EXPECT_EQ(drawn, (ContextBoundHandle{0xFFFFFFFFu, 0xDEADDEADDEADDEADull}));
    ASSERT_EQ(m_Driver.Calls().size(), 2u) << m_Driver.Describe();
    EXPECT_EQ(m_Driver.Calls()[0].name, "glBindFramebuffer");
    EXPECT_EQ(m_Driver.Calls()[0].args[1], defaultFramebuffer.name);
    EXPECT_EQ(m_Driver.Calls()[1].name, "glDeleteFramebuffers");
    // Deleting it again does nothing; deleting the default itself binds framebuffer 0.
    m_Layer.DeleteFramebuffer(drawn, defaultFramebuffer);
    EXPECT_EQ(m_Driver.Calls().size(), 2u);
    ContextBoundHandle own = defaultFramebuffer;
    m_Driver.StartRecording();
    m_Layer.DeleteFramebuffer(own, defaultFramebuffer);
    ASSERT_GE(m_Driver.Calls().size(), 1u);
    EXPECT_EQ(m_Driver.Calls()[0].args, (std::vector<double>{GL_DRAW_FRAMEBUFFER, 0}));
}

TEST_F(GLFramebufferCacheTest, BlitPathsFiltersAndRestoredBindings)
{
    const ContextBoundHandle source = m_Layer.GenFramebuffer();
    const ContextBoundHandle destination = m_Layer.GenFramebuffer();
    const ContextBoundHandle intermediate = m_Layer.GenFramebuffer();
    const ContextBoundHandle before = m_Layer.GetBoundFramebuffer(kGLFramebufferDraw);
    struct Case
    {
        const char* what;
        GLint samples;
        bool scaledResolve;
        int width;
        int maskIndex;
        std::vector<std::vector<double>> blits; // filter, destination x1, x0 and y0 of the destination
    };
    const Case cases[] = {
        {"unscaled multisample: one nearest pass", 4, false, 100, 0, {{GL_NEAREST, 100, 0, 0}}},
        {"scaled multisample without scaled resolves: two passes",
         4,
         false,
         50,
         0,
         {{GL_NEAREST, 100, 0, 0}, {GL_LINEAR, 50, 0, 0}}},
        {"scaled multisample with scaled resolves: one pass",
         4,
         true,
         50,
         0,
         {{kGL_SCALED_RESOLVE_NICEST_EXT, 50, 0, 0}}},
        {"scaled single-sample colour: linear", 0, false, 50, 0, {{GL_LINEAR, 50, 0, 0}}},
        {"scaled depth: nearest", 0, false, 50, 1, {{GL_NEAREST, 50, 0, 0}}},
        {"scaled stencil of a multisample source: nearest in both passes",
         4,
         false,
         50,
         2,
         {{GL_NEAREST, 100, 0, 0}, {GL_NEAREST, 50, 0, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Driver.integers[GL_SAMPLES] = c.samples;
        m_Caps.gles.glHasMultisampleBlitScaled = c.scaledResolve;
        m_Driver.StartRecording();
        m_Layer.Blit(source, 3, destination, intermediate, 0, 0, 100, 100, 0, 0, c.width, c.width,
                     c.maskIndex);
        EXPECT_EQ(Blits(), c.blits) << m_Driver.Describe();
        EXPECT_EQ(m_Layer.GetBoundFramebuffer(kGLFramebufferDraw), before);
        const std::vector<FakeGLCall> readBuffers = m_Driver.CallsOf("glReadBuffer");
        ASSERT_EQ(readBuffers.size(), 2u);
        EXPECT_EQ(readBuffers[0].args[0], GL_COLOR_ATTACHMENT0);
    }
}

TEST_F(GLFramebufferCacheTest, DrawBuffersAndRenderbufferStorage)
{
    const GLenum one = GL_COLOR_ATTACHMENT0;
    m_Layer.SetDrawBuffers(1, &one);
    EXPECT_EQ(m_Driver.CallsOf("glDrawBuffer").size(), 1u);
    const GLenum two[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    m_Layer.SetDrawBuffers(2, two);
    EXPECT_EQ(m_Driver.CallsOf("glDrawBuffers").size(), 1u);

    m_Caps.hasMultiSample = false;
    GLuint single = m_Layer.CreateRenderbuffer(4, 8, 16, 16);
    EXPECT_TRUE(m_Driver.CallsOf("glRenderbufferStorageMultisample").empty());
    ASSERT_EQ(m_Driver.CallsOf("glRenderbufferStorage").size(), 1u);
    EXPECT_EQ(m_Driver.CallsOf("glRenderbufferStorage")[0].args[1], GL_RGBA8);
    m_Caps.hasMultiSample = true;
    GLuint multi = m_Layer.CreateRenderbuffer(4, 8, 16, 16);
    EXPECT_EQ(m_Driver.CallsOf("glRenderbufferStorageMultisample").size(), 1u);
    m_Layer.DeleteRenderbuffer(single);
    m_Layer.DeleteRenderbuffer(multi);
    EXPECT_EQ(m_Driver.CallsOf("glDeleteRenderbuffers").size(), 2u);
}

using GLFramebufferTest = RealGLLayerTest<false>;

TEST_F(GLFramebufferTest, AnIncompleteFramebufferIsReportedWithItsAttachments)
{
    GLuint single = m_Layer.CreateRenderbuffer(1, 8, 8, 8);
    GLuint multi = m_Layer.CreateRenderbuffer(4, 8, 8, 8);
    ContextBoundHandle framebuffer = m_Layer.GenFramebuffer();
    m_Layer.BindFramebuffer(kGLFramebufferDraw, framebuffer);
    m_Layer.gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, single);
    m_Layer.gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_RENDERBUFFER, multi);
    m_Layer.BindFramebuffer(kGLFramebufferDraw, m_Context.defaultFramebuffer);
    LogCapture log;
    EXPECT_FALSE(m_Layer.CheckFramebufferStatus(framebuffer, true));
    EXPECT_EQ(m_Layer.GetBoundFramebuffer(kGLFramebufferDraw).name, 0u);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "Framebuffer fail: INCOMPLETE_MULTISAMPLE\nDetailed description:\n"
              "GL_COLOR_ATTACHMENT0 Type:GL_RENDERBUFFER Value:" +
                  std::to_string(single) +
                  "\nGL_COLOR_ATTACHMENT1 Type:GL_RENDERBUFFER Value:" + std::to_string(multi) + "\n");
    // Without the report nothing is said.
    EXPECT_FALSE(m_Layer.CheckFramebufferStatus(framebuffer, false));
    EXPECT_EQ(log.Entries().size(), 1u);
    m_Layer.gl.glDeleteFramebuffers(1, &framebuffer.name);
    m_Layer.DeleteRenderbuffer(single);
    m_Layer.DeleteRenderbuffer(multi);
}

// Draws a diagonal edge into a 4-sample 100x100 target, blits it scaled to 50x50 and returns the
// pixels; also says whether the driver offers scaled resolves.
std::vector<std::uint8_t> ScaledMultisampleBlit(RealGLLayerTest<false>& test, CallLayerGLES& layer,
                                                ContextRecordGLES& context, bool& scaledResolves)
{
    scaledResolves = layer.GetCapabilities().glHasMultisampleBlitScaled;
    GLuint colour = layer.CreateRenderbuffer(4, 8, 100, 100);
    ContextBoundHandle source = layer.GenFramebuffer();
    layer.BindFramebuffer(kGLFramebufferDraw, source);
    layer.gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    EXPECT_TRUE(layer.CheckFramebufferStatus(source, true));
    layer.SetViewport(RectInt{0, 0, 100, 100});
    layer.Clear(GL_COLOR_BUFFER_BIT, ColorRGBAf{0, 0, 0, 1}, false, 1.0f, 0);
    (void)test;
    GLuint vs = layer.CompileShader(
        kGLShaderVertex, "#version 410\nvoid main() {\n"
                         "    vec2 p[3] = vec2[3](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 0.7));\n"
                         "    gl_Position = vec4(p[gl_VertexID], 0.0, 1.0);\n}\n");
    GLuint fs = layer.CompileShader(kGLShaderFragment, "#version 410\nout vec4 c;\n"
                                                       "void main() { c = vec4(1.0, 0.5, 0.25, 1.0); }\n");
    EXPECT_TRUE(layer.CheckShader(vs));
    EXPECT_TRUE(layer.CheckShader(fs));
    GLuint program = layer.CreateProgram(vs, 0, 0, 0, fs);
    layer.LinkProgram(program);
    EXPECT_TRUE(layer.CheckProgram(program));
    layer.SetCullMode(0);
    layer.Disable(kGLCapDepthTest);
    layer.UseProgram(program, false);
    layer.DrawArrays(kPrimitiveTriangles, 0, 3, 1);

    GLuint resolved = layer.CreateRenderbuffer(1, 8, 100, 100);
    GLuint small = layer.CreateRenderbuffer(1, 8, 50, 50);
    const ContextBoundHandle intermediate = layer.CreateFramebuffer(resolved, 0, false);
    const ContextBoundHandle destination = layer.CreateFramebuffer(small, 0, false);
    layer.BindFramebuffer(kGLFramebufferDraw, context.defaultFramebuffer);
    layer.Blit(source, 3, destination, intermediate, 0, 0, 100, 100, 0, 0, 50, 50, 0);
    layer.BindFramebuffer(kGLFramebufferRead, destination);
    std::vector<std::uint8_t> pixels(50 * 50 * 4);
    layer.ReadPixels(0, 0, 50, 50, pixels.data());
    layer.DeleteProgram(program);
    layer.DeleteShader(vs);
    layer.DeleteShader(fs);
    ContextBoundHandle handles[3] = {source, intermediate, destination};
    for (ContextBoundHandle& handle : handles)
        layer.DeleteFramebuffer(handle, context.defaultFramebuffer);
    for (GLuint renderbuffer : {colour, resolved, small})
        layer.DeleteRenderbuffer(renderbuffer);
    return pixels;
}

const char kPixelsOutput[] = "MOXEL_TEST_BLIT_PIXELS";

// Run only as the child of the test below, under the extension override.
TEST_F(GLFramebufferTest, ChildScaledMultisampleBlitWithoutScaledResolves)
{
    const char* output = std::getenv(kPixelsOutput);
    if (output == nullptr)
        GTEST_SKIP() << "runs as the child of ScaledMultisampleBlitGivesTheSamePixelsOnBothPaths";
    bool scaledResolves = true;
    const std::vector<std::uint8_t> pixels = ScaledMultisampleBlit(*this, m_Layer, m_Context, scaledResolves);
    ASSERT_FALSE(scaledResolves) << "the override did not withdraw the extension";
    std::ofstream(output, std::ios::binary)
        .write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
}

TEST_F(GLFramebufferTest, ScaledMultisampleBlitGivesTheSamePixelsOnBothPaths)
{
    if (std::getenv(kPixelsOutput) != nullptr)
        GTEST_SKIP();
    bool scaledResolves = false;
    const std::vector<std::uint8_t> onePass =
        ScaledMultisampleBlit(*this, m_Layer, m_Context, scaledResolves);
    ASSERT_TRUE(scaledResolves) << "llvmpipe offers GL_EXT_framebuffer_multisample_blit_scaled";
    // Inside the triangle, outside it, and partly covered pixels along the edge.
    EXPECT_EQ(onePass[(5 * 50 + 5) * 4], 255);
    EXPECT_EQ(onePass[(45 * 50 + 45) * 4], 0);
    int partial = 0;
    for (int i = 0; i < 50 * 50; ++i)
        partial += onePass[i * 4] > 10 && onePass[i * 4] < 245 ? 1 : 0;
    EXPECT_GT(partial, 10);

    const std::string path = testing::TempDir() + "two-pass-blit.rgba";
    std::remove(path.c_str());
    char executable[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", executable, sizeof(executable) - 1), 0);
    const std::string command =
        std::string(kPixelsOutput) + "=" + path +
        " MESA_EXTENSION_OVERRIDE=-GL_EXT_framebuffer_multisample_blit_scaled '" + executable +
        "' --gtest_filter=GLFramebufferTest.ChildScaledMultisampleBlitWithoutScaledResolves"
        " > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> twoPasses((std::istreambuf_iterator<char>(file)),
                                              std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    ASSERT_EQ(twoPasses.size(), onePass.size());
    // The two-pass path rounds the resolved samples to 8 bits before filtering: one step at most.
    int largest = 0;
    int different = 0;
    for (size_t i = 0; i < onePass.size(); ++i)
    {
        const int difference = std::abs(int(onePass[i]) - int(twoPasses[i]));
        largest = std::max(largest, difference);
        different += difference != 0 ? 1 : 0;
    }
    EXPECT_LE(largest, 1) << different << " bytes differ";
}
} // namespace
