// Compiling and linking on llvmpipe: the reports of failed stages and links with the driver's log,
// and a program built from a combined text that draws its colour into a framebuffer.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/GfxDevice/opengles/GLSLStageTexts.h"
#include "Runtime/GfxDevice/opengles/Tests/RealGLLayerFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
using GLSLCompileTest = RealGLLayerTest<false>;
using GLSLCompileESTest = RealGLLayerTest<true>;

// A triangle over the whole target from the vertex index alone.
const char kCoveringVertex[] =
    "#version 410\n"
    "void main() {\n"
    "    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));\n"
    "    gl_Position = vec4(p, 0.0, 1.0);\n"
    "}\n";

TEST_F(GLSLCompileTest, AFailedCompilePrintsTheSourceTheStageAndTheDriversLog)
{
    const char source[] = "#version 410\nout vec4 c;\nvoid main() { c = undefinedThing; }\n";
    LogCapture log;
    GLuint shader = m_Layer.CompileShader(kGLShaderFragment, source);
    ASSERT_NE(shader, 0u);
    EXPECT_FALSE(m_Layer.CheckShader(shader));
    EXPECT_EQ(shader, kInvalidGLName);
    const std::string output = log.Output();
    const size_t header = output.find("-------- Shader compilation failed\n");
    const size_t text = output.find("void main() { c = undefinedThing; }\n");
    const size_t failed = output.find("-------- failed compiling:\nfragment evaluation shader\n");
    // Mesa's log names the undeclared identifier.
    const size_t driverLog = output.find("undefinedThing", failed);
    ASSERT_NE(header, std::string::npos) << output;
    EXPECT_LT(header, text);
    EXPECT_LT(text, failed);
    EXPECT_NE(driverLog, std::string::npos) << output;
    // A shader that compiles is accepted without a word.
    LogCapture quiet;
    GLuint good = m_Layer.CompileShader(kGLShaderVertex, kCoveringVertex);
    EXPECT_TRUE(m_Layer.CheckShader(good));
    EXPECT_TRUE(quiet.Output().empty());
    EXPECT_TRUE(quiet.Entries().empty());
    m_Layer.DeleteShader(good);
    EXPECT_EQ(good, kInvalidGLName);
}

TEST_F(GLSLCompileTest, AFailedLinkReportsTheLogAndUnbindsTheDeletedProgram)
{
    GLuint vs = m_Layer.CompileShader(kGLShaderVertex, kCoveringVertex);
    GLuint fs = m_Layer.CompileShader(kGLShaderFragment, "#version 410\nout vec4 c;\n"
                                                         "void neverCalled() { c = vec4(1.0); }\n");
    ASSERT_TRUE(m_Layer.CheckShader(vs));
    ASSERT_TRUE(m_Layer.CheckShader(fs));
    GLuint program = m_Layer.CreateProgram(vs, 0, 0, 0, fs);
    GLint attached = 0;
    m_Layer.gl.glGetProgramiv(program, GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 2);
    m_Layer.LinkProgram(program);
    // Made current before the check, as a device might have.
    m_Layer.UseProgram(program, false);
    LogCapture log;
    EXPECT_FALSE(m_Layer.CheckProgram(program));
    EXPECT_EQ(program, kInvalidGLName);
    EXPECT_EQ(m_Layer.GetProgram(), 0u);
    EXPECT_EQ(m_Layer.GetInteger(GL_CURRENT_PROGRAM), 0);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message.rfind("-------- GLSL link error: ", 0), 0u);
    EXPECT_NE(log.Entries()[0].message.find("main"), std::string::npos) << log.Entries()[0].message;
    m_Layer.DeleteShader(vs);
    m_Layer.DeleteShader(fs);
}

TEST_F(GLSLCompileTest, ACombinedTextDrawsItsColourIntoAFramebuffer)
{
    const std::string combined = std::string("#version 410\n#ifdef VERTEX\n") + (kCoveringVertex + 13) +
                                 "#endif\n#ifdef FRAGMENT\nuniform vec4 tint;\nout vec4 c;\n"
                                 "void main() { c = vec4(0.2, 0.4, 0.6, 1.0); }\n#endif\n";
    GLSLStageTexts stages;
    BuildGLSLStageTexts(combined.c_str(), combined.size(), m_Layer.GetCapabilities(), stages);
    GLuint shaders[5];
    ASSERT_TRUE(CompileGLSLStages(m_Layer, stages, shaders));
    EXPECT_NE(shaders[kGLShaderVertex], 0u);
    EXPECT_NE(shaders[kGLShaderFragment], 0u);
    EXPECT_EQ(shaders[kGLShaderGeometry], 0u);
    GLuint program = m_Layer.CreateProgram(shaders[kGLShaderVertex], 0, 0, 0, shaders[kGLShaderFragment]);
    m_Layer.LinkProgram(program);
    ASSERT_TRUE(m_Layer.CheckProgram(program));

    GLuint renderbuffer = 0;
    ContextBoundHandle target = MakeColorTarget(8, 8, renderbuffer);
    m_Layer.SetCullMode(0);
    m_Layer.Disable(kGLCapDepthTest);
    m_Layer.UseProgram(program, false);
    m_Layer.DrawArrays(kPrimitiveTriangles, 0, 3, 1);
    const std::vector<std::uint8_t> pixels = ReadPixels(8, 8);
    for (int pixel = 0; pixel < 64; ++pixel)
    {
        ASSERT_NEAR(pixels[pixel * 4 + 0], 51, 1) << pixel;
        ASSERT_NEAR(pixels[pixel * 4 + 1], 102, 1) << pixel;
        ASSERT_NEAR(pixels[pixel * 4 + 2], 153, 1) << pixel;
        ASSERT_EQ(pixels[pixel * 4 + 3], 255) << pixel;
    }
    m_Layer.DeleteProgram(program);
    EXPECT_EQ(m_Layer.GetProgram(), 0u);
    for (GLuint& shader : shaders)
        m_Layer.DeleteShader(shader);
    m_Layer.DeleteFramebuffer(target, m_Context.defaultFramebuffer);
    m_Layer.DeleteRenderbuffer(renderbuffer);
}

TEST_F(GLSLCompileESTest, AnESTextWithoutVersionOrPrecisionCompilesOnTheDriver)
{
    const char combined[] =
        "#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n"
        "#endif\n#ifdef FRAGMENT\nuniform float k;\nvoid main() { gl_FragColor = vec4(k); }\n#endif\n";
    GLSLStageTexts stages;
    BuildGLSLStageTexts(combined, sizeof(combined) - 1, m_Layer.GetCapabilities(), stages);
    GLuint shaders[5];
    LogCapture log;
    ASSERT_TRUE(CompileGLSLStages(m_Layer, stages, shaders)) << log.Output();
    GLuint program = m_Layer.CreateProgram(shaders[kGLShaderVertex], 0, 0, 0, shaders[kGLShaderFragment]);
    m_Layer.LinkProgram(program);
    EXPECT_TRUE(m_Layer.CheckProgram(program)) << log.Output();
    m_Layer.DeleteProgram(program);
    for (GLuint& shader : shaders)
        m_Layer.DeleteShader(shader);
}
} // namespace
