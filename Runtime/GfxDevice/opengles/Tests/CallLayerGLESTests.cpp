// The call layer's cache rule over the scripted driver: which requests reach GL before and after
// ApplyDefaultState, and what the layer's own operations send.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/Tests/FakeGLDriver.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Tests/Support/TestCommandLine.h"

namespace
{
class CallLayerGLESTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Driver.integers[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = 4;
        m_Driver.integers[GL_MAX_VERTEX_ATTRIBS] = 16;
        m_Driver.integers[GL_MAX_UNIFORM_BUFFER_BINDINGS] = 90;
        m_Driver.integers[GL_MAX_SAMPLES] = 4;
        int level = kGLContextLevelCore45;
        ASSERT_TRUE(m_Layer.Init(level, m_Caps));
    }

    void Reset()
    {
        m_Layer.ApplyDefaultState(m_Context);
        m_Driver.StartRecording();
    }

    FakeGLDriver m_Driver;
    GraphicsCaps m_Caps;
    CallLayerGLES m_Layer;
    ContextRecordGLES m_Context;
};

GfxStencilState DefaultStencil()
{
    GfxStencilState state = {};
    state.readMask = 0xFF;
    state.writeMask = 0xFF;
    state.front = {8, 0, 0, 0};
    state.back = {8, 0, 0, 0};
    return state;
}

GfxStencilStateGL ToGL(const GfxStencilState& state)
{
    GfxStencilStateGL gl;
    MakeStencilStateGL(gl, state);
    return gl;
}

TEST_F(CallLayerGLESTest, RepeatedRequestsReachGLOnceTheCacheIsValid)
{
    // Before the first reset every request reaches GL.
    m_Driver.StartRecording();
    m_Layer.Enable(kGLCapDepthTest);
    m_Layer.Enable(kGLCapDepthTest);
    EXPECT_EQ(m_Driver.CallsOf("glEnable").size(), 2u) << m_Driver.Describe();
    EXPECT_FALSE(m_Layer.IsCacheValid());

    Reset();
    EXPECT_TRUE(m_Layer.IsCacheValid());
    m_Layer.Enable(kGLCapDepthTest); // the reset leaves depth testing on
    m_Layer.Enable(kGLCapDepthTest);
    m_Layer.Disable(kGLCapBlend);
    m_Layer.SetCullMode(2);
    m_Layer.UseProgram(0, false);
    m_Layer.BindFramebuffer(kGLFramebufferDraw, m_Context.defaultFramebuffer);
    m_Layer.SetClipDistances(0);
    EXPECT_TRUE(m_Driver.Calls().empty()) << m_Driver.Describe();

    struct Case
    {
        const char* what;
        void (*twice)(CallLayerGLES&);
        const char* call;
    };
    const Case cases[] = {
        {"enable", [](CallLayerGLES& l) { l.Enable(kGLCapBlend); }, "glEnable"},
        {"disable", [](CallLayerGLES& l) { l.Disable(kGLCapDither); }, "glDisable"},
        {"program", [](CallLayerGLES& l) { l.UseProgram(7, false); }, "glUseProgram"},
        {"cull", [](CallLayerGLES& l) { l.SetCullMode(1); }, "glCullFace"},
        {"buffer", [](CallLayerGLES& l) { l.BindBuffer(kGLBufferElementArray, 3); }, "glBindBuffer"},
        {"vertex array", [](CallLayerGLES& l) { l.BindVertexArray(l.MakeHandle(9)); }, "glBindVertexArray"},
        {"framebuffer", [](CallLayerGLES& l) { l.BindFramebuffer(kGLFramebufferRead, l.MakeHandle(5)); },
         "glBindFramebuffer"},
        {"clip distances", [](CallLayerGLES& l) { l.SetClipDistances(0b11); }, "glEnable"},
        {"depth mask", [](CallLayerGLES& l) { l.SetDepthMask(true); }, "glDepthMask"},
    };
    for (const Case& c : cases)
    {
        m_Driver.StartRecording();
        c.twice(m_Layer);
        const std::size_t once = m_Driver.CallsOf(c.call).size();
        EXPECT_GE(once, 1u) << c.what;
        c.twice(m_Layer);
        EXPECT_EQ(m_Driver.CallsOf(c.call).size(), once) << c.what << ": " << m_Driver.Describe();
    }
}

