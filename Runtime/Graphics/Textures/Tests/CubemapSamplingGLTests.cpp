// Cube maps sampled by direction on llvmpipe: a fragment program of the test's own samples the
// uploaded cube along the direction of chosen texels of every face (TexelToDirection) on two
// levels, and each sample must be that texel of the cube's CPU copy (CubemapSamplingCases.h). This
// ties the face order, the row order and the face orientation table to what GL itself looks up
// for a direction.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <GL/glcorearb.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Graphics/Textures/Tests/CubemapSamplingCases.h"
#include "Runtime/Graphics/Textures/Tests/TextureGLTestFixture.h"

namespace
{
// Draws one pixel per probe, the cube sampled at the probe's direction and level, and reads the
// row back (RGBA8). Leaves GL state the device does not know of: the caller invalidates it.
class DirectCubeSampler
{
public:
    DirectCubeSampler()
    {
        Get(createShader, "glCreateShader");
        Get(shaderSource, "glShaderSource");
        Get(compileShader, "glCompileShader");
        Get(getShaderiv, "glGetShaderiv");
        Get(createProgram, "glCreateProgram");
        Get(attachShader, "glAttachShader");
        Get(linkProgram, "glLinkProgram");
        Get(getProgramiv, "glGetProgramiv");
        Get(useProgram, "glUseProgram");
        Get(getUniformLocation, "glGetUniformLocation");
        Get(uniform1i, "glUniform1i");
        Get(deleteShader, "glDeleteShader");
        Get(deleteProgram, "glDeleteProgram");
        Get(genRenderbuffers, "glGenRenderbuffers");
        Get(bindRenderbuffer, "glBindRenderbuffer");
        Get(renderbufferStorage, "glRenderbufferStorage");
        Get(deleteRenderbuffers, "glDeleteRenderbuffers");
        Get(genFramebuffers, "glGenFramebuffers");
        Get(bindFramebuffer, "glBindFramebuffer");
        Get(framebufferRenderbuffer, "glFramebufferRenderbuffer");
        Get(deleteFramebuffers, "glDeleteFramebuffers");
        Get(genVertexArrays, "glGenVertexArrays");
        Get(bindVertexArray, "glBindVertexArray");
        Get(deleteVertexArrays, "glDeleteVertexArrays");
        Get(activeTexture, "glActiveTexture");
        Get(bindTexture, "glBindTexture");
        Get(viewport, "glViewport");
        Get(disable, "glDisable");
        Get(drawArrays, "glDrawArrays");
        Get(pixelStorei, "glPixelStorei");
        Get(readPixels, "glReadPixels");
    }

    std::vector<std::uint8_t> Sample(GLuint cube, const std::vector<Vector3f>& directions,
                                     const std::vector<int>& levels)
    {
        const int count = static_cast<int>(directions.size());
        std::ostringstream fragment;
        fragment << "#version 410\nuniform samplerCube cube;\nout vec4 color;\n"
                 << "const vec4 probes[" << count << "] = vec4[](";
        for (int i = 0; i < count; ++i)
            fragment << (i > 0 ? ", " : "") << "vec4(" << directions[i].x << ", " << directions[i].y << ", "
                     << directions[i].z << ", " << levels[i] << ".0)";
        fragment << ");\nvoid main() { vec4 p = probes[int(gl_FragCoord.x)]; "
                 << "color = textureLod(cube, p.xyz, p.w); }\n";
        const char* vertex = "#version 410\nvoid main() { vec2 c = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2); "
                             "gl_Position = vec4(c * 2.0 - 1.0, 0.0, 1.0); }\n";
        const GLuint shaders[2] = {Compile(GL_VERTEX_SHADER, vertex), Compile(GL_FRAGMENT_SHADER, fragment.str())};
        const GLuint program = createProgram();
        for (GLuint shader : shaders)
            attachShader(program, shader);
        linkProgram(program);
        GLint linked = 0;
        getProgramiv(program, GL_LINK_STATUS, &linked);
        std::vector<std::uint8_t> pixels;
        if (linked == GL_TRUE)
        {
            GLuint renderbuffer = 0, framebuffer = 0, vertexArray = 0;
            genRenderbuffers(1, &renderbuffer);
            bindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
            renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, count, 1);
            genFramebuffers(1, &framebuffer);
            bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
            viewport(0, 0, count, 1);
            for (GLenum state : {GL_CULL_FACE, GL_DEPTH_TEST, GL_BLEND, GL_SCISSOR_TEST})
                disable(state);
            genVertexArrays(1, &vertexArray);
            bindVertexArray(vertexArray);
            activeTexture(GL_TEXTURE0);
            bindTexture(GL_TEXTURE_CUBE_MAP, cube);
            useProgram(program);
            uniform1i(getUniformLocation(program, "cube"), 0);
            drawArrays(GL_TRIANGLES, 0, 3);
            pixels.assign(static_cast<std::size_t>(count) * 4, 0xCD);
            pixelStorei(GL_PACK_ALIGNMENT, 1);
            readPixels(0, 0, count, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            useProgram(0);
            bindTexture(GL_TEXTURE_CUBE_MAP, 0);
            bindVertexArray(0);
            deleteVertexArrays(1, &vertexArray);
            bindFramebuffer(GL_FRAMEBUFFER, 0);
            deleteFramebuffers(1, &framebuffer);
            deleteRenderbuffers(1, &renderbuffer);
        }
        for (GLuint shader : shaders)
            deleteShader(shader);
        deleteProgram(program);
        return pixels;
    }

private:
    template <typename T>
    void Get(T& entry, const char* name)
    {
        entry = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
    }