TEST_F(CallLayerGLESTest, TheSetterRulesOfProgramsCullModesAndClipDistances)
{
    Reset();
    m_Layer.UseProgram(4, false);
    m_Layer.UseProgram(4, true);
    EXPECT_EQ(m_Driver.CallsOf("glUseProgram").size(), 1u);
    m_Layer.DrawArrays(kPrimitiveTriangles, 0, 3, 1);
    ASSERT_EQ(m_Driver.CallsOf("glDrawArrays").size(), 1u);
    EXPECT_EQ(m_Driver.CallsOf("glDrawArrays")[0].args[0], GL_TRIANGLES)
        << "the tessellation flag stayed false";

    m_Driver.StartRecording();
    m_Layer.SetCullMode(7);
    m_Layer.SetCullMode(7);
    EXPECT_TRUE(m_Driver.Calls().empty()) << m_Driver.Describe();
    EXPECT_EQ(m_Layer.GetCullMode(), 7);

    m_Layer.SetClipDistances(0b100);
    m_Driver.StartRecording();
    m_Layer.SetClipDistances(0b101);
    ASSERT_EQ(m_Driver.Calls().size(), 1u) << m_Driver.Describe();
    EXPECT_EQ(m_Driver.Calls()[0].name, "glEnable");
    EXPECT_EQ(m_Driver.Calls()[0].args[0], GL_CLIP_DISTANCE0);
    m_Driver.StartRecording();
    m_Layer.SetClipDistances(0b001);
    ASSERT_EQ(m_Driver.Calls().size(), 1u) << m_Driver.Describe();
    EXPECT_EQ(m_Driver.Calls()[0].name, "glDisable");
    EXPECT_EQ(m_Driver.Calls()[0].args[0], GL_CLIP_DISTANCE0 + 2);

    // The reset switches off the clip distances that were on.
    m_Driver.StartRecording();
    m_Layer.ApplyDefaultState(m_Context);
    bool disabledClip0 = false;
    for (const FakeGLCall& call : m_Driver.CallsOf("glDisable"))
        disabledClip0 = disabledClip0 || call.args[0] == GL_CLIP_DISTANCE0;
    EXPECT_TRUE(disabledClip0) << m_Driver.Describe();
}

TEST_F(CallLayerGLESTest, AStencilStateIsAppliedAgainAfterAReset)
{
    Reset();
    GfxStencilState state = DefaultStencil();
    state.enabled = 1;
    state.front.func = 3;
    state.writeMask = 0x0F;
    m_Layer.SetStencilState(ToGL(state), 2);
    EXPECT_EQ(m_Driver.CallsOf("glStencilFuncSeparate").size(), 2u);
    GfxStencilState copy = state; // equal values made again are the same state
    m_Layer.SetStencilState(ToGL(copy), 2);
    EXPECT_EQ(m_Driver.CallsOf("glStencilFuncSeparate").size(), 2u) << m_Driver.Describe();
    m_Layer.SetStencilState(ToGL(copy), 3);
    EXPECT_EQ(m_Driver.CallsOf("glStencilFuncSeparate").size(), 4u) << "a new reference is applied";

    // The reset turns stencil testing off and puts GL's functions back: the same description
    // must reach GL again, or stencil testing would stay off.
    m_Layer.ApplyDefaultState(m_Context);
    EXPECT_FALSE(m_Layer.IsEnabled(kGLCapStencilTest));
    m_Driver.StartRecording();
    m_Layer.SetStencilState(ToGL(copy), 3);
    EXPECT_TRUE(m_Layer.IsEnabled(kGLCapStencilTest));
    const std::vector<FakeGLCall> funcs = m_Driver.CallsOf("glStencilFuncSeparate");
    ASSERT_EQ(funcs.size(), 2u) << m_Driver.Describe();
    EXPECT_EQ(funcs[0].args, (std::vector<double>{GL_FRONT, GL_EQUAL, 3, 0xFF}));
    ASSERT_EQ(m_Driver.CallsOf("glStencilMask").size(), 1u);
    EXPECT_EQ(m_Driver.CallsOf("glStencilMask")[0].args[0], 0x0F);
}

TEST_F(CallLayerGLESTest, ClearsOpenTheWriteMasksOfWhatTheyClear)
{
    Reset(); // leaves depth writes off
    const ColorRGBAf red(1, 0, 0, 1);
    m_Layer.Clear(0, red, true, 1.0f, 0);
    EXPECT_TRUE(m_Driver.Calls().empty()) << "nothing to clear, also with alpha only";

    m_Layer.Clear(GL_DEPTH_BUFFER_BIT, red, false, 0.5f, 0);
    EXPECT_EQ(m_Driver.Describe(), "glDepthMask(1) glClearDepthf(0.5) glClear(256) glDepthMask(0) ");

    GfxStencilState state = DefaultStencil();
    state.writeMask = 0x03;
    m_Layer.SetStencilState(ToGL(state), 0);
    m_Driver.StartRecording();
    m_Layer.Clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, red, true, 1.0f, 6);
    EXPECT_EQ(m_Driver.Describe(),
              "glColorMask(0, 0, 0, 1) glClearColor(1, 0, 0, 1) glStencilMask(255) "
              "glClearStencil(6) glClear(17408) glColorMask(1, 1, 1, 1) glStencilMask(3) ");
}

TEST_F(CallLayerGLESTest, DrawsSubmitsAndTheBaseVertex)
{
    Reset();
    m_Layer.DrawElements(kPrimitiveLines, 64, 6, 0, 1);
    m_Layer.DrawElements(kPrimitiveTriangles, 0, 3, 5, 1);
    m_Layer.DrawArrays(kPrimitivePoints, 2, 4, 3);
    m_Layer.Submit(2);
    m_Layer.Submit(kGLSubmitFlush);
    EXPECT_EQ(m_Driver.Describe(),
              "glDrawElements(1, 6, 5123, 64) glDrawElementsBaseVertex(4, 3, 5123, 0, 5) "
              "glDrawArraysInstanced(0, 2, 4, 3) glFlush() ");

    // Without base-vertex draws a draw that needs one is skipped and reported once.
    m_Caps.gles.glHasBaseVertex = false;
    LogCapture log;
    m_Driver.StartRecording();
    m_Layer.DrawElements(kPrimitiveTriangles, 0, 3, 5, 1);
    m_Layer.DrawElements(kPrimitiveTriangles, 0, 3, 5, 1);
    m_Layer.DrawElements(kPrimitiveTriangles, 0, 3, 0, 1);
    EXPECT_EQ(m_Driver.Describe(), "glDrawElements(4, 3, 5123, 0) ");
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("base vertex"), std::string::npos);
}

TEST_F(CallLayerGLESTest, TheResetPutsGLIntoItsKnownState)
{
    m_Driver.StartRecording();
    m_Layer.ApplyDefaultState(m_Context);
    const std::string calls = m_Driver.Describe();
    for (const char* expected :
         {"glDisable(2929) glDisable(3042) glDisable(32926) glDisable(2960) glDisable(32823) glDisable(3089) "
          "glDisable(36281) glEnable(3024) glEnable(32925) glEnable(34895) glDepthMask(0) glEnable(2929) "
          "glDepthFunc(519) glColorMask(1, 1, 1, 1) glBlendFuncSeparate(1, 0, 1, 0) "
          "glBlendEquationSeparate(32774, "
          "32774) ",
          "glCullFace(1029) glEnable(2884) glFrontFace(2304) glDisable(10754) glPolygonMode(1032, 6914) ",
          "glActiveTexture(33987) glBindTexture(3553, 0) glActiveTexture(33986) glBindTexture(3553, 0) "
          "glActiveTexture(33985) glBindTexture(3553, 0) glActiveTexture(33984) glBindTexture(3553, 0) "
          "glPixelStorei(3314, 0) glPixelStorei(3333, 1) glPixelStorei(3317, 1) "})
        EXPECT_NE(calls.find(expected), std::string::npos) << expected << "\nin " << calls;
    EXPECT_EQ(m_Driver.CallsOf("glBindBufferBase").size(), 64u)
        << "uniform bindings are capped at the cache size";
    EXPECT_EQ(m_Driver.CallsOf("glDisableVertexAttribArray").size(), 15u) << "attributes too";
    EXPECT_EQ(m_Driver.CallsOf("glBindSampler").size(), 4u);
    ASSERT_EQ(m_Driver.CallsOf("glGenVertexArrays").size(), 1u) << "the context's own vertex array is made";
    const GLuint vertexArray = m_Context.defaultVertexArray.name;
    EXPECT_NE(vertexArray, 0u);

    // A second reset keeps the vertex array GL still knows.
    m_Driver.StartRecording();
    m_Layer.ApplyDefaultState(m_Context);
    EXPECT_TRUE(m_Driver.CallsOf("glGenVertexArrays").empty());
    EXPECT_EQ(m_Context.defaultVertexArray.name, vertexArray);
}