    GLuint Compile(GLenum stage, const std::string& text)
    {
        const GLuint shader = createShader(stage);
        const char* source = text.c_str();
        shaderSource(shader, 1, &source, nullptr);
        compileShader(shader);
        GLint compiled = 0;
        getShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        EXPECT_EQ(compiled, GL_TRUE) << text;
        return shader;
    }

    PFNGLCREATESHADERPROC createShader = nullptr;
    PFNGLSHADERSOURCEPROC shaderSource = nullptr;
    PFNGLCOMPILESHADERPROC compileShader = nullptr;
    PFNGLGETSHADERIVPROC getShaderiv = nullptr;
    PFNGLCREATEPROGRAMPROC createProgram = nullptr;
    PFNGLATTACHSHADERPROC attachShader = nullptr;
    PFNGLLINKPROGRAMPROC linkProgram = nullptr;
    PFNGLGETPROGRAMIVPROC getProgramiv = nullptr;
    PFNGLUSEPROGRAMPROC useProgram = nullptr;
    PFNGLGETUNIFORMLOCATIONPROC getUniformLocation = nullptr;
    PFNGLUNIFORM1IPROC uniform1i = nullptr;
    PFNGLDELETESHADERPROC deleteShader = nullptr;
    PFNGLDELETEPROGRAMPROC deleteProgram = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLGENVERTEXARRAYSPROC genVertexArrays = nullptr;
    PFNGLBINDVERTEXARRAYPROC bindVertexArray = nullptr;
    PFNGLDELETEVERTEXARRAYSPROC deleteVertexArrays = nullptr;
    PFNGLACTIVETEXTUREPROC activeTexture = nullptr;
    PFNGLBINDTEXTUREPROC bindTexture = nullptr;
    PFNGLVIEWPORTPROC viewport = nullptr;
    PFNGLDISABLEPROC disable = nullptr;
    PFNGLDRAWARRAYSPROC drawArrays = nullptr;
    PFNGLPIXELSTOREIPROC pixelStorei = nullptr;
    PFNGLREADPIXELSPROC readPixels = nullptr;
};

TEST_F(TextureGLTest, EachFaceSamplesBackAlongItsTexelDirections)
{
    using namespace cubesampling;
    Cubemap* cube = Produce<Cubemap>();
    FillAndUpload(*cube);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<CubeProbe> probes = Probes();
    std::vector<Vector3f> directions;
    std::vector<int> levels;
    for (const CubeProbe& probe : probes)
    {
        directions.push_back(DirectionOf(probe));
        levels.push_back(probe.level);
    }
    const auto* info = static_cast<const TextureInfoGLES*>(NativeTextureMap::Find(cube->GetTextureID()));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->target, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP));
    DirectCubeSampler sampler;
    const std::vector<std::uint8_t> pixels = sampler.Sample(info->name, directions, levels);
    m_Device->InvalidateState();
    ExpectSamplesAreTheTexels(*cube, probes, pixels);
}
} // namespace