TEST_F(CallLayerGLESTest, ObjectsOfAnotherContextReachGLAsNoObject)
{
    Reset();
    const ContextBoundHandle foreign{12, m_Layer.GetCurrentContext() + 1};
    m_Layer.BindFramebuffer(kGLFramebufferDraw, foreign);
    m_Layer.BindVertexArray(foreign);
    m_Layer.BindFramebuffer(kGLFramebufferDraw, ContextBoundHandle{0, 77});
    EXPECT_EQ(m_Driver.Describe(), "glBindFramebuffer(36009, 4294967295) glBindVertexArray(4294967295) "
                                   "glBindFramebuffer(36009, 0) ");
    EXPECT_FALSE(m_Layer.SetCurrentContext(kNoGLContext));
    EXPECT_TRUE(m_Layer.IsContextCurrent());
}

TEST(CallLayerGLESFramebufferTest, WithoutSeparateBindingsTheResetLeavesTheContextsFramebufferBound)
{
    FakeGLDriver driver;
    driver.SetVersion(2, 0, true);
    GraphicsCaps caps;
    CallLayerGLES layer;
    int level = kGLContextLevelES20;
    ASSERT_TRUE(layer.Init(level, caps));
    ASSERT_FALSE(caps.gles.glHasReadDrawFramebuffers);
    ContextRecordGLES context;
    context.defaultFramebuffer = layer.MakeHandle(5);
    driver.StartRecording();
    layer.ApplyDefaultState(context);
    const std::vector<FakeGLCall> binds = driver.CallsOf("glBindFramebuffer");
    ASSERT_EQ(binds.size(), 1u) << driver.Describe();
    EXPECT_EQ(binds[0].args, (std::vector<double>{GL_FRAMEBUFFER, 5}));
    EXPECT_EQ(layer.GetBoundFramebuffer(kGLFramebufferRead), context.defaultFramebuffer);
}

TEST(CallLayerGLESExtensionsTest, ExtensionsAreWholeNames)
{
    struct Case
    {
        const char* what;
        bool embedded;
        std::vector<std::string> extensions;
        const char* extensionString;
        const char* name;
        bool expected;
    };
    const Case cases[] = {
        {"listed", false, {"GL_ARB_one", "GL_ARB_two"}, nullptr, "GL_ARB_two", true},
        {"a prefix of a listed name", false, {"GL_ARB_two_more"}, nullptr, "GL_ARB_two", false},
        {"ES 2.0: a longer name first, then the name",
         true,
         {},
         "GL_OES_depth24x GL_OES_depth24",
         "GL_OES_depth24",
         true},
        {"ES 2.0: only a longer name", true, {}, "GL_OES_depth24x GL_EXT_y", "GL_OES_depth24", false},
        {"ES 2.0: a name inside another", true, {}, "GL_X_GL_OES_depth24", "GL_OES_depth24", false},
        {"ES 2.0: the last name", true, {}, "GL_A  GL_OES_depth24", "GL_OES_depth24", true},
    };
    for (const Case& c : cases)
    {
        FakeGLDriver driver;
        driver.SetVersion(c.embedded ? 2 : 4, c.embedded ? 0 : 5, c.embedded);
        for (const std::string& extension : c.extensions)
            driver.extensions.push_back(extension);
        driver.extensionString = c.extensionString;
        GraphicsCaps caps;
        CallLayerGLES layer;
        int level = c.embedded ? kGLContextLevelES20 : kGLContextLevelCore45;
        ASSERT_TRUE(layer.Init(level, caps)) << c.what;
        EXPECT_EQ(layer.HasExtension(c.name), c.expected) << c.what;
    }

    FakeGLDriver driver;
    driver.extensions = {"GL_A", "GL_B"};
    GraphicsCaps caps;
    CallLayerGLES layer;
    int level = kGLContextLevelCore45;
    ASSERT_TRUE(layer.Init(level, caps));
    core::string list;
    layer.GetExtensionsString(list);
    EXPECT_STREQ(list.c_str(), " GL_A GL_B");
    EXPECT_STREQ(layer.GetDriverString(kGLDriverRenderer), "Fake Renderer");
    EXPECT_STREQ(layer.GetDriverString(9), "");
    {
        TestCommandLine commandLine({"-no-extensions"});
        EXPECT_FALSE(layer.HasExtension("GL_A"));
    }
    EXPECT_TRUE(layer.HasExtension("GL_A"));
}
} // namespace
